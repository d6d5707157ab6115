#pragma once
// The receipt being sent, kept on disk beside the configuration and forced
// to the disk at every receipt frame: a bridge killed in the middle of a
// receipt finds it at the next start and does not print it again blindly.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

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

    // A receipt frame went out for this line of the file. A record that
    // cannot be written is no reason to stop printing: false then.
    bool sent(const std::filesystem::path& receiptFile, const InterruptedReceipt& progress);
    // The file has left the receipt folder: its record goes.
    void left(const std::string& name);
    // The record when it names this file, unchanged since it was sent.
    std::optional<InterruptedReceipt> interrupted(const std::filesystem::path& receiptFile) const;

    const std::filesystem::path& file() const { return file_; }

private:
    std::optional<InterruptedReceipt> read() const;
    std::filesystem::path file_;
};

}  // namespace kestora
