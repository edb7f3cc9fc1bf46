#include "kernels.hpp"

#include <cstring>
#include <memory>

namespace testing_support {

std::vector<adlersum::kernel> all_kernels() {
    adlersum::kernel k[adlersum::kMaxKernels];
    int n = adlersum::usable_kernels(k);
    return {k, k + n};
}

scan_outcome scan_pieces(adlersum::scan_fn scan, const std::string& bytes,
                         const std::vector<std::size_t>& cuts) {
    adlersum::scan_state st;
    std::size_t from = 0;
    bool ended = false;
    auto piece = [&](std::size_t to) {
        if (ended) return;
        // A copy of exactly the piece, so reading past it shows up under ASan.
        std::unique_ptr<unsigned char[]> buf(new unsigned char[to - from + 1]);
        std::memcpy(buf.get(), bytes.data() + from, to - from);
        ended = scan(st, buf.get(), buf.get() + (to - from));
        from = to;
    };
    for (std::size_t cut : cuts)
        piece(cut);
    piece(bytes.size());
    if (!ended) adlersum::finish(st);
    return {adlersum::checksum(st.sums), ended};
}

scan_outcome scan_shifted(adlersum::scan_fn scan, const std::string& bytes, std::size_t shift) {
    std::unique_ptr<unsigned char[]> buf(new unsigned char[bytes.size() + shift + 1]);
    std::memcpy(buf.get() + shift, bytes.data(), bytes.size());
    adlersum::scan_state st;
    bool ended = scan(st, buf.get() + shift, buf.get() + shift + bytes.size());
    if (!ended) adlersum::finish(st);
    return {adlersum::checksum(st.sums), ended};
}

} // namespace testing_support
