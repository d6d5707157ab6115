/*
 * Keeps a list of failed moves in memory and in a text file that is rewritten after every change.
 * Each move is one block of Key=value lines, and blocks are separated by an empty line. An entry
 * is identified by its folder flag and name, so add replaces an earlier entry for the same file.
 * The size and seconds-precision time recorded by add let stillThere tell whether the file in the
 * folder is still the one that was done with. The file is loaded once by the constructor, and it
 * is deleted when the list becomes empty.
 */
#include "intake/pending_moves.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>

#include "base/durable_file.h"
#include "base/text.h"

namespace kestora {

namespace fs = std::filesystem;

namespace {

// Names may hold any byte but '/' and NUL: line ends and '%' are escaped.
std::string escape(const std::string& s) {
    std::string out;
    // Escaping works on each character, so a literal "%0A" in a name is written as "%250A".
    // Unescape turns that back into "%0A", not into a line end.
    for (const char c : s) {
        if (c == '%') out += "%25";
        else if (c == '\n') out += "%0A";
        else if (c == '\r') out += "%0D";
        else out += c;
    }
    return out;
}

std::string unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s.compare(i, 3, "%25") == 0) out += '%', i += 2;
        else if (s.compare(i, 3, "%0A") == 0) out += '\n', i += 2;
        else if (s.compare(i, 3, "%0D") == 0) out += '\r', i += 2;
        else out += s[i];
    }
    return out;
}

// The modification time is cut to whole seconds since the file clock's epoch. A failure of either
// lookup gives no value.
std::optional<std::pair<std::uintmax_t, long long>> look(const fs::path& file) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    if (ec) return std::nullopt;
    const auto t = fs::last_write_time(file, ec);
    if (ec) return std::nullopt;
    return std::pair{size, std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count()};
}

}  // namespace

bool PendingMoves::add(PendingMove move, const fs::path& source, std::error_code& ec) {
    const auto l = look(source);
    // If the source cannot be looked at, size and modified keep the values the move carried in.
    if (l) std::tie(move.size, move.modified) = *l;
    std::erase_if(moves_, [&](const PendingMove& m) { return m.fromReceipts == move.fromReceipts && m.name == move.name; });
    moves_.push_back(std::move(move));
    return save(ec);
}

void PendingMoves::remove(bool fromReceipts, const std::string& name) {
    const auto n = std::erase_if(moves_, [&](const PendingMove& m) { return m.fromReceipts == fromReceipts && m.name == name; });
    std::error_code ignored;
    // The file is rewritten only when an entry was actually removed. A failed write is not
    // reported.
    if (n) save(ignored);
}

bool PendingMoves::holds(bool fromReceipts, const std::string& name) const {
    return std::any_of(moves_.begin(), moves_.end(),
                       [&](const PendingMove& m) { return m.fromReceipts == fromReceipts && m.name == name; });
}

bool PendingMoves::stillThere(const PendingMove& m, const fs::path& source) const {
    const auto l = look(source);
    // A file that can no longer be looked at counts as not being there.
    return l && l->first == m.size && l->second == m.modified;
}

bool PendingMoves::save(std::error_code& ec) const {
    if (moves_.empty()) {
        std::error_code gone;
        // symlink_status also detects a link at that path. When the list is empty, the file is
        // removed instead of being written empty.
        if (fs::exists(fs::symlink_status(file_, gone))) return durable::remove(file_, ec);
        return true;
    }
    std::ostringstream out;
    for (const PendingMove& m : moves_)
        out << "Folder=" << (m.fromReceipts ? "bon" : "komande") << "\nFajl=" << escape(m.name)
            << "\nVelicina=" << m.size << "\nVreme=" << m.modified << "\nCilj=" << (m.toErrors ? "greske" : "arhiva")
            << "\nIme=" << escape(m.target) << "\nBroj=" << m.number << "\nOpis=" << escape(m.description) << "\n\n";
    return durable::writeFile(file_, out.str(), ec);
}

void PendingMoves::load() {
    std::ifstream in(file_, std::ios::binary);
    PendingMove m;
    bool any = false;
    const auto finish = [&] {
        // A block is kept only if it had at least one key line and a nonempty name.
        if (any && !m.name.empty()) moves_.push_back(m);
        m = {};
        any = false;
    };
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) {
            finish();
            continue;
        }
        const auto eq = line.find('=');
        // A line without '=' is skipped and does not end the current block.
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        any = true;
        // Any folder value other than "komande" is read as the receipt folder.
        if (key == "Folder") m.fromReceipts = value != "komande";
        else if (key == "Fajl") m.name = unescape(value);
        else if (key == "Velicina") m.size = static_cast<std::uintmax_t>(parseWhole(value).value_or(0));
        else if (key == "Vreme") m.modified = parseWhole(value).value_or(0);
        else if (key == "Cilj") m.toErrors = value == "greske";
        else if (key == "Ime") m.target = unescape(value);
        else if (key == "Broj") m.number = parseWhole(value).value_or(-1);
        else if (key == "Opis") m.description = unescape(value);
    }
    // This keeps the last block even when the file does not end with an empty line.
    finish();
}

}  // namespace kestora
