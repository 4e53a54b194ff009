#!/usr/bin/env bash
# Builds the fuzz targets (the fuzz preset) and runs the conversion's
# target over a bounded number of inputs, starting from a copy of its seed
# corpus. Any finding fails the script; the input that found it is kept in
# build/fuzz/findings/.
set -euo pipefail

# What the build needs from apt: clang 14 and its runtime, which holds
# libFuzzer and the sanitizers.
packages=(clang-14 libclang-rt-14-dev)

runs=1000000

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
if ((${#missing[@]} > 0)); then
  echo "fuzz: installing ${missing[*]}"
  sudo=()
  if [[ $(id -u) -ne 0 ]]; then
    sudo=(sudo)
  fi
  "${sudo[@]}" apt-get update
  "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

cd "$(dirname "$0")/.."
cmake --preset fuzz
cmake --build --preset fuzz

findings=build/fuzz/findings
mkdir -p "$findings"
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp fuzz/corpus/* "$corpus"/

# libFuzzer ends with a non-zero status on a crash, a sanitizer report or a
# disagreement with the reference (which aborts).
build/fuzz/fuzz/parse_int_fuzz -runs="$runs" -artifact_prefix="$findings"/ -print_final_stats=1 \
  "$corpus"
echo "fuzz: parse_int_fuzz ran $runs inputs without a finding"
