#!/usr/bin/env bash
# The Windows stage: builds fila.exe for Windows on 32-bit x86 with mingw-w64
# and runs the platform checks and the black-box tests against it under Wine.
# Installs what it needs (as root, with no standard input); any failure ends
# the script with a non-zero status.
set -euo pipefail

cd "$(dirname "$0")/.."
export DEBIAN_FRONTEND=noninteractive
stage_start=$SECONDS

step() { printf '\n=== windows: %s\n' "$*"; }

# --- Packages: only what is missing ------------------------------------------
# wine32 is an i386 package: the architecture must be known before the update.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  step "adding the i386 architecture"
  dpkg --add-architecture i386
fi
source .ci/packages.sh
install_missing g++-mingw-w64-i686-posix wine wine32:i386 clang-tidy
for tool in i686-w64-mingw32-g++-posix i686-w64-mingw32-objdump wine wineboot wineserver clang-tidy; do
  command -v "$tool" >/dev/null || { echo "windows: $tool not found" >&2; exit 1; }
done

# --- The Windows build ---------------------------------------------------------
step "building fila.exe (preset windows-x86)"
cmake --preset windows-x86
cmake --build --preset windows-x86 -j4
exe=build/windows-x86/src/fila.exe
printf 'fila.exe: %s bytes\n' "$(stat -c %s "$exe")"
# Only DLLs of the system may be needed: everything else is linked in.
dlls=$(i686-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
printf 'DLLs: %s\n' "$(tr '\n' ' ' <<<"$dlls")"
for dll in $dlls; do
  case "${dll,,}" in
    kernel32.dll | msvcrt.dll | user32.dll | advapi32.dll | ntdll.dll | ws2_32.dll) ;;
    *) echo "windows: fila.exe needs a DLL that Windows does not ship: $dll" >&2; exit 1 ;;
  esac
done

# The host's lint leaves the Windows sources out: they need the target's headers.
step "clang-tidy (src/ Windows sources)"
mapfile -t system_includes < <(i686-w64-mingw32-g++-posix -xc++ -std=c++20 -E -v - </dev/null 2>&1 |
  sed -n '/#include <...> search starts here/,/End of search list/s/^ \(.*\)/-isystem\1/p')
for source in src/platform/*_win.cpp; do
  clang-tidy --quiet "$source" -- --target=i686-w64-mingw32 -std=c++20 -nostdinc \
    "${system_includes[@]}" -Isrc
done

# --- The black-box tests, built for the Linux host ------------------------------
# Usually built already by the Linux stages; then this is quick.
step "building the black-box tests (preset default)"
cmake --preset default >/dev/null
cmake --build --preset default -j4 --target fila_blackbox
blackbox=build/default/tests/blackbox/fila_blackbox

# --- Wine: one prefix for the whole stage, made once, thrown away after ---------
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/fila-wine.XXXXXX")
export WINEPREFIX
export WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and their installers would ask.
export WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX" "$WINEPREFIX.blackbox.log"
}
trap cleanup EXIT
step "preparing the Wine prefix $WINEPREFIX"
prefix_start=$SECONDS
# A server that stays up between the tests' many short runs.
wineserver -p
wineboot -i </dev/null
printf 'Wine prefix ready in %d s\n' $((SECONDS - prefix_start))

step "platform checks under Wine"
ctest --preset windows-x86

step "black-box tests under Wine"
tests_start=$SECONDS
blackbox_log=$WINEPREFIX.blackbox.log
FILA_BLACKBOX_EMULATED=1 "$blackbox" -- wine "$exe" </dev/null 2>&1 | tee "$blackbox_log"
printf 'black-box tests under Wine: %d s\n' $((SECONDS - tests_start))
# The harness runs a case again when Wine itself dies by SIGSEGV. The program
# no longer ends while a thread is being created, which made Wine do that, so
# any such retry is worth a look.
retries=$(grep -c 'the emulator died by SIGSEGV' "$blackbox_log" || true)
printf 'runs made again after Wine died by SIGSEGV: %d\n' "$retries"

printf '\nwindows: stage passed in %d s\n' $((SECONDS - stage_start))
