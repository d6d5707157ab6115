/*
 * Byte-level text helpers: trimming, ASCII-only case folding, strict whole-number parsing built on
 * trim and std::from_chars, UTF-8-aware truncation and hex dumping. Each function is stateless and
 * returns a new string or value, leaving its input untouched.
 */
#include "base/text.h"

#include <charconv>
#include <climits>

namespace kestora {

std::string trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return std::string(s.substr(b, e - b));
}

// Only a–z change, so bytes of UTF-8 characters pass through unaltered and compare byte for byte.
static char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

std::string toUpperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = upper(c);
    return out;
}

std::optional<long long> parseWhole(std::string_view s) {
    const std::string t = trim(s);
    std::string_view v = t;
    // from_chars takes a leading '-' but not '+', so a '+' is stripped here, and "+-5" is refused
    // so the sign cannot double; " +42 " gives 42, a lone "+" becomes empty and is refused below.
    if (!v.empty() && v.front() == '+') {
        v.remove_prefix(1);
        if (!v.empty() && v.front() == '-') return std::nullopt;
    }
    if (v.empty()) return std::nullopt;
    long long value = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
    // Overflow reports result_out_of_range and trailing text leaves end short of the view's end,
    // so "12abc" and "99999999999999999999" both give nullopt.
    if (ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
    return value;
}

std::optional<int> parseInt(std::string_view s) {
    const auto v = parseWhole(s);
    // The range is checked on the long long before narrowing, so 3000000000 is refused rather than
    // wrapped.
    if (!v || *v < INT_MIN || *v > INT_MAX) return std::nullopt;
    return static_cast<int>(*v);
}

std::string firstCharacters(std::string_view s, std::size_t n) {
    std::size_t at = 0;
    for (std::size_t chars = 0; chars < n && at < s.size(); ++chars) {
        const auto lead = static_cast<unsigned char>(s[at]);
        // F0–F4 lead four bytes, C2–DF two, and everything from E0 up that is not F0–F4 is given
        // three, F5–FF included; ASCII, continuation bytes, C0 and C1 count as one.
        const std::size_t len = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 1;
        // A sequence running past the end, or led by F5–FF, is not whole, so its lead byte counts
        // as a single character.
        bool whole = len > 1 && at + len <= s.size() && lead < 0xF5;
        // Each following byte must look like 10xxxxxx; "é" as C3 A9 with n = 1 keeps both bytes,
        // while C3 41 keeps only C3 and counts the 41 as the next character.
        for (std::size_t i = 1; whole && i < len; ++i) whole = (static_cast<unsigned char>(s[at + i]) & 0xC0) == 0x80;
        at += whole ? len : 1;
    }
    return std::string(s.substr(0, at));
}

std::string hexText(const unsigned char* bytes, std::size_t count) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string s;
    // Three output characters per byte ("AA "); the last byte gets no trailing space.
    s.reserve(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
        if (i) s += ' ';
        // High nibble first, then low: 0x0D becomes "0D".
        s += kDigits[bytes[i] >> 4];
        s += kDigits[bytes[i] & 0x0F];
    }
    return s;
}

}  // namespace kestora
