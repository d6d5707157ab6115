#pragma once
// What the benchmarks that drive the real programs share: the receipt they
// drop, number formatting, and answering the bridge's headless dialogs.
#include <cstdio>
#include <string>

#include "process.h"

namespace kestora::bench {

inline std::string fit(std::string s, std::size_t width, bool right) {
    if (s.size() > width) s.resize(width);
    return right ? std::string(width - s.size(), ' ') + s : s + std::string(width - s.size(), ' ');
}

inline std::string fixed(double v, int decimals) {
    char b[48];
    std::snprintf(b, sizeof b, "%.*f", decimals, v);
    return b;
}

// Receipt k: `lines` lines of bread at 45.00, paid in cash; line i's
// quantity 1 + (10k + i)/1000 tells the receipt and the line apart in the
// device's journal.
inline long long breadMilli(int k, int i) { return 1000 + 10LL * k + i; }
inline std::string breadReceipt(int k, int lines = 10) {
    constexpr long long kPriceCents = 4500;
    std::string s = "100101220260930ABCDEFG01\r\n";
    long long total = 0;
    for (int i = 0; i < lines; ++i) {
        s += "200" + fit("HLEB", 33, false) + fit(std::to_string(kPriceCents), 8, true) +
             fit(std::to_string(breadMilli(k, i)), 8, true) + "00" + fit("8600000000011", 13, false) +
             fit("2", 2, true) + "\r\n";
        total += kPriceCents * breadMilli(k, i) / 1000;
    }
    return s + "300" + fit(std::to_string(total), 8, true) + " 0\r\n400\r\n";
}

// Five digits: 00017.
inline std::string receiptName(int k) {
    char b[16];
    std::snprintf(b, sizeof b, "%05d", k);
    return b;
}

// Every headless dialog the bridge asked since `answered` (an offset in its
// output) is answered with its first button; returns how many.
inline int answerFirstButton(test::Process& bridge, std::size_t& answered) {
    int n = 0;
    for (std::size_t ask; (ask = bridge.output.find("Izbor:\n", answered)) != std::string::npos; ++n) {
        answered = ask + 7;
        bridge.write("1\n");
    }
    return n;
}

}  // namespace kestora::bench
