/*
 * Reads and writes the INI format. load reads the whole file and hands it to parse, which builds
 * sections in file order and keeps lines it cannot place as strays. get, set and keys find
 * sections and keys ignoring case. serialize writes the sections back, and saveAtomically passes
 * that text to durable::writeFile.
 */
#include "base/ini_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>

#include "base/durable_file.h"
#include "base/ports.h"
#include "base/text.h"

namespace kestora {

IniFile IniFile::load(const std::filesystem::path& path) {
    std::error_code ec;
    // An error from exists counts as a missing file, giving an empty IniFile.
    if (!std::filesystem::exists(path, ec)) return {};
    std::ifstream in(path, std::ios::binary);
    if (!in) throw PlatformError("Ne mogu da procitam " + path.string());
    std::ostringstream content;
    content << in.rdbuf();
    return parse(content.str());
}

IniFile IniFile::parse(const std::string& content) {
    IniFile ini;
    // Windows editors save UTF-8 with a byte-order mark; it is not part of the first line.
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    std::istringstream in(content.starts_with(kBom) ? content.substr(kBom.size()) : content);
    std::string line;
    Section* current = nullptr;
    for (int number = 1; std::getline(in, line); ++number) {
        // getline removes only '\n', so a CRLF file would leave '\r' on each line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string t = trim(line);
        // Comments are dropped here, so a save does not keep them.
        if (t.empty() || t[0] == ';' || t[0] == '#') continue;
        // For example, "[ Portovi ]" names the section "Portovi"; the same header later, in any
        // case, reopens the existing section so its keys merge.
        if (t.front() == '[' && t.back() == ']') {
            const std::string name = trim(t.substr(1, t.size() - 2));
            current = ini.find(name);
            if (!current) {
                ini.sections_.push_back({name, {}});
                current = &ini.sections_.back();
            }
            continue;
        }
        const auto eq = t.find('=');
        // A key=value line before any header, or a line with no '=', becomes a stray; eof is
        // already set when the last line had no line end.
        if (eq == std::string::npos || !current) {
            ini.strays_.push_back({number, t, in.eof()});
            continue;
        }
        // The split is at the first '=', so "IP = a=b" gives key "IP" and value "a=b".
        const std::string key = trim(t.substr(0, eq));
        const std::string value = trim(t.substr(eq + 1));
        // A repeated key, in any case, keeps its first place and its first spelling and takes the
        // last value.
        ini.set(current->name, key, value);
    }
    return ini;
}

IniFile::Section* IniFile::find(const std::string& name) {
    for (auto& s : sections_)
        if (equalsIgnoreCase(s.name, name)) return &s;
    return nullptr;
}

const IniFile::Section* IniFile::find(const std::string& name) const {
    for (const auto& s : sections_)
        if (equalsIgnoreCase(s.name, name)) return &s;
    return nullptr;
}

std::optional<std::string> IniFile::get(const std::string& section, const std::string& key) const {
    if (const Section* s = find(section))
        for (const auto& e : s->entries)
            if (equalsIgnoreCase(e.key, key)) return e.value;
    return std::nullopt;
}

void IniFile::set(const std::string& section, const std::string& key, const std::string& value) {
    Section* s = find(section);
    if (!s) {
        // An unknown section is appended at the end under the name as given.
        sections_.push_back({section, {}});
        s = &sections_.back();
    }
    for (auto& e : s->entries)
        if (equalsIgnoreCase(e.key, key)) {
            e.value = value;
            return;
        }
    s->entries.push_back({key, value});
}

std::vector<std::string> IniFile::keys(const std::string& section) const {
    std::vector<std::string> out;
    if (const Section* s = find(section))
        for (const auto& e : s->entries) out.push_back(e.key);
    return out;
}

// Strays and comments are not written, so a save drops them; an IniFile with no sections gives an
// empty string.
std::string IniFile::serialize() const {
    std::string out;
    for (const auto& s : sections_) {
        // A blank line separates sections; none precedes the first.
        if (!out.empty()) out += "\n";
        out += "[" + s.name + "]\n";
        for (const auto& e : s.entries) out += e.key + "=" + e.value + "\n";
    }
    return out;
}

// Written whole under a fresh name and renamed: a link planted under the
// file's name (or the old ".tmp" name) is never followed.
void IniFile::saveAtomically(const std::filesystem::path& path) const {
    std::error_code ec;
    if (!durable::writeFile(path, serialize(), ec))
        throw PlatformError("Ne mogu da upisem " + path.string() + ": " + ec.message());
}

}  // namespace kestora
