#pragma once
// The traffic log for support: one line per event (a frame out, bytes in and
// what became of them, a file taken and where it went, a dialog and its
// answer), each with a millisecond time stamp, in kestora.log in the working
// folder. Rotated by size: kestora.log.1 ... .4 keep the older lines.
//
// Lines are gathered and written whole with one call when the bridge's
// handler of an event ends and before a dialog is shown (flush), so a
// receipt costs a write per answer, not a write per line.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/ports.h"

namespace kestora {

inline constexpr const char* kTrafficLogFileName = "kestora.log";

class TrafficLog {
public:
    static constexpr std::uintmax_t kFileBytes = 10u << 20;
    static constexpr int kFiles = 5;

    explicit TrafficLog(Clock& clock) : clock_(clock) {}
    ~TrafficLog() { close(); }
    TrafficLog(const TrafficLog&) = delete;
    TrafficLog& operator=(const TrafficLog&) = delete;

    // Starts writing to file (appending), or stops when off. A file that
    // cannot be opened leaves the log off: the bridge works without it.
    void open(const std::filesystem::path& file, bool on, std::uintmax_t fileBytes = kFileBytes);
    void close();
    bool on() const { return fd_ >= 0; }
    const std::filesystem::path& path() const { return path_; }
    // One event; nothing when the log is off.
    void write(std::string_view event);
    // The gathered lines to the file.
    void flush();
    // The bytes as hex after a label: "-> AA 01 ... 0D".
    void bytes(std::string_view label, const std::uint8_t* data, std::size_t count, std::string_view note = {});

private:
    static constexpr std::size_t kGathered = 64 * 1024;
    void rotate();
    Clock& clock_;
    std::filesystem::path path_;
    int fd_ = -1;
    std::string pending_;  // lines not yet written
    std::uintmax_t size_ = 0, limit_ = kFileBytes;  // size_ counts the pending lines too
};

}  // namespace kestora
