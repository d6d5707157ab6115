#pragma once
// Receipt files as the point-of-sale application writes them, for tests.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace kestora::test {

inline std::string fit(std::string s, std::size_t width, bool right) {
    if (s.size() > width) s.resize(width);
    return right ? std::string(width - s.size(), ' ') + s : s + std::string(width - s.size(), ' ');
}

struct Line {
    std::string code, name;
    long long cents;
    long long milli;
    int tax;
};

// Header, article lines, the payments (type, cents; one cash payment of the
// total when none are given) and the end line.
inline std::string receipt(const std::vector<Line>& lines, std::vector<std::pair<int, long long>> payments = {}) {
    std::string s = "100101220260930ABCDEFG01\r\n";
    long long total = 0;
    for (const Line& l : lines) {
        s += "200" + fit(l.name, 33, false) + fit(std::to_string(l.cents), 8, true) + fit(std::to_string(l.milli), 8, true) +
             "00" + fit(l.code, 13, false) + fit(std::to_string(l.tax), 2, true) + "\r\n";
        total += l.cents * l.milli / 1000;
    }
    if (payments.empty()) payments = {{0, total}};
    for (const auto& [type, cents] : payments) s += "300" + fit(std::to_string(cents), 8, true) + " " + std::to_string(type) + "\r\n";
    return s + "400\r\n";
}

inline const Line kHleb{"8600000000011", "HLEB", 4500, 2000, 2};

inline std::string read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Whether the working folder's receipt record names a receipt in flight
// (settled, it is cleared in place).
inline bool receiptInFlight(const std::filesystem::path& workdir) {
    return read(workdir / "RacunUToku.dat").find("Bon=") != std::string::npos;
}

// The names in a folder, sorted (none when it cannot be listed).
inline std::vector<std::string> namesIn(const std::filesystem::path& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        out.push_back(it->path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace kestora::test
