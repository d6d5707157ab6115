/*
 * Turns one typed console line into a change on the Faults record or, for the printer, on the
 * device's state. The line is split into words, and the first word picks the command. The
 * remaining words are checked as on/off, as one non-negative number, or as two numbers. Every
 * accepted command returns an empty string and every rejected one returns a message saying what it
 * needs, so a caller can treat any non-empty result as an error. consoleHelp supplies the command
 * list that also ends the unknown-command message.
 */
#include "console_commands.h"

#include <sstream>
#include <vector>

namespace kestora::sim {
namespace {

// Splits on any run of whitespace, so leading, trailing or repeated blanks give no empty words,
// and an all-blank line gives an empty vector.
std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string s; in >> s;) w.push_back(s);
    return w;
}

// Base 0 accepts decimal, hex and octal, so "16", "0x10" and "020" all give 16. Trailing
// characters make it fail: "12ms" uses 2 of 4 characters and returns false. When stoll throws on
// no digits or overflow, the catch turns that into false.
bool number(const std::string& s, long long& v) {
    try {
        std::size_t used = 0;
        v = std::stoll(s, &used, 0);
        return used == s.size();
    } catch (...) {
        return false;
    }
}

}  // namespace

std::string consoleHelp() {
    return "silent K | drop-answer K | drop-code CODE | refuse CODE | error-word WORD | split K | stray | paper-out [on|off] | "
           "daily-report on|off | latency MS | late MS K | state N | info | wire on|off | resend-detection on|off | "
           "close-answer on|off";
}

std::string consoleCommand(const std::string& line, Faults& faults, Device& device, int model) {
    const auto w = words(line);
    // A blank line is not an error: it returns the empty "understood" answer and changes nothing.
    if (w.empty()) return "";
    const std::string& c = w[0];
    long long v = 0;
    // Only a line of exactly two words whose second is a non-negative number qualifies, so "silent
    // 3 4" and "silent -1" both fail here and are rejected by count and the code commands.
    const bool hasNumber = w.size() == 2 && number(w[1], v) && v >= 0;
    // Shared by the boolean commands; anything but exactly "on" or "off" as the only argument
    // leaves the flag untouched.
    const auto onOff = [&](bool& flag) -> std::string {
        if (w.size() != 2 || (w[1] != "on" && w[1] != "off")) return c + " needs on or off";
        flag = w[1] == "on";
        return "";
    };
    // Stores the number already parsed into hasNumber/v; reused by every command taking a plain
    // count or milliseconds.
    const auto count = [&](int& field) -> std::string {
        if (!hasNumber) return c + " needs a number";
        field = static_cast<int>(v);
        return "";
    };
    if (c == "silent") return count(faults.silent);
    if (c == "drop-answer") return count(faults.dropAnswers);
    if (c == "drop-code") {
        // A code must fit one byte: "drop-code 0x100" (256) is rejected.
        if (!hasNumber || v > 255) return "drop-code needs an answer code from 0 to 255";
        faults.dropCode = static_cast<int>(v);
        return "";
    }
    if (c == "refuse") {
        if (!hasNumber || v > 255) return "refuse needs a code from 0 to 255";
        faults.refuseCode = static_cast<int>(v);
        return "";
    }
    if (c == "error-word") {
        // The upper limit keeps the word to 32 bits; -1 in Faults means none, and the v >= 0 test
        // keeps the console from setting it.
        if (!hasNumber || v > 0xFFFFFFFFLL) return "error-word needs a 32-bit number";
        faults.errorWord = v;
        return "";
    }
    if (c == "split") return count(faults.split);
    if (c == "latency") return count(faults.latencyMs);
    if (c == "late") {
        long long ms = 0, k = 0;
        // Two arguments, so parsed here rather than through hasNumber; ms is capped at 600000
        // while k only has to be non-negative, e.g. "late 5000 1" delays the next answer by 5000
        // ms.
        if (w.size() != 3 || !number(w[1], ms) || !number(w[2], k) || ms < 0 || k < 0 || ms > 600000)
            return "late needs MS (0-600000) and a count K";
        faults.lateMs = static_cast<int>(ms);
        faults.lateAnswers = static_cast<int>(k);
        return "";
    }
    // The comma operator sets the flag and yields the empty answer; "stray" with any argument
    // falls through to the unknown-command message.
    if (c == "stray" && w.size() == 1) return (faults.stray = true, "");
    if (c == "info" && w.size() == 1) return (faults.infoOnce = true, "");
    if (c == "paper-out") {
        // A bare "paper-out" adds one more refused receipt frame each time, so typing it twice
        // refuses two; with an argument it sets the lasting paperOut flag instead.
        if (w.size() == 1) return (++faults.paperOutOnce, "");
        return onOff(faults.paperOut);
    }
    if (c == "daily-report") return onOff(faults.dailyReportRequired);
    if (c == "wire") return onOff(faults.wire);
    if (c == "resend-detection") return onOff(faults.resendDetection);
    if (c == "close-answer") return onOff(faults.closeAnswer);
    if (c == "state") {
        if (!hasNumber) return "state needs a number";
        // Checked after the number so a bad number is reported first; for any other model setState
        // would do nothing.
        if (model != 4) return "only the printer has a state";
        device.setState(static_cast<int>(v));
        return "";
    }
    // Also reached by known words with the wrong argument count, such as "info x".
    return "unknown command '" + c + "'; known: " + consoleHelp();
}

}  // namespace kestora::sim
