/*
 * Sorts a bridge message into a syslog priority by substring search and prefixes it for standard
 * error; stderrLine asks for the priority only when running under the journal.
 */
#include "base/journal_line.h"

#include <cstdlib>
#include <string_view>

namespace kestora {

// Errors are searched before warnings, so a text holding both "does not exist" and "cannot" is an
// Error; no match gives Info.
Priority priorityOf(const std::string& text) {
    static constexpr std::string_view errors[] = {"does not start", "does not listen",
                                                  "does not exist", "cannot be looked at"};
    static constexpr std::string_view warnings[] = {
        " lost", "not moved", "not sent", "could not", "cannot", "not read", "not used", "is not ", "still down",
        "no longer", "refused", "is empty", "has no ", "no Konfiguracija.dat", "is closed with its cautious", "table is empty"};
    for (const std::string_view w : errors)
        if (text.find(w) != std::string::npos) return Priority::Error;
    for (const std::string_view w : warnings)
        if (text.find(w) != std::string::npos) return Priority::Warning;
    return Priority::Info;
}

std::string stderrLine(const std::string& text) {
    // Read once, on the first call; later changes to the environment are not seen.
    static const bool journal = std::getenv("JOURNAL_STREAM") != nullptr;
    std::string line = "kestora: " + text;
    if (journal) line = "<" + std::to_string(static_cast<int>(priorityOf(text))) + ">" + line;
    return line;
}

}  // namespace kestora
