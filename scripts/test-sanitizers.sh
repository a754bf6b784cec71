#!/usr/bin/env bash
# Builds the core tests, the XML reader tests, the editor tests, the curve hand-over stress test and
# the two fuzz targets with clang and its sanitizers, and runs them; any report fails the run.
#  - build-asan: AddressSanitizer and UndefinedBehaviorSanitizer, with libFuzzer's coverage hooks so
#    that the fuzz targets come out of the same library build. The editor tests read parameter
#    values a host may have made NaN, and need no display. The state fuzzer starts from the seed
#    corpus in tests/fuzz/corpus, the XML fuzzer from tests/fuzz/xml-corpus; each runs a fixed
#    number of inputs from a fixed seed.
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
cmake --build "$asan_dir" --parallel "$jobs" --target DunmoCoreTests DunmoXmlReaderTests DunmoHandoverTests DunmoEditorTests DunmoStateFuzzer DunmoXmlFuzzer
"$asan_dir/tests/DunmoCoreTests" --gtest_brief=1
"$asan_dir/tests/DunmoXmlReaderTests" --gtest_brief=1
"$asan_dir/tests/DunmoHandoverTests" --gtest_brief=1
"$asan_dir/tests/DunmoEditorTests" --gtest_brief=1

# Runs one fuzz target for a fixed number of inputs from seed 1, with the XML dictionary. New
# inputs it finds go to a scratch folder, the committed seeds stay as they are; an input that fails
# is kept in fuzz-artifacts. The log is long: only its end is shown, or more on a failure. An
# input that takes longer than the timeout (a loader whose work grows faster than its input, or a
# parser that never returns) is a finding.
run_fuzzer() {
    local name="$1" corpus="$2" max_len="$3"
    local work="$asan_dir/fuzz-$name-corpus" artifacts="$asan_dir/fuzz-$name-artifacts/"
    echo "== $name: $fuzz_runs inputs from seed 1, up to $max_len bytes, $fuzz_timeout s each at most"
    rm -rf "$work" "$artifacts"
    mkdir -p "$work" "$artifacts"
    if ! "$asan_dir/tests/fuzz/$name" -runs="$fuzz_runs" -seed=1 -max_len="$max_len" -timeout="$fuzz_timeout" \
        -dict="$root/tests/fuzz/xml.dict" -artifact_prefix="$artifacts" -print_final_stats=1 "$work" "$corpus" \
        > "$asan_dir/$name.log" 2>&1; then
        tail -n 150 "$asan_dir/$name.log"
        echo "$name failed; the input is in $artifacts (replay: $name <file>)"
        exit 1
    fi
    grep -E "^(Done|stat::)" "$asan_dir/$name.log"
}

# States up to 1 MiB, the size of hostile states the loader must survive quickly; XML texts up to
# 64 KiB, the most a curve's text may be, where the differential check is cheap enough to try many.
run_fuzzer DunmoStateFuzzer "$root/tests/fuzz/corpus" 1048576
run_fuzzer DunmoXmlFuzzer "$root/tests/fuzz/xml-corpus" 65536

echo "== ThreadSanitizer"
configure "$tsan_dir" -DDUNMO_SANITIZE=thread
cmake --build "$tsan_dir" --parallel "$jobs" --target DunmoHandoverTests
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$suppressions/tsan.supp$tsan_symbolizer" \
    "$tsan_dir/tests/DunmoHandoverTests" --gtest_brief=1
