// The portable kernel: one byte at a time. Every other kernel must agree with
// it on every input, and they hand it whatever they do not handle themselves.
#include "scan.hpp"

namespace adlersum {

const unsigned char* scan_scalar(scan_state& st, const unsigned char* p, const unsigned char* end) {
    token t = st.tok;
    adler_sums sums = st.sums;

    while (p != end) {
        if (t.at == phase::digits) {
            while (p != end && is_digit(*p))
                push_digit(t, *p++ - '0');
            if (p == end) break;
            fold(sums, token_value(t));
            t.at = phase::between;
        }
        unsigned char c = *p;
        if (t.at == phase::between) {
            if (is_space(c)) {
                ++p;
                continue;
            }
            t.negative = c == '-';
            if (is_sign(c)) {
                t.at = phase::sign;
                ++p;
                continue;
            }
        }
        if (!is_digit(c)) break; // the reading stops here, before c
        t.at = phase::digits;
        t.magnitude = c - '0';
        t.overflow = false;
        ++p;
    }

    st.tok = t;
    st.sums = sums;
    return p;
}

} // namespace adlersum
