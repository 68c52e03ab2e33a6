#!/usr/bin/env bash
# Runs each fuzzer of a fuzz build for a bounded time from the seed corpus in fuzz/corpus, under
# AddressSanitizer with leak detection and UndefinedBehaviorSanitizer. A crash, a leak, a broken
# property or an input that runs longer than the time-out fails the run.
#
#   fuzz/run.sh [BUILD_DIR] [SECONDS]        defaults: build/fuzz and 60 seconds per fuzzer
#
# Build first: cmake --preset fuzz && cmake --build --preset fuzz. New inputs collect in
# BUILD_DIR/fuzz-corpus/<fuzzer> (the seed corpus is only read); a failing input is written to
# BUILD_DIR/fuzz-artifacts/<fuzzer>-crash-... (or -leak-, -timeout-), next to each fuzzer's log.
# Replay one with: BUILD_DIR/bin/<fuzzer> FILE
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/fuzz}
seconds=${2:-60}
fuzzers=(fuzz_mapping_document fuzz_version_document fuzz_hidutil_document fuzz_event_decoding)

export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

artifacts=$build/fuzz-artifacts
mkdir -p "$artifacts"
passed=0
failed=0
for fuzzer in "${fuzzers[@]}"; do
  binary=$build/bin/$fuzzer
  if [ ! -x "$binary" ]; then
    echo "fuzz: $binary is missing; build it with: cmake --build --preset fuzz" >&2
    exit 2
  fi
  corpus=$build/fuzz-corpus/$fuzzer
  log=$artifacts/$fuzzer.log
  mkdir -p "$corpus"
  echo "== $fuzzer: ${seconds} s"
  if "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -detect_leaks=1 \
       -print_final_stats=1 -artifact_prefix="$artifacts/$fuzzer-" \
       "$corpus" "fuzz/corpus/$fuzzer" >"$log" 2>&1; then
    passed=$((passed + 1))
    grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" || true
  else
    failed=$((failed + 1))
    echo "FAILED: $fuzzer (log: $log)"
    tail -n 60 "$log"
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
