#include "intake/file_moves.h"

#include <fstream>

#include "base/text.h"

namespace kestora {

namespace fs = std::filesystem;

void ObrisiSadrzajBonFoldera(const std::string& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ignored;
        // Only files are deleted; a sub-folder stays, like any entry whose
        // deletion fails.
        if (!it->is_directory(ignored)) fs::remove(it->path(), ignored);
    }
}

bool IsEmpty(const std::string& folder) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    return ec || it == fs::directory_iterator();
}

std::string datedFolderName(int year, int month, int day) {
    return std::to_string(day) + "-" + std::to_string(month) + "-" + std::to_string(year);
}

// Names are cut by characters (UTF-8 on Linux), never inside one.
std::string vireoName(const std::string& name, long long receiptNumber) {
    return firstCharacters(name, 5) + "." + std::to_string(receiptNumber) + ".bon";
}

std::string errName(const std::string& name, bool receipt) { return firstCharacters(name, receipt ? 5 : 2) + ".err"; }

std::string opisName(const std::string& name, bool receipt) { return (receipt ? firstCharacters(name, 5) : name) + ".opis"; }

namespace {

// A name taken from a folder listing is a bare file name; anything that
// could lead out of the configured folders is refused.
bool safeName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

}  // namespace

fs::path FileMoves::inputFolder(int fromReceipts) const {
    return fromReceipts ? settings_.receiptFolder() : settings_.commandFolder();
}

bool FileMoves::moveFile(const fs::path& source, const fs::path& target) {
    fs::path placed;
    const bool moved = moveTo(source, target, placed);
    if (log) log->write(moved ? "file " + source.string() + " moved to " + placed.string()
                              : "file " + source.string() + " not moved to " + target.string());
    return moved;
}

bool FileMoves::moveTo(const fs::path& source, const fs::path& target, fs::path& placed) {
    std::error_code ec;
    placed = target;
    // A file that is gone (moved already) must not cost the target its file.
    if (!fs::exists(fs::symlink_status(source, ec))) return false;
    fs::rename(source, target, ec);
    if (!ec) return true;
    if (fs::remove(target, ec) && !ec) {
        fs::rename(source, target, ec);
        return !ec;
    }
    placed += "." + std::to_string(frameSeq_());
    fs::rename(source, placed, ec);
    return !ec;
}

void FileMoves::reportNotMoved(const std::string& name, const fs::path& to) {
    op_.notice("Greska", "Datoteka " + name + " nije premestena u " + to.string() + "!", ButtonSet::Confirm);
}

void FileMoves::archive(const std::string& name, int fromReceipts, const std::string& targetName) {
    const LocalDateTime now = clock_.now();
    const fs::path dated = fs::path(settings_.archiveFolder()) / datedFolderName(now.year, now.month, now.day);
    std::error_code ec;
    const bool folderReady = fs::is_directory(dated, ec) || fs::create_directory(dated, ec);
    if (!safeName(name) || !safeName(targetName) || !folderReady ||
        !moveFile(inputFolder(fromReceipts) / name, dated / targetName))
        reportNotMoved(name, dated);
    else if (fromReceipts) receiptLeft(name);
    recreateInputFolders();
}

void FileMoves::Prebaci(const std::string& name, int fromReceipts) { archive(name, fromReceipts, name); }

void FileMoves::PrebaciVireo(const std::string& name, int fromReceipts, long long receiptNumber) {
    archive(name, fromReceipts, vireoName(name, receiptNumber));
}

void FileMoves::receiptLeft(const std::string& name) {
    if (onReceiptLeft) onReceiptLeft(name);
}

void FileMoves::PrebaciGreska(const std::string& name, int isReceipt, const std::string& text) {
    const fs::path errors = settings_.errorFolder();
    bool described = false;
    if (safeName(name)) {
        std::ofstream out(errors / opisName(name, isReceipt), std::ios::binary | std::ios::trunc);
        std::size_t start = 0;
        for (std::size_t cr; (cr = text.find('\r', start)) != std::string::npos; start = cr + 1)
            out << text.substr(start, cr - start) << "\r\n";
        out << text.substr(start) << "\r\n";
        out.close();
        described = static_cast<bool>(out);
    }
    if (!described)
        op_.notice("Greska", "Opis greske za " + name + " nije upisan u " + errors.string() + "!", ButtonSet::Confirm);
    if (!safeName(name) || !moveFile(inputFolder(isReceipt) / name, errors / errName(name, isReceipt)))
        reportNotMoved(name, errors);
    else if (isReceipt) receiptLeft(name);
    recreateInputFolders();
}

void FileMoves::recreateInputFolders() {
    bool lastFailed = false;
    for (const std::string* folder : {&settings_.receiptFolder(), &settings_.commandFolder()}) {
        std::error_code ec;
        if (fs::is_directory(*folder, ec)) continue;
        lastFailed = !fs::create_directory(*folder, ec) || ec;
    }
    if (lastFailed) op_.notice("Greska", "Proverite ulazne direktorijume!", ButtonSet::Confirm);
}

}  // namespace kestora
