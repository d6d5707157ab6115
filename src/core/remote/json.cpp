/*
 * Writes JSON answers from pieces the caller has already rendered, and reads request bodies that
 * must be one flat object. Output strings go through str, which escapes quotes, backslashes and
 * control bytes and replaces bytes that are not UTF-8. Input is checked by Reader, a cursor over
 * the text that refuses anything outside the accepted subset rather than repairing it. Both sides
 * use utf8Length, so a string is read and written under the same rule of what counts as UTF-8.
 */
#include "remote/json.h"

#include <cstdio>

namespace kestora::json {

namespace {

// Length of the UTF-8 sequence at s[i], or 0 when it is not one.
std::size_t utf8Length(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The lead byte sets the length: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx gives 3 and
    // 11110xxx gives 4, while a continuation byte or 0xF8 and above gives 0; for "é" as C3 A9 the
    // result is 2.
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    const auto b1 = static_cast<unsigned char>(s[i + (n > 1 ? 1 : 0)]);
    // Leads C0 and C1 could only spell code points below 0x80, which a single byte already holds.
    if (n == 2 && b < 0xC2) return 0;
    // After E0 a second byte under A0 is an overlong form; after ED a second byte of A0 or more
    // lands in the surrogates D800–DFFF.
    if (n == 3 && ((b == 0xE0 && b1 < 0xA0) || (b == 0xED && b1 >= 0xA0))) return 0;
    // After F0 a second byte under 90 is overlong, and F4 with 90 or more, or any lead above F4,
    // goes past U+10FFFF.
    if (n == 4 && ((b == 0xF0 && b1 < 0x90) || (b == 0xF4 && b1 >= 0x90) || b > 0xF4)) return 0;
    return n;
}

// Callers pass at most U+10FFFF, since escape builds cp from four hex digits or one surrogate
// pair. Example: 0x20AC gives E2, then 0x82 from bits 6–11, then 0xAC from the low six bits.
void appendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) out += static_cast<char>(cp);
    else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// One pass over the text with the cursor i_; each helper advances it on success, and any false
// makes object return nullopt, so a half-read position is never used again.
class Reader {
public:
    explicit Reader(std::string_view t) : t_(t) {}
    std::optional<std::map<std::string, Value>> object() {
        std::map<std::string, Value> out;
        space();
        if (!eat('{')) return std::nullopt;
        space();
        if (eat('}')) return end(out);
        for (;;) {
            space();
            std::string key;
            if (!string(key)) return std::nullopt;
            space();
            if (!eat(':')) return std::nullopt;
            space();
            Value v;
            // Values can only be strings, numbers, true, false or null: a '{' or '[' falls through
            // to number and fails there, which is how nesting is refused. A false second from
            // emplace refuses a repeated key.
            if (!value(v) || !out.emplace(std::move(key), std::move(v)).second) return std::nullopt;
            space();
            if (eat('}')) return end(out);
            if (!eat(',')) return std::nullopt;
        }
    }

private:
    std::optional<std::map<std::string, Value>> end(std::map<std::string, Value>& out) {
        space();
        // Anything but whitespace after the closing brace makes the whole text invalid.
        if (i_ != t_.size()) return std::nullopt;
        return std::move(out);
    }
    void space() {
        while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\n' || t_[i_] == '\r')) ++i_;
    }
    bool eat(char c) {
        if (i_ < t_.size() && t_[i_] == c) return ++i_, true;
        return false;
    }
    // Matches a literal at the cursor; substr clips at the end of the text, so a short tail simply
    // fails the comparison.
    bool word(std::string_view w) {
        if (t_.substr(i_, w.size()) != w) return false;
        i_ += w.size();
        return true;
    }
    bool value(Value& v) {
        if (i_ >= t_.size()) return false;
        if (t_[i_] == '"') return v.kind = Value::String, string(v.text);
        if (word("true")) return v = {Value::Bool, "", 1}, true;
        if (word("false")) return v = {Value::Bool, "", 0}, true;
        if (word("null")) return v = {Value::Null, "", 0}, true;
        return v.kind = Value::Number, number(v.number);
    }
    bool number(long long& n) {
        const bool negative = eat('-');
        if (i_ >= t_.size() || t_[i_] < '0' || t_[i_] > '9') return false;
        // A leading zero followed by another digit, as in "01", is refused; a lone "0" or "-0"
        // passes.
        if (t_[i_] == '0' && i_ + 1 < t_.size() && t_[i_ + 1] >= '0' && t_[i_ + 1] <= '9') return false;
        n = 0;
        int digits = 0;
        while (i_ < t_.size() && t_[i_] >= '0' && t_[i_] <= '9') {
            // At most 15 digits keeps the value below 10^15, so n * 10 never overflows long long.
            if (++digits > 15) return false;
            n = n * 10 + (t_[i_++] - '0');
        }
        // Fractions and exponents are refused rather than cut down to a whole number.
        if (i_ < t_.size() && (t_[i_] == '.' || t_[i_] == 'e' || t_[i_] == 'E')) return false;
        if (negative) n = -n;
        return true;
    }
    bool hex4(unsigned& cp) {
        if (i_ + 4 > t_.size()) return false;
        cp = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = t_[i_++];
            cp <<= 4;
            if (c >= '0' && c <= '9') cp |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f') cp |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') cp |= static_cast<unsigned>(c - 'A' + 10);
            else return false;
        }
        return true;
    }
    bool escape(std::string& out) {
        if (i_ >= t_.size()) return false;
        const char c = t_[i_++];
        switch (c) {
        case '"': case '\\': case '/': out += c; return true;
        case 'b': out += '\b'; return true;
        case 'f': out += '\f'; return true;
        case 'n': out += '\n'; return true;
        case 'r': out += '\r'; return true;
        case 't': out += '\t'; return true;
        case 'u': break;
        default: return false;
        }
        unsigned cp = 0;
        if (!hex4(cp)) return false;
        // A low surrogate is only valid right after a high one, so alone it is refused.
        if (cp >= 0xDC00 && cp <= 0xDFFF) return false;  // a lone low surrogate
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            unsigned low = 0;
            if (!word("\\u") || !hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        appendUtf8(out, cp);
        return true;
    }
    bool string(std::string& out) {
        if (!eat('"')) return false;
        while (i_ < t_.size()) {
            const char c = t_[i_];
            if (c == '"') return ++i_, true;
            // JSON requires control bytes inside strings to be escaped, so a raw one fails the
            // string.
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c == '\\') {
                ++i_;
                if (!escape(out)) return false;
                continue;
            }
            const std::size_t n = utf8Length(t_, i_);
            // Bytes that are not well-formed UTF-8 are refused when reading, whereas str replaces
            // them when writing.
            if (n == 0) return false;
            out.append(t_.substr(i_, n));
            i_ += n;
        }
        // The text ran out before a closing quote.
        return false;
    }
    std::string_view t_;
    std::size_t i_ = 0;
};

}  // namespace

std::string str(std::string_view s) {
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == '"' || c == '\\') out += '\\', out += static_cast<char>(c), ++i;
        else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
            ++i;
        } else if (const std::size_t n = utf8Length(s, i)) {
            out.append(s.substr(i, n));
            i += n;
        } else {
            // Each bad byte is replaced on its own and scanning resumes at the next byte, so two
            // stray bytes give two U+FFFD.
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out + "\"";
}

std::string num(long long n) { return std::to_string(n); }

// Values are already JSON and are copied unchanged; only the keys are escaped here. No members
// give {}.
std::string object(const std::vector<std::pair<std::string, std::string>>& members) {
    std::string out = "{";
    for (std::size_t i = 0; i < members.size(); ++i)
        out += (i ? "," : "") + str(members[i].first) + ":" + members[i].second;
    return out + "}";
}

// Items are pasted exactly as rendered; an empty list gives [].
std::string array(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
    return out + "]";
}

// A fresh Reader per call, so no cursor state carries over from one request to the next.
std::optional<std::map<std::string, Value>> parseFlatObject(std::string_view text) { return Reader(text).object(); }

}  // namespace kestora::json
