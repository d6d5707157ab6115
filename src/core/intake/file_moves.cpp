#include "intake/file_moves.h"

#include "base/durable_file.h"
#include "base/text.h"

namespace kestora {

namespace fs = std::filesystem;

void ObrisiSadrzajBonFoldera(const std::string& folder, const std::function<bool(const std::string&)>& keep) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ignored;
        if (keep && keep(it->path().filename().string())) continue;
        // Only files are deleted; a sub-folder stays, like any entry whose
        // deletion fails.
        if (!it->is_directory(ignored)) fs::remove(it->path(), ignored);
    }
}

bool IsEmpty(const std::string& folder, const std::function<bool(const std::string&)>& keep) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (!keep || !keep(it->path().filename().string())) return false;
    return true;
}

std::string datedFolderName(int year, int month, int day) {
    return std::to_string(day) + "-" + std::to_string(month) + "-" + std::to_string(year);
}

// Names are cut by characters (UTF-8 on Linux), never inside one.
std::string vireoName(const std::string& name, long long receiptNumber) {
    return firstCharacters(name, 5) + "." + std::to_string(receiptNumber) + ".bon";
}

std::string errName(const std::string& name, bool receipt) { return firstCharacters(name, receipt ? 5 : 2) + ".err"; }

// A command file's whole name is kept, cut where the description's name
// would be longer than a folder takes.
std::string opisName(const std::string& name, bool receipt) {
    return durable::fitName(receipt ? firstCharacters(name, 5) : name, ".opis");
}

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

fs::path FileMoves::todaysArchive() const {
    const LocalDateTime now = clock_.now();
    return fs::path(settings_.archiveFolder()) / datedFolderName(now.year, now.month, now.day);
}

bool FileMoves::moveTo(const fs::path& source, const fs::path& target, fs::path& placed, std::string& why) {
    std::error_code ec;
    placed = target;
    if (durable::move(source, target, ec)) return true;
    why = ec.message();
    std::error_code removed;
    if (fs::remove(target, removed) && !removed) {
        if (durable::move(source, target, ec)) return true;
        why = ec.message();
        return false;
    }
    placed = target.parent_path() / durable::fitName(target.filename().string(), "." + std::to_string(frameSeq_()));
    return durable::move(source, placed, ec) || (why = ec.message(), false);
}

fs::path FileMoves::targetFolder(const PendingMove& m) const {
    return m.toErrors ? fs::path(settings_.errorFolder()) : todaysArchive();
}

bool FileMoves::attempt(const PendingMove& m, fs::path& placed, std::string& why) {
    const fs::path source = inputFolder(m.fromReceipts) / m.name;
    const fs::path where = targetFolder(m);
    std::error_code ec;
    if (!m.toErrors) {
        // A link planted under the day's name is not followed.
        if (!durable::makeFolder(where, ec)) return (why = where.string() + ": " + ec.message(), false);
        return moveTo(source, where / m.target, placed, why);
    }
    const fs::path described = where / opisName(m.name, m.fromReceipts);
    std::string text;
    std::size_t start = 0;
    for (std::size_t cr; (cr = m.description.find('\r', start)) != std::string::npos; start = cr + 1)
        text += m.description.substr(start, cr - start) + "\r\n";
    text += m.description.substr(start) + "\r\n";
    // The file never arrives without its description.
    if (!durable::writeFile(described, text, ec)) {
        why = described.string() + ": " + ec.message();
        return false;
    }
    return moveTo(source, where / errName(m.name, m.fromReceipts), placed, why);
}

void FileMoves::move(const PendingMove& m) {
    const fs::path source = inputFolder(m.fromReceipts) / m.name;
    const fs::path where = targetFolder(m);
    std::error_code ec;
    fs::path placed;
    // A file that is gone (moved already) must not cost the target its file.
    if (!safeName(m.name) || (!m.toErrors && !safeName(m.target)) || !fs::exists(fs::symlink_status(source, ec))) {
        if (log) log->write("file " + source.string() + " not moved to " + where.string());
        reportNotMoved(m.name, where);
    } else if (std::string why; attempt(m, placed, why)) {
        if (log) log->write("file " + source.string() + " moved to " + placed.string());
        if (!pending_.holds(m.fromReceipts, m.name)) count(m);
        settled(m, placed);
    } else {
        keepForLater(m, where, why);
    }
    recreateInputFolders();
}

// Kept on disk before the receipt counts as settled: printed and not
// archived, it must never be taken as a new receipt, not even after a restart.
void FileMoves::keepForLater(const PendingMove& m, const fs::path& where, const std::string& why) {
    const fs::path source = inputFolder(m.fromReceipts) / m.name;
    const bool first = pending_.empty();
    if (!pending_.holds(m.fromReceipts, m.name)) count(m);
    std::error_code ec;
    const bool kept = pending_.add(m, source, ec);
    op_.notifyOnly("file " + source.string() + " not moved to " + where.string() + ": " + why +
                   (kept ? "; it is not taken again, and moved when the folder can be written"
                         : "; and the list of files to move could not be written: " + ec.message()));
    if (kept && m.fromReceipts && onReceiptSettled) onReceiptSettled(m.name);
    tell(m, source, true);
    // One dialog for a folder that fails, not one per file or per try.
    if (first || !kept) {
        if (m.toErrors && why.find(".opis") != std::string::npos)
            op_.notice("Greska", "Opis greske za " + m.name + " nije upisan u " + where.string() + "!", ButtonSet::Confirm);
        else
            reportNotMoved(m.name, where);
    }
}

void FileMoves::settled(const PendingMove& m, const fs::path& placed) {
    pending_.remove(m.fromReceipts, m.name);
    if (m.fromReceipts && onReceiptSettled) onReceiptSettled(m.name);
    tell(m, placed, false);
}

// A receipt's outcome, once: when it is moved, or when its move is first
// kept for later (a printed receipt is printed whether or not it moved).
void FileMoves::count(const PendingMove& m) {
    if (metrics && m.fromReceipts) metrics->receiptSettled(!m.toErrors, m.interrupted);
}

void FileMoves::tell(const PendingMove& m, const fs::path& placed, bool held) {
    if (onMoved)
        onMoved({m.fromReceipts, m.name, m.toErrors, held, m.interrupted, m.number, placed.string(), m.description});
}

void FileMoves::retryPending() {
    if (pending_.empty()) return;
    const std::vector<PendingMove> waiting = pending_.all();
    for (const PendingMove& m : waiting) {
        const fs::path source = inputFolder(m.fromReceipts) / m.name;
        if (!pending_.stillThere(m, source)) {
            // Moved or replaced by someone else: nothing of ours waits.
            op_.notifyOnly("file " + source.string() + " no longer waits to be moved: it is gone or changed");
            pending_.remove(m.fromReceipts, m.name);
            continue;
        }
        fs::path placed;
        std::string why;
        if (!attempt(m, placed, why)) continue;
        op_.notifyOnly("file " + source.string() + " moved to " + placed.string() + " after all");
        settled(m, placed);
    }
}

void FileMoves::reportNotMoved(const std::string& name, const fs::path& to) {
    op_.notice("Greska", "Datoteka " + name + " nije premestena u " + to.string() + "!", ButtonSet::Confirm);
}

void FileMoves::Prebaci(const std::string& name, int fromReceipts) {
    move({fromReceipts != 0, name, 0, 0, false, name, -1, "", false});
}

void FileMoves::PrebaciVireo(const std::string& name, int fromReceipts, long long receiptNumber) {
    move({fromReceipts != 0, name, 0, 0, false, vireoName(name, receiptNumber), receiptNumber, "", false});
}

void FileMoves::PrebaciGreska(const std::string& name, int isReceipt, const std::string& text, bool interrupted) {
    move({isReceipt != 0, name, 0, 0, true, "", -1, text, interrupted});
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
