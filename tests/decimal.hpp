// Decimal digits of numbers wider than 64 bits, for texts of numbers past
// 2^64 - 1.
#pragma once

#include <string>

namespace testing_support {

__extension__ using u128 = unsigned __int128;

inline std::string decimal(u128 v) {
    std::string s;
    do {
        s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
        v /= 10;
    } while (v != 0);
    return s;
}

} // namespace testing_support
