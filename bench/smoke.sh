#!/bin/sh
# Builds the benchmarks and runs each of them once, briefly: a check that
# they build and run, not a measurement.
set -eu
cd "$(dirname "$0")/.."
cmake --preset bench >/dev/null
cmake --build --preset bench -j 4
build/bench/bench/fila_bench --smoke
build/bench/bench/fila_run_bench --smoke
