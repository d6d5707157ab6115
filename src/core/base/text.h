#pragma once
// Small text helpers shared by the whole core.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestora {

std::string trim(std::string_view s);
bool equalsIgnoreCase(std::string_view a, std::string_view b);
std::string toUpperAscii(std::string_view s);
// A whole number written in decimal, optionally signed and surrounded by
// spaces; nothing else (no fraction, no trailing letters, no overflow).
std::optional<long long> parseWhole(std::string_view s);
std::optional<int> parseInt(std::string_view s);
// The first n characters of a UTF-8 text, never cut inside a character; a
// byte that does not begin a well-formed character counts as one.
std::string firstCharacters(std::string_view s, std::size_t n);
// "AA 05 0D": bytes in upper-case hex, one space apart.
std::string hexText(const unsigned char* bytes, std::size_t count);

}  // namespace kestora
