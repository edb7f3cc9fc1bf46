#!/usr/bin/env bash
# Writes the fuzz seeds that sit at the kernels' and the program's length
# bounds, one less and one more, into tests/fuzz_seeds/ (or the directory
# given): each is a short program in the fuzz target's input layout
# (tests/fuzz_input.cpp) that expands into a long text of that shape. The
# bounds' sizes are written out here as the sources name them.
set -euo pipefail
out=${1:-"$(dirname "$0")/fuzz_seeds"}
[ -d "$out" ] || { echo "no directory $out" >&2; exit 1; }

# The input's pieces.
b() { printf "\\x$(printf %02x $(($1 & 255)))"; }
u16() { b "$1"; b $(($1 >> 8)); }
u24() { u16 "$1"; b $(($1 >> 16)); }
# Flags: a program, read by the program's loop too, with n cuts to follow.
program() { b $((2 | 4 | $1 << 3 | ${2:-0})); }
cut_at_blocks=64
literal() { b 0; b ${#1}; printf %s "$1"; }
# repeat FRAGMENT COUNT: counts past 16 bits as twice half of them, and one.
repeat() {
    if (($2 > 65535)); then
        b $((1 | 1 << 3)); b $((${#1} - 1)); printf %s "$1"; u16 $(($2 / 2))
        (($2 % 2 == 0)) || repeat "$1" 1
        return
    fi
    b 1; b $((${#1} - 1)); printf %s "$1"; u16 "$2"
}
# numbers COUNT DIGITS SPAN KIND SEP SEED: counts past 16 bits in two parts.
numbers() {
    if (($1 > 65535)); then
        numbers 65535 "${@:2}"
        numbers $(($1 - 65535)) "${@:2:4}" $((${6} + 1))
        return
    fi
    b 2; u16 "$1"; b $(($2 - 1)); b "$3"; b "$4"; b "$5"; b "$6"
}
digit_run() { b 3; u24 "$1"; b "$2"; b "${3:-1}"; }
spaces() { b 4; u16 "$1"; b "$2"; b "${3:-1}"; }
stop() { b 5; }
put() { b $((6 | ${3:-0} << 3)); b "$1"; u24 "$2"; }

# Kinds of numbers (numbers' KIND): value, sign, zeros and mix bits.
random=0 near_2_32=1 near_2_64=2 small=3
minus=4 some_minus=8 any_sign=12
small_minus_mix=192
# Separators (numbers' SEP): the white-space bytes, and up to 1-3 or 16 of them.
space=1 line=4 any_space=63 up_to_3=128

seed() { cat >"$out/$1.s"; }

# The program's read block (kBlockSize in src/main.cpp): 256 KiB.
block=262144
# A number across the block's end, the reading stopped by an 'x' just
# before the end, at it, or just after it: 23900 numbers of 10 digits and a
# line feed, 262900 bytes.
for d in -1 0 1; do
    { program 0; numbers 23900 10 0 $random $line 7; put 120 $((block + d)); } |
        seed "read_block_stop_at_${d/-/minus_}"
done
# A text of the block's length, one less and one more, that ends inside a
# number: 29127 numbers of 8 digits and a space (262143 bytes) and then 0 to
# 2 digits; its reads cut at each block too (bit 6).
for d in -1 0 1; do
    { program 0 $cut_at_blocks; numbers 29127 8 0 $random $space 3; [ $d = -1 ] || digit_run $((d + 1)) 0; } |
        seed "read_block_length_${d/-/minus_}"
done
# Reads of every length up to the block's: cuts at random points, about one
# in 64 bytes, in numbers of every kind past two blocks.
{ b $((2 | 4 | 128)); b 3; numbers 60000 1 19 $any_sign $((any_space | up_to_3)) 11; } |
    seed read_block_random_reads

# kFoldBlock (src/adler.hpp): the most values the sums defer, 92682, here
# the largest that never wraps s1 (4294901775), one a line.
for d in -1 0 1; do
    { program 0; repeat $'4294901775\n' $((92682 + d)); } | seed "fold_block_${d/-/minus_}"
done

# The same values, 101000 of them (1111000 bytes): past kFoldBlock, and in
# a lane's sums of the values times their index, past 2^64, if the loops'
# lanes or the AVX-512 kernel's (both kLaneBlock) were flushed too late.
{ program 0; repeat $'4294901775\n' 101000; } | seed largest_values_101000

# kLaneBlock (src/conversions_x86.hpp): the lanes of the loop of numbers of 5 to
# 16 digits hold fewer than 2^16 values: they are flushed before a block
# when they hold more than kLaneBlock - kWindow (65472). 65536 numbers of 10
# digits and a space: the loop's blocks at bytes 720238, 720302 and 720366
# find 65466, 65472 and 65477 values in the lanes. An 'x' ends the loop in
# the block after the one that finds 65466 (the lanes end holding 65472),
# after the one that finds 65472 (they end holding 65477, the most without
# a flush), and after the one that finds 65477 (a flush).
for x in 720365:65472 720366:65477 720430:flushed; do
    { program 0; numbers 65536 10 0 $random $space 5; put 120 ${x%:*}; } |
        seed "lane_block_${x#*:}"
done

# The same lanes in the AVX2 kernel's loop of windows of numbers of up to
# 16 digits, which takes numbers padded with zeros past 16 digits too: it
# begins at one such number where the loop of 64-byte blocks will not, and
# goes on through numbers of 5 and 6 digits. An 'x' at byte 425998 ends it
# with the lanes as full as they get without a flush, and at 425999 after one.
for x in 425998:padded_unflushed 425999:padded_flushed; do
    {
        program 0
        repeat "12345 " 20
        literal "00000000000012345 "
        numbers 75000 5 1 $random $space 94
        put 120 ${x%:*}
    } | seed "lane_block_${x#*:}"
done

# kLaneBlock (src/conversions_x86.hpp) in the AVX-512 kernel's own loop
# (fold_list in src/scan_avx512.cpp): its lanes hold at most 2^16 values,
# and are flushed before a window whose values would pass that. Numbers of
# 1 digit, one a line, 32 to a window; the first two windows are folded
# alone, and the loop takes the windows from the third: an 'x' in the
# window that would bring the lanes from 65504 values to 65536 (they end
# holding 65504), in the next (they end holding 2^16), and in the one after
# (a flush before the window before it). (Within one read: 32 values a
# window are the most a read of kBlockSize bytes can bring past 2^16.)
for x in 131136:65504 131200:65536 131264:flushed; do
    { program 0; numbers 66000 1 0 $random $line 9; put 120 ${x%:*}; } | seed "pending_${x#*:}"
done

# kSmallPeriod (src/window_loops.hpp): the loop of numbers of up to 20 digits
# with small negative ones leaves after a period of 2048 bytes without a
# value that may wrap s1. Such text (1878 bytes: the loop begins at byte
# 187, its second period at 2235), then numbers of 19 digits joined by '+'
# (below 2^64, they wrap s1 only by chance, one in 65536) and spaces, then
# a small negative number whose end (the byte after it) is at the second
# period's end (4283), one byte before it or one after; then such text again.
for d in -1 0 1; do
    {
        program 0
        numbers 125 11 9 $((random | any_sign | small_minus_mix)) $space 21
        literal " "
        numbers 119 19 0 $random 0 0
        spaces $((23 + d)) $space
        literal "-5 "
        numbers 200 11 9 $((random | any_sign | small_minus_mix)) $space 22
    } | seed "small_period_${d/-/minus_}"
done

# kWindowsWithoutSmall16 (src/window_loops.hpp): the loop of signed numbers of
# up to 16 digits with small negative ones leaves after 8 windows without
# one. Such text, then 22, 26 or 30 numbers of 15 digits after a '-' (17
# bytes with a space): 7, 8 or 9 windows in a row without one; then such
# text again.
for run in 22:7 26:8 30:9; do
    {
        program 0
        numbers 300 5 11 $((random | some_minus | small_minus_mix)) $space 31
        numbers ${run%:*} 15 0 $((random | minus)) $space 32
        numbers 300 5 11 $((random | some_minus | small_minus_mix)) $space 33
    } | seed "windows_without_small_${run#*:}"
done

# kStretch (src/scan_swar.cpp): the portable kernel takes signed numbers a
# stretch of at most 4096 bytes at a time. 351 numbers of 10 digits after
# a '-' and a line feed (12 bytes; the stretch begins at byte 120), and a
# last number that ends the text 4095, 4096 or 4097 bytes after that.
for t in -12:minus_1 -123:0 -1234:1; do
    { program 0; numbers 351 10 0 $((random | minus)) $line 41; literal "${t%:*}"; } |
        seed "stretch_${t#*:}"
done

# The AVX-512 kernel hands runs from its own loop to the loops of windows
# (at the second such window in a row since the count of 8 in a row these
# seeds were made for went), among them signed numbers of 17 to 20 digits
# in a window with a short one.
# 32-bit lines, then 14, 16 or 18 pieces of a signed 19-digit number and a
# 2-digit one (24 bytes, two to a window cut after its last space: about
# 7, 8 or 9 windows), then 32-bit lines again.
for n in 14:7 16:8 18:9; do
    {
        program 0
        numbers 60 10 0 $random $line 51
        repeat "-1234567890123456789 42 " ${n%:*}
        numbers 60 10 0 $random $line 52
    } | seed "in_a_row_signed_${n#*:}"
done

# kLongestInRun (src/scan_window.hpp): the loop of numbers of more than 20
# digits looks for one's end in the windows that begin at most 1024 bytes
# after it begins, the last of them through byte 1087. Among numbers of 21
# to 40 digits, one of 1086 and 1087 digits (its end found there) and of
# 1088 (left to the word loop).
for n in 1086 1087 1088; do
    {
        program 0
        numbers 40 21 19 $random $space 51
        digit_run $n 0 52
        literal " "
        numbers 40 21 19 $random $space 53
    } | seed "longest_in_run_$n"
done

# kNearLong (src/scan_words.cpp): after a number of more than 23 digits,
# the portable kernel goes a number at a time for at most 256 bytes, which
# from where the long number ends lets it find the next one if that begins
# at most 235 bytes on (the steps' reach is the rest). Numbers of 30 digits,
# then 44 of 4 digits and a space (220 bytes) and 13 to 15 spaces: the next
# number of 30 digits begins 234, 235 (the last found) or 236 bytes on.
for n in 13:234 14:235 15:236; do
    {
        program 0
        numbers 20 30 0 $random $space 61
        numbers 44 4 0 $random $space 62
        spaces ${n%:*} $space
        numbers 20 30 0 $random $space 63
    } | seed "near_long_${n#*:}"
done

# Numbers far past a window and a read block: 70000 random digits; 300000
# zeros and then a value, and 300000 nines, both read a window at a time
# while their value cannot change, across the first read block's end.
{ program 0; digit_run 70000 0 71; literal " 5"; } | seed digits_70000
{ program 0; literal "7 "; digit_run 300000 1 72; literal " 8"; } | seed zeros_300000
{ program 0; literal "-"; digit_run 300000 2 73; literal " 9"; } | seed nines_300000

# Values near 2^32 and 2^64, with and without signs, all white space.
{ program 0; numbers 30000 1 0 $((near_2_32 | any_sign)) $((any_space | up_to_3)) 81; } |
    seed near_2_32_signed
{ program 0; numbers 30000 1 0 $((near_2_64 | any_sign)) $((any_space | up_to_3)) 82; } |
    seed near_2_64_signed
{ program 0; numbers 30000 1 0 $((small | any_sign)) 0 83; } | seed small_joined_by_signs

# Numbers joined by signs after a '-' that do not wrap s1, two and more in a
# window, next to each other (fold_short_steps<4>): from s1 = 0, -220
# leaves 5, -9 then 221, and -221 brings s1 back to 0.
{ program 0; literal "-1"; repeat "-220-9-221" 3000; literal "+5"; } | seed not_wrapping_in_a_row

# Numbers joined by signs with s1 at exactly m, m - 1 and m + 1 before a -m,
# for m = 1, 225 and 9999: from s1 = 0, each piece brings it back to 0.
{
    program 0
    literal "-1"
    repeat "+1-1+0-1-224+2-1-1+225-225+224-225-224+226-225-1+9999-9999+9998-9999-224+9999+1-9999-1" 3000
} | seed joined_at_the_edges_of_each_wrap

# od -td2-like columns of 5-digit numbers (fold_short_steps) after a '-'
# that do not wrap s1 with s1 - m = -1, -225 and -226: from s1 = 0, a line
# goes 10000, 224, 10000, 0, 35746, 65520 and back to 0.
{ program 0; literal "-1"; repeat $'  10000 -10001   9776 -10225 -30000 -35972      1\n' 2000; } |
    seed columns_leaving_s1_below_225
