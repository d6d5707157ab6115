/*
 * Keeps the progress of one receipt as key=value lines in a record file and reads it back. sent
 * measures the receipt file once per new name, stamps that size and time into each record, and
 * arms force so that only the receipt's first record is forced. left blanks the record, and
 * interrupted returns it only while the file still has that size and time.
 */
#include "intake/receipt_record.h"

#include <chrono>
#include <fstream>

#include "base/durable_file.h"
#include "base/text.h"

namespace kestora {

namespace fs = std::filesystem;

namespace {

long long modifiedSeconds(const fs::path& file, std::error_code& ec) {
    const auto t = fs::last_write_time(file, ec);
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

}  // namespace

bool ReceiptRecord::sent(const fs::path& receiptFile, const InterruptedReceipt& progress) {
    InterruptedReceipt r = progress;
    // A new name is measured once, and the result is kept for its later records. On an error
    // looked_ stays as it was, so the next call measures again.
    if (looked_ != r.name) {
        unforced_ = true;  // a new receipt
        std::error_code ec;
        size_ = fs::file_size(receiptFile, ec);
        if (ec) return false;
        modified_ = modifiedSeconds(receiptFile, ec);
        if (ec) return false;
        looked_ = r.name;
    }
    r.size = size_;
    r.modified = modified_;
    using std::to_string;
    const std::string text = "Bon=" + r.name + "\nVelicina=" + to_string(r.size) + "\nVreme=" + to_string(r.modified) +
                             "\nRed=" + to_string(r.line) + "\nRedova=" + to_string(r.lines) +
                             "\nZavrsetak=" + (r.closing ? "1" : "0") + "\nSekvenca=" + to_string(r.sequence) + "\n";
    std::error_code ec;
    return file_.write(text, ec);
}

void ReceiptRecord::force() {
    // Forces at most once per receipt: unforced_ is cleared first, and a failed force is ignored.
    if (!unforced_) return;
    unforced_ = false;
    std::error_code ec;
    file_.force(ec);
}

void ReceiptRecord::left(const std::string& name) {
    const auto r = read();
    if (!r || r->name != name) return;
    looked_.clear();
    unforced_ = false;
    // Not forced: after a power cut a record that names a file no longer
    // in the receipt folder asks nothing.
    std::error_code ec;
    // A record holding only a newline has no Bon field, so read() returns nothing for it.
    file_.write("\n", ec);
}

std::optional<InterruptedReceipt> ReceiptRecord::read() const {
    std::ifstream in(file_.path());
    if (!in) return std::nullopt;
    InterruptedReceipt r;
    int fields = 0;
    for (std::string line; std::getline(in, line);) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        const auto number = parseWhole(value);
        if (key == "Bon") r.name = value, ++fields;
        else if (!number) continue;
        else if (key == "Velicina") r.size = static_cast<std::uintmax_t>(*number), ++fields;
        else if (key == "Vreme") r.modified = *number, ++fields;
        else if (key == "Red") r.line = static_cast<int>(*number);
        else if (key == "Redova") r.lines = static_cast<int>(*number);
        else if (key == "Zavrsetak") r.closing = *number != 0;
        else if (key == "Sekvenca") r.sequence = static_cast<unsigned>(*number);
    }
    // fields counts Bon, Velicina and Vreme. A repeated one, such as two Bon lines, makes 4, and
    // the record is refused; the other keys default to 0.
    if (fields != 3 || r.name.empty()) return std::nullopt;
    return r;
}

std::optional<InterruptedReceipt> ReceiptRecord::interrupted(const fs::path& receiptFile) const {
    auto r = read();
    if (!r || r->name != receiptFile.filename().string()) return std::nullopt;
    std::error_code ec;
    // Size and time in seconds must both still match; a failed lookup counts as a change.
    if (fs::file_size(receiptFile, ec) != r->size || ec) return std::nullopt;
    if (modifiedSeconds(receiptFile, ec) != r->modified || ec) return std::nullopt;
    return r;
}

}  // namespace kestora
