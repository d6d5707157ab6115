#include "base/traffic_log.h"

#include "base/text.h"

namespace kestora {

namespace fs = std::filesystem;

void TrafficLog::open(const fs::path& file, bool on, std::uintmax_t fileBytes) {
    close();
    if (!on) return;
    path_ = file;
    limit_ = fileBytes;
    file_ = std::fopen(file.c_str(), "ae");
    std::error_code ec;
    size_ = file_ ? fs::file_size(file, ec) : 0;
    if (ec) size_ = 0;
}

void TrafficLog::close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

void TrafficLog::write(std::string_view event) {
    if (!file_) return;
    const LocalDateTime t = clock_.now();
    char stamp[32];
    const int n = std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d ", t.year, t.month, t.day, t.hour,
                                t.minute, t.second, t.msec);
    const std::size_t length = static_cast<std::size_t>(n) + event.size() + 1;
    if (size_ > 0 && size_ + length > limit_) {
        rotate();
        if (!file_) return;
    }
    // One line goes out whole and at once: a bridge killed a moment later
    // leaves it in the file.
    std::fwrite(stamp, 1, static_cast<std::size_t>(n), file_);
    std::fwrite(event.data(), 1, event.size(), file_);
    std::fputc('\n', file_);
    std::fflush(file_);
    size_ += length;
}

void TrafficLog::bytes(std::string_view label, const std::uint8_t* data, std::size_t count, std::string_view note) {
    if (!file_) return;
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

// kestora.log -> .1 -> .2 ... ; the oldest goes.
void TrafficLog::rotate() {
    close();
    std::error_code ec;
    const std::string base = path_.string();
    fs::remove(base + "." + std::to_string(kFiles - 1), ec);
    for (int i = kFiles - 2; i >= 1; --i) fs::rename(base + "." + std::to_string(i), base + "." + std::to_string(i + 1), ec);
    fs::rename(path_, base + ".1", ec);
    file_ = std::fopen(path_.c_str(), "ae");
    size_ = 0;
}

}  // namespace kestora
