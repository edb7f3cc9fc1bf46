// The AVX2 kernel's own source, compiled with its flags into the tests
// (its entry point renamed, see tests/CMakeLists.txt), so that the lane
// sums' helpers can be called at their bounds, and its loops on text
// (avx2_probe.hpp).
#include "../src/scan_avx2.cpp"

#include "avx2_probe.hpp"

#include <algorithm>
#include <cstring>

namespace testing_support {

namespace {

// The lanes of totals, the sums in lane 0 of each register.
adlersum::lane_sums lanes_of(const lane_totals& t) {
    adlersum::lane_sums l;
    // The casts to long long keep the bit pattern, so a total of 2^63 or more still reaches the
    // lane unchanged.
    l.values = _mm256_setr_epi64x(static_cast<long long>(t.values), 0, 0, 0);
    l.weighted = _mm256_setr_epi64x(static_cast<long long>(t.weighted), 0, 0, 0);
    l.count = t.count;
    l.wraps = t.wraps;
    l.wrapped_at = t.wrapped_at;
    return l;
}

} // namespace

std::uint32_t avx2_most_lane_values() {
    return adlersum::kLaneBlock - adlersum::kWindow + adlersum::kWindow / 2;
}

// s1 and s2 may come in unreduced. The lanes must be flushed before checksum, which sees only what
// is in the sums.
std::uint32_t avx2_flushed_checksum(std::uint64_t s1, std::uint64_t s2, const lane_totals& lanes) {
    adlersum::adler_sums sums{s1, s2, 0};
    adlersum::lane_sums l = lanes_of(lanes);
    adlersum::flush_lanes(l, sums);
    return adlersum::checksum(sums);
}

wraps_found avx2_lane_wraps(std::uint64_t s1, const lane_totals& before,
                            const std::uint32_t (&six)[6]) {
    // The 64-bit lanes as add_to_lanes stores them: numbers 0, 2, 1, 3,
    // then 4, -, 5, -.
    const std::uint64_t lanes[8] = {six[0], six[2], six[1], six[3], six[4], 0, six[5], 0};
    const adlersum::lane_sums l = lanes_of(before);
    // Only the values, wraps and count of the earlier run go in. Its weighted and wrapped_at
    // totals play no part, so the result covers the six new values alone.
    const adlersum::group_wraps g = adlersum::lane_wraps(s1, l.values, l.wraps, l.count, lanes);
    return {g.wraps, g.wrapped_at};
}

std::size_t avx2_steady_reach(std::string_view text, std::size_t from) {
    using namespace adlersum;
    const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* p = begin + from;
    const window_masks m = avx2::classify(p);
    const std::uint64_t in = before_cut(m);
    adler_sums sums{1, 0, 0};
    window_masks next{};
    bool known = false;
    avx2::pending none;
    const unsigned char* to =
        avx2::fold_steady(none, sums, p, begin + text.size(), longest_run(m.digits & in),
                          (m.signs & in) != 0, next, known);
    // Counted from the start of the text, not from `from`.
    return static_cast<std::size_t>(to - begin);
}

fraction_turn avx2_fraction_turn(std::uint64_t x, const std::uint32_t (&four)[4]) {
    // Unsigned products and sums wrap modulo 2^64, which drops whole units and keeps the fraction.
    std::uint64_t f = x * adlersum::kFraction, sum = 0;
    for (int pair = 0; pair < 2; ++pair) {
        const adlersum::fraction_steps st = adlersum::steps_of(_mm_setr_epi32(
            static_cast<int>(four[2 * pair]), static_cast<int>(four[2 * pair + 1]), 0, 0));
        // The first value of the pair has its steps in the low 64 bits, the second in the high
        // ones. The second must start from the f that the first leaves.
        f = adlersum::step_fraction(f, static_cast<std::uint64_t>(_mm_cvtsi128_si64(st.plain)),
                                    static_cast<std::uint64_t>(_mm_cvtsi128_si64(st.wrapped)));
        // Added after each step, since s2 takes s1 as it stands after every value.
        sum += f;
        f = adlersum::step_fraction(f, static_cast<std::uint64_t>(_mm_extract_epi64(st.plain, 1)),
                                    static_cast<std::uint64_t>(_mm_extract_epi64(st.wrapped, 1)));
        sum += f;
    }
    return {static_cast<std::uint32_t>(adlersum::fraction_remainder(f)),
            static_cast<std::uint32_t>(adlersum::fraction_remainder(sum))};
}

fraction_turn avx2_fraction_text_turn(std::uint64_t x, std::string_view text) {
    using namespace adlersum;
    // The block at buf + kReadBefore, white space before and after the text.
    alignas(64) unsigned char buf[kReadBefore + kWindow];
    std::memset(buf, ' ', sizeof buf);
    std::memcpy(buf + kReadBefore, text.data(), std::min<std::size_t>(text.size(), kWindow));
    const unsigned char* p = buf + kReadBefore;
    const window_masks m = avx2::classify(p);
    // As fraction_run takes a turn.
    const std::uint64_t d = m.digits;
    // The shift binds before the &, so a bit is set where a space or sign directly follows a
    // digit.
    const std::uint64_t afters = (m.spaces | m.signs) & d << 1;
    // Each _blsr_u64 clears the lowest set bit, so the XOR keeps the lowest four ends. With fewer
    // than four, clearing runs down to 0 and all are kept.
    const std::uint64_t four = afters ^ _blsr_u64(_blsr_u64(_blsr_u64(_blsr_u64(afters))));
    const auto cut = static_cast<unsigned>(63 - _lzcnt_u64(four));
    // Only starts below the last end taken remain. For "1 2 3 4 5 " the ends are bits 1, 3, 5, 7
    // and 9, cut is 7, and the starts are 0, 2, 4 and 6, leaving out the 5.
    const std::uint64_t starts = d & ~(d << 1) & _bzhi_u64(~std::uint64_t{0}, cut);
    const std::uint64_t negative = starts & m.minus << 1;
    std::uint64_t s2 = 0;
    __m128i wraps = _mm_setzero_si128();
    // s2 starts at 0, so it holds this turn's part alone. It is reduced as a plain integer below,
    // while f goes through fraction_remainder.
    const std::uint64_t f = fold_four_fractions(x * kFraction, s2, p, starts, afters, negative,
                                                __builtin_popcountll(four), wraps);
    return {static_cast<std::uint32_t>(fraction_remainder(f)),
            static_cast<std::uint32_t>(s2 % kModulus)};
}

std::uint64_t avx2_largest_fraction_of() {
    // The 64-bit factor matters: two steps of 4294967295 already pass 32 bits.
    return adlersum::kModulus - 1 + adlersum::kMostFractionSteps * std::uint64_t{4294967295u};
}

} // namespace testing_support
