#!/usr/bin/env bash
# Builds the core tests, the editor tests, the curve hand-over stress test and the state fuzzer with
# clang and its sanitizers, and runs them; any report fails the run.
#  - build-asan: AddressSanitizer and UndefinedBehaviorSanitizer, with libFuzzer's coverage hooks so
#    that the state fuzzer comes out of the same library build. The editor tests read parameter
#    values a host may have made NaN, and need no display. The fuzzer starts from the seed corpus in
#    tests/fuzz/corpus and runs a fixed number of inputs from a fixed seed.
#  - build-tsan: ThreadSanitizer, for the hand-over stress test only.
# Only the targets named here are built, not the plug-in formats.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
asan_dir="${DUNMO_ASAN_BUILD_DIR:-$root/build-asan}"
tsan_dir="${DUNMO_TSAN_BUILD_DIR:-$root/build-tsan}"
jobs="${DUNMO_JOBS:-$(nproc)}"
fuzz_runs="${DUNMO_FUZZ_RUNS:-30000}"
fuzz_timeout="${DUNMO_FUZZ_TIMEOUT:-10}"
suppressions="$root/tests/sanitizers"

configure() {
    local dir="$1"
    shift
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DDUNMO_BUILD_BENCHMARKS=OFF "$@"
}

# The reports name files and lines when the symbolizer is there.
tsan_symbolizer=""
if [ -x /usr/lib/llvm-14/bin/llvm-symbolizer ]; then
    export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer
    tsan_symbolizer=":external_symbolizer_path=$ASAN_SYMBOLIZER_PATH"
fi
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$suppressions/ubsan.supp"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
configure "$asan_dir" "-DDUNMO_SANITIZE=address;undefined" -DDUNMO_FUZZ=ON
cmake --build "$asan_dir" --parallel "$jobs" --target DunmoCoreTests DunmoHandoverTests DunmoEditorTests DunmoStateFuzzer
"$asan_dir/tests/DunmoCoreTests" --gtest_brief=1
"$asan_dir/tests/DunmoHandoverTests" --gtest_brief=1
"$asan_dir/tests/DunmoEditorTests" --gtest_brief=1

echo "== State fuzzer: $fuzz_runs inputs from seed 1, up to 1 MiB, $fuzz_timeout s each at most"
# New inputs the fuzzer finds go to a scratch folder, the committed seeds stay as they are; an
# input that fails is kept in fuzz-artifacts. The log is long: only its end is shown, or more on
# a failure.
fuzz_work="$asan_dir/fuzz-corpus"
fuzz_artifacts="$asan_dir/fuzz-artifacts/"
rm -rf "$fuzz_work" "$fuzz_artifacts"
mkdir -p "$fuzz_work" "$fuzz_artifacts"
# Inputs up to 1 MiB, the size of hostile states the loader must survive quickly; an input that
# takes longer than the timeout (a loader whose work grows faster than the state) is a finding.
if ! "$asan_dir/tests/fuzz/DunmoStateFuzzer" -runs="$fuzz_runs" -seed=1 -max_len=1048576 -timeout="$fuzz_timeout" \
    -artifact_prefix="$fuzz_artifacts" -print_final_stats=1 "$fuzz_work" "$root/tests/fuzz/corpus" \
    > "$asan_dir/fuzz.log" 2>&1; then
    tail -n 150 "$asan_dir/fuzz.log"
    echo "The state fuzzer failed; the input is in $fuzz_artifacts (replay: DunmoStateFuzzer <file>)"
    exit 1
fi
grep -E "^(Done|stat::)" "$asan_dir/fuzz.log"

echo "== ThreadSanitizer"
configure "$tsan_dir" -DDUNMO_SANITIZE=thread
cmake --build "$tsan_dir" --parallel "$jobs" --target DunmoHandoverTests
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$suppressions/tsan.supp$tsan_symbolizer" \
    "$tsan_dir/tests/DunmoHandoverTests" --gtest_brief=1
