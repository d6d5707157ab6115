#pragma once
// The little JSON the bridge's HTTP interface speaks: answers are written
// from pre-rendered pieces, and requests are flat objects whose values are
// strings, whole numbers, true, false or null (anything nested is refused).
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestora::json {

// A JSON string; bytes that are not UTF-8 become U+FFFD.
std::string str(std::string_view s);
std::string num(long long n);
inline std::string boolean(bool b) { return b ? "true" : "false"; }
inline constexpr const char* null = "null";
// An object or an array from rendered values.
std::string object(const std::vector<std::pair<std::string, std::string>>& members);
std::string array(const std::vector<std::string>& items);

struct Value {
    enum Kind { String, Number, Bool, Null } kind = Null;
    std::string text;     // String
    long long number = 0;  // Number (whole), Bool (0/1)
};
// A flat object; nullopt for anything else (bad syntax, nesting, a
// fraction or a number out of range, a repeated key, trailing bytes).
std::optional<std::map<std::string, Value>> parseFlatObject(std::string_view text);

}  // namespace kestora::json
