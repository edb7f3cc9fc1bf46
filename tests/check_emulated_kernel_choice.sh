#!/usr/bin/env bash
# The kernel the program chooses on x86-64 CPUs that qemu-user emulates:
#   check_emulated_kernel_choice.sh QEMU_X86_64 PRINT_KERNELS AVX2_KERNEL
# AVX2_KERNEL is what a CPU with AVX2 and the bit instructions gets in this
# build: avx2, or swar when the AVX2 kernel is not built. qemu-user 7.2's
# TCG runs no AVX-512 at all, so the Haswell model is the CPU with AVX2 and
# without AVX-512; the avx512 choice is checked on the machine's own CPU.
set -euo pipefail
if (($# != 3)); then
    echo "usage: $0 QEMU_X86_64 PRINT_KERNELS AVX2_KERNEL" >&2
    exit 2
fi
qemu=$1 print_kernels=$2 avx2_kernel=$3
command -v "$qemu" >/dev/null || { echo "$qemu not found (Debian: qemu-user)" >&2; exit 2; }
[ -x "$print_kernels" ] || { echo "$print_kernels is not a built program" >&2; exit 2; }

# QEMU's TCG lacks these Haswell features; asking for them only prints warnings.
haswell=Haswell,-pcid,-x2apic,-tsc-deadline,-hle,-invpcid,-rtm
# CPU model = the kernel it must get. A CPU, or a virtual machine's, may
# report AVX2 without one of the bit instructions the vector kernels are
# built with (-abm: no lzcnt), or without the OS saving the vector
# registers (-xsave): the portable kernel then.
cases=(
    "qemu64=swar"
    "$haswell=$avx2_kernel"
    "$haswell,-avx2=swar"
    "$haswell,-bmi1=swar"
    "$haswell,-bmi2=swar"
    "$haswell,-abm=swar"
    "$haswell,-popcnt=swar"
    "$haswell,-xsave=swar"
)
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
failed=0
for c in "${cases[@]}"; do
    cpu=${c%=*} want=${c##*=}
    if ! out=$("$qemu" -cpu "$cpu" "$print_kernels" 2>"$errors"); then
        echo "FAIL -cpu $cpu: print_kernels did not run: $(cat "$errors")"
        failed=1
        continue
    fi
    got=${out%% *}
    if [ "$got" = "$want" ]; then
        echo "ok   -cpu $cpu: $got"
    else
        echo "FAIL -cpu $cpu: expected the $want kernel, the program chooses ${got:-nothing}" \
            "(print_kernels printed \"$out\")"
        [ ! -s "$errors" ] || echo "     qemu said: $(cat "$errors")"
        failed=1
    fi
done
exit "$failed"
