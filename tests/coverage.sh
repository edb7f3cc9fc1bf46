#!/usr/bin/env bash
# Line, function and branch coverage of src/ under the whole suite, by gcov
# and gcovr: a build of its own with ADLERSUM_COVERAGE (g++, -O0), ctest,
# the CPU probe under qemu-user as CPUs without AVX2 or its bit
# instructions, then the report. Fails when a line of src/ never ran,
# unless it is marked GCOVR_EXCL_LINE: <why no input reaches it> (or
# GCOVR_EXCL_START: <why> ... GCOVR_EXCL_STOP).
#
#   tests/coverage.sh [BUILD_DIR]    (default build-coverage; JOBS=4)
set -euo pipefail
# A BUILD_DIR given is taken from where the script is called; the default
# lies in the repository.
build=${1:-}
[ -z "$build" ] || [[ $build == /* ]] || build=$PWD/$build
cd "$(dirname "$0")/.."
root=$PWD
build=${build:-$root/build-coverage}
jobs=${JOBS:-4}

for tool in g++ cmake ctest gcovr python3; do
    command -v "$tool" >/dev/null || {
        echo "coverage: $tool is missing (Debian: apt-get install g++ cmake gcovr python3)" >&2
        exit 1
    }
done
# gcov must be the one of the compiler that wrote the counters.
gcov=gcov-$(g++ -dumpversion | cut -d. -f1)
command -v "$gcov" >/dev/null || gcov=gcov
command -v "$gcov" >/dev/null || { echo "coverage: gcov is missing (Debian: apt-get install gcc)" >&2; exit 1; }

# (CXX picks the compiler of a new build dir; ADLERSUM_COVERAGE stops on any but g++)
CXX=g++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DADLERSUM_COVERAGE=ON -DADLERSUM_BENCH=OFF >/dev/null
build=$(cd "$build" && pwd)
# Counters from an earlier run would count again (and the build's listing
# of the tests, which runs the test programs, is not a test).
find "$build" -name '*.gcda' -delete
cmake --build "$build" -j"$jobs" >/dev/null
find "$build" -name '*.gcda' -delete
# The suite's own seed for its random inputs, whatever the caller's: the
# same lines run every time.
env -u ADLERSUM_TEST_SEED ctest --test-dir "$build" -j"$jobs" --output-on-failure

# select.cpp's branches for a CPU without AVX2, or without one of the bit
# instructions, ran in the suite's kernel_choice_emulated (print_kernels
# under qemu-x86_64's CPU models), which is there when qemu-user is.
if ! ctest --test-dir "$build" -N -R '^kernel_choice_emulated$' | grep -q 'Total Tests: 1'; then
    echo "!! qemu-x86_64 missing: select.cpp's branches for other CPUs did not run (apt-get install qemu-user)"
fi

# The vector kernels built that this CPU cannot run: their lines may not run here.
native=" $("$build/tests/print_kernels") "
missing=()
for k in avx2 avx512; do
    if [ -e "$build/CMakeFiles/adlersum_core.dir/src/scan_$k.cpp.gcno" ] && [[ $native != *" $k "* ]]; then
        missing+=("$k")
    fi
done

# The tests' emulated AVX-512 build compiles src/scan_avx512.cpp once more:
# its counters are read on their own, to be counted where they ran.
emulated_dirs=()
while IFS= read -r dir; do
    emulated_dirs+=("$dir")
done < <(find "$build" -name '*.gcno' -path '*/emulated_avx512/*' -printf '%h\n' | sort -u)
excludes=()
for d in "${emulated_dirs[@]}"; do
    excludes+=(--exclude-directories "$(python3 -c 'import re, sys; print(re.escape(sys.argv[1]))' "$d")")
done

# The AVX2 kernel built once more for the tests of its lane sums
# (avx2_probe.cpp) runs only what those tests call: its counters would
# count the rest of the file's branches twice, once never taken.
while IFS= read -r dir; do
    excludes+=(--exclude-directories "$(python3 -c 'import re, sys; print(re.escape(sys.argv[1]))' "$dir")")
done < <(find "$build" -name '*.gcno' -path '*/avx2_probe.dir/*' -printf '%h\n' | sort -u)

out=$build/coverage
rm -rf "$out"
mkdir -p "$out"
gcovr_args=(-r "$root" --filter 'src/' --gcov-executable "$gcov" -j"$jobs"
    --exclude-unreachable-branches --exclude-throw-branches)
gcovr "${gcovr_args[@]}" "${excludes[@]}" --json "$out/program.json" "$build"
if ((${#emulated_dirs[@]})); then
    gcovr "${gcovr_args[@]}" --json "$out/emulated.json" "${emulated_dirs[@]}"
    python3 tests/coverage_report.py pick "$out/program.json" "$out/emulated.json"
    traces=(-a "$out/program.json" -a "$out/emulated.json")
else
    traces=(-a "$out/program.json")
fi
gcovr -r "$root" "${traces[@]}" --json "$out/merged.json" --json-summary "$out/summary.json" \
    --html-details "$out/index.html"
echo "== coverage of src/ (per line: $out/index.html)"
python3 tests/coverage_report.py check "$out/merged.json" "$out/summary.json" src "${missing[@]}"
