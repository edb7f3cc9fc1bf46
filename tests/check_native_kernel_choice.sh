#!/usr/bin/env bash
# The kernel the program chooses on this machine's own x86-64 CPU, against
# what the Linux kernel says of the CPU in /proc/cpuinfo (a second opinion:
# the program asks cpuid itself):
#   check_native_kernel_choice.sh PRINT_KERNELS [BUILT_KERNEL...]
# BUILT_KERNEL: avx512 and avx2 when this build has them. A Linux booted
# with clearcpuid= may list less than the CPU reports to a program; this
# check then fails, naming the flags it went by.
set -euo pipefail
if (($# < 1)); then
    echo "usage: $0 PRINT_KERNELS [BUILT_KERNEL...]" >&2
    exit 2
fi
print_kernels=$1
shift
built=" $* "
[ -x "$print_kernels" ] || { echo "$print_kernels is not a built program" >&2; exit 2; }
# Skipped (ctest's SKIP_RETURN_CODE) where Linux does not list the CPU's flags.
flags=$(grep -m1 '^flags' /proc/cpuinfo 2>/dev/null) || {
    echo "no flags line in /proc/cpuinfo: not checked"
    exit 77
}
flags=" ${flags#*:} "

# True when the CPU has every one of the flags named (Linux's names; abm is
# lzcnt).
has() {
    local f
    for f in "$@"; do
        [[ $flags == *" $f "* ]] || return 1
    done
}
bits=(bmi1 bmi2 abm popcnt)
want=swar
if [[ $built == *" avx512 "* ]] &&
    has avx2 avx512f avx512bw avx512vl avx512vbmi avx512_vbmi2 "${bits[@]}"; then
    want=avx512
elif [[ $built == *" avx2 "* ]] && has avx2 "${bits[@]}"; then
    want=avx2
fi
out=$("$print_kernels")
got=${out%% *}
if [ "$got" != "$want" ]; then
    present=
    for f in avx2 avx512f avx512bw avx512vl avx512vbmi avx512_vbmi2 "${bits[@]}"; do
        ! has "$f" || present+=" $f"
    done
    echo "FAIL: /proc/cpuinfo's flags (of those the choice goes by:${present:- none})" \
        "and the kernels built (${*:-none}) want the $want kernel;" \
        "the program chooses ${got:-nothing} (print_kernels printed \"$out\")"
    exit 1
fi
echo "ok: the program chooses $got, as /proc/cpuinfo's flags and the kernels built (${*:-none}) want"
