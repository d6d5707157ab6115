// What the HTTP interface reads and writes, on any bytes: a request body as a
// flat object (what it reads must write back and read again the same), any
// bytes as a JSON string (always read back; unchanged when they were UTF-8),
// and the key and token checks. A broken promise aborts.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "remote/api.h"
#include "remote/json.h"

namespace {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool wellFormed(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t n = 0;
        unsigned lo = 0x80, hi = 0xBF;
        if (b < 0x80) n = 1;
        else if (b >= 0xC2 && b <= 0xDF) n = 2;
        else if (b >= 0xE0 && b <= 0xEF) n = 3, lo = b == 0xE0 ? 0xA0 : 0x80, hi = b == 0xED ? 0x9F : 0xBF;
        else if (b >= 0xF0 && b <= 0xF4) n = 4, lo = b == 0xF0 ? 0x90 : 0x80, hi = b == 0xF4 ? 0x8F : 0xBF;
        else return false;
        if (i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) return false;
        }
        i += n;
    }
    return true;
}

void check(bool promise) {
    if (!promise) std::abort();
}

std::string rendered(const kestora::json::Value& v) {
    using kestora::json::Value;
    switch (v.kind) {
    case Value::String: return kestora::json::str(v.text);
    case Value::Number: return kestora::json::num(v.number);
    case Value::Bool: return kestora::json::boolean(v.number != 0);
    default: return kestora::json::null;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace json = kestora::json;
    const std::string in(reinterpret_cast<const char*>(data), size);

    if (const auto o = json::parseFlatObject(in)) {
        std::vector<std::pair<std::string, std::string>> members;
        for (const auto& [k, v] : *o) {
            check(wellFormed(k) && (v.kind != json::Value::String || wellFormed(v.text)));
            members.emplace_back(k, rendered(v));
        }
        const auto again = json::parseFlatObject(json::object(members));
        check(again && again->size() == o->size());
        for (const auto& [k, v] : *o) {
            const json::Value& w = again->at(k);
            check(w.kind == v.kind && w.text == v.text && w.number == v.number);
        }
    }

    const std::string written = json::str(in);
    check(wellFormed(written));
    const auto back = json::parseFlatObject("{\"v\":" + written + "}");
    check(back.has_value());
    const std::string& read = back->at("v").text;
    check((read == in) == wellFormed(in));
    check(json::str(read) == written);

    if (kestora::validKey(in)) {
        check(!in.empty() && in.size() <= 64);
        for (const char c : in) check(c > ' ' && c < 0x7F && c != '/' && c != '.' && c != '%');
    }

    // header, a zero byte, token: a match is exactly "Bearer <token>".
    const auto zero = in.find('\0');
    if (zero != std::string::npos) {
        const std::string header = in.substr(0, zero), token = in.substr(zero + 1);
        check(kestora::tokenMatches(header, token) == (header == "Bearer " + token));
    }
    return 0;
}
