/*
 * Writes time-stamped event lines to one log file and rotates it by size. open records the path
 * and limit and takes the existing file's size from fstat, so the limit counts lines already
 * there; write stamps each event with the clock, rotates when the next line would pass the limit,
 * and gathers lines in pending_ until kGathered bytes or an explicit flush. rotate flushes, shifts
 * the numbered files up and reopens the base name. close, also run by the destructor, flushes
 * first, so gathered lines reach the file.
 */
#include "base/traffic_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/text.h"

namespace kestora {

namespace fs = std::filesystem;

namespace {
// O_APPEND puts each write at the file's end; O_CLOEXEC keeps the descriptor out of started
// programs; 0666 is narrowed by the process umask.
int openAppending(const fs::path& file) { return ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666); }
}  // namespace

void TrafficLog::open(const fs::path& file, bool on, std::uintmax_t fileBytes) {
    // Closing first flushes lines gathered for the previous file before the path changes.
    close();
    if (!on) return;
    path_ = file;
    limit_ = fileBytes;
    fd_ = openAppending(file);
    struct stat st {};
    // If fstat fails the size starts at 0.
    size_ = fd_ >= 0 && ::fstat(fd_, &st) == 0 ? static_cast<std::uintmax_t>(st.st_size) : 0;
}

void TrafficLog::close() {
    flush();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void TrafficLog::write(std::string_view event) {
    if (fd_ < 0) return;
    const LocalDateTime t = clock_.now();
    char stamp[32];
    const int n = std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d ", t.year, t.month, t.day, t.hour,
                                t.minute, t.second, t.msec);
    const std::size_t length = static_cast<std::size_t>(n) + event.size() + 1;
    // The size_ > 0 test lets one line longer than the limit go into an empty file instead of
    // rotating again and again; with a 10 MiB limit and 20 bytes left, a 40-byte line rotates
    // first.
    if (size_ > 0 && size_ + length > limit_) {
        rotate();
        // Reopening after rotation can fail, and then the log is off from here on.
        if (fd_ < 0) return;
    }
    pending_.append(stamp, static_cast<std::size_t>(n));
    pending_.append(event);
    pending_ += '\n';
    size_ += length;
    if (pending_.size() >= kGathered) flush();
}

// Whole lines at once: a bridge killed a moment later leaves them in the file.
void TrafficLog::flush() {
    std::size_t done = 0;
    while (fd_ >= 0 && done < pending_.size()) {
        const ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
        // A write cut short by a signal is retried.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // a full disk: the lines are lost, the bridge goes on
        done += static_cast<std::size_t>(n);
    }
    // Cleared even when writing stopped, so a failed write is never retried later.
    pending_.clear();
}

// kestora.log -> .1 -> .2 ... ; the oldest goes.
void TrafficLog::rotate() {
    flush();
    if (fd_ >= 0) ::close(fd_);
    std::error_code ec;
    const std::string base = path_.string();
    // With kFiles = 5: .4 is removed, .3→.4, .2→.3, .1→.2, then the base→.1; errors such as files
    // not yet existing are ignored through ec.
    fs::remove(base + "." + std::to_string(kFiles - 1), ec);
    for (int i = kFiles - 2; i >= 1; --i) fs::rename(base + "." + std::to_string(i), base + "." + std::to_string(i + 1), ec);
    fs::rename(path_, base + ".1", ec);
    fd_ = openAppending(path_);
    size_ = 0;
}

void TrafficLog::bytes(std::string_view label, const std::uint8_t* data, std::size_t count, std::string_view note) {
    // Tested here so the hex text is not built while the log is off.
    if (fd_ < 0) return;
    std::string line(label);
    line += ' ';
    line += hexText(data, count);
    if (!note.empty()) {
        line += "  (";
        line += note;
        line += ')';
    }
    write(line);
}

}  // namespace kestora
