#pragma once
// The receipt being sent, kept on disk beside the configuration and written
// in place at every receipt frame, before the frame: a bridge killed in the
// middle of a receipt finds it at the next start and does not print it
// again blindly. A receipt's first record is also forced to the disk, while
// its first frame is on the wire: after a power cut the receipt is known to
// have been in flight. The later records only tell how far it got (the
// question's text), and are not forced.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/durable_file.h"

namespace kestora {

struct InterruptedReceipt {
    std::string name;           // the file in the receipt folder
    std::uintmax_t size = 0;    // as it was when sent
    long long modified = 0;     // its modification time, in seconds
    int line = 0;               // index of the last line a frame went out for
    int lines = 0;              // lines of the receipt
    bool closing = false;       // that frame was the receipt's closing
    unsigned sequence = 0;      // the frame's sequence byte
};

class ReceiptRecord {
public:
    explicit ReceiptRecord(std::filesystem::path file) : file_(std::move(file)) {}

    // A receipt frame goes out for this line of the file: written. A record
    // that cannot be written is no reason to stop printing: false then.
    bool sent(const std::filesystem::path& receiptFile, const InterruptedReceipt& progress);
    // The frame went out: a receipt's first record is forced to the disk.
    void force();
    // The file has left the receipt folder: its record is cleared.
    void left(const std::string& name);
    // The record when it names this file, unchanged since it was sent.
    std::optional<InterruptedReceipt> interrupted(const std::filesystem::path& receiptFile) const;

    const std::filesystem::path& file() const { return file_.path(); }

private:
    std::optional<InterruptedReceipt> read() const;
    durable::RecordFile file_;
    bool unforced_ = false;
    // The receipt file's size and time, looked at once per receipt.
    std::string looked_;
    std::uintmax_t size_ = 0;
    long long modified_ = 0;
};

}  // namespace kestora
