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

cd "$(dirname "$0")/.."
source .ci/packages.sh
install_missing "${packages[@]}"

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
