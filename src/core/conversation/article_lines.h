#pragma once
// What the receipt conversations share about article lines: the line types,
// the price comparison and the bar code made from an article number.
#include <cmath>
#include <optional>
#include <string>

namespace kestora {

inline constexpr int kHeaderLine = 100, kSaleLine = 200, kPaymentLine = 300, kEndLine = -1;

inline bool samePrice(const std::optional<double>& stored, double price) {
    return stored && std::fabs(*stored - price) < 1e-9;
}

// An article number in decimal, left-padded with blanks to 13 characters.
inline std::string padded13(int number) {
    std::string s = std::to_string(number);
    return s.size() < 13 ? std::string(13 - s.size(), ' ') + s : s;
}

}  // namespace kestora
