/*
 * Runs intake on each timer tick: pending moves are retried, then at most one file is taken, with
 * the command folder tried before the receipt folder. A command file is looked up and either moved
 * to the error folder or handed to onCommandFile. A receipt is first checked against the record of
 * an interrupted print; otherwise Obrada reads and checks it, and a passing receipt goes to
 * onReceiptChecked. The timer is turned off while a file is worked on, and is turned back on here
 * when the work ends in a pass-over, a failed check or the operator's choice for an interrupted
 * receipt.
 */
#include "intake/intake.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/models.h"
#include "base/text.h"

namespace kestora {

namespace fs = std::filesystem;

// The FolderScan is created on the first call for a folder and reused afterwards; emplace never
// replaces it, so the bonOnly given on the first call stays with that folder.
FolderScan& Intake::scan(const std::string& folder, bool bonOnly) {
    auto it = folders_.find(folder);
    if (it == folders_.end()) it = folders_.emplace(folder, FolderScan(folder, bonOnly)).first;
    return it->second;
}

// A file whose move waits (done with, its folder not writable) is never
// taken again: a printed receipt would print twice.
bool Intake::UzmiBon(const std::string& folder, bool bonOnly, std::string& name) {
    // The held check is keyed by the same flag that PendingMoves uses, so only moves recorded for
    // this folder hold a name back.
    const bool receipts = folder == settings_.receiptFolder() && bonOnly;
    return scan(folder, bonOnly).next(name, [&](const std::string& n) { return moves_.held(receipts, n); });
}

void Intake::passOver(const std::string& folder, const std::string& name) {
    const fs::path file = fs::path(folder) / name;
    // The file is opened again only to get the system's error text for the notice. If it opens
    // now, the failure is reported as a plain read error.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    const std::string why = fd < 0 ? std::strerror(errno) : "read error";
    if (fd >= 0) ::close(fd);
    op_.notifyOnly("file " + file.string() + " could not be read (" + why +
                   "); the other files are taken, and this one again when it changes");
    // bonOnly is recomputed from the folder, so this finds the FolderScan that UzmiBon created for
    // it.
    scan(folder, folder == settings_.receiptFolder()).passOver(name);
    // The name is cleared so the guard in TimerTimer does not refuse the file when it changes and
    // comes round again.
    if (receipt_.BonFileName == name) receipt_.BonFileName.clear();
    Timer.setEnabled(true);
}

void Intake::TimerTimer() {
    // A tick while a file's dialog waits must not take the same file again.
    if (ticking_) return;
    ticking_ = true;
    // Done resets ticking_ on every way out of the tick, including early returns and exceptions.
    struct Done { bool& flag; ~Done() { flag = false; } } done{ticking_};
    moves_.retryPending();
    std::string name;
    if (UzmiBon(settings_.commandFolder(), false, name)) {
        if (log) log->write("command file taken: " + name);
        commandFile(name);
        return;
    }
    // A receipt with the same name as the current one is not taken a second time.
    if (!UzmiBon(settings_.receiptFolder(), true, name) || name == receipt_.BonFileName) return;
    receipt_.BonFileName = name;
    if (log) log->write("receipt taken: " + name);
    // The timer stays off while this receipt is worked on. passOver, a failed check in Obrada, or
    // interrupted turns it back on.
    Timer.setEnabled(false);
    if (const auto r = record_.interrupted(fs::path(settings_.receiptFolder()) / name)) {
        interrupted(*r);
        return;
    }
    Obrada();
}

void Intake::interrupted(const InterruptedReceipt& r) {
    const std::string where = "poslat je red " + std::to_string(r.line + 1) + " od " + std::to_string(r.lines) +
                              (r.closing ? ", i to zavrsetak racuna" : "");
    const int choice = op_.choose(
        "Prekinut racun",
        "Program je prekinut dok je racun " + r.name + " bio u stampi (" + where +
            ").\rRacun je mozda vec odstampan: proverite na uredjaju.\r"
            "Odstampan: racun se arhivira. Greska: racun ide u folder gresaka. Ponovo: racun se stampa jos jednom.",
        "Odstampan", "Greska", "Ponovo", kZaustavi);
    // Ponovo prints again through the normal path. kNastavi archives the file, and any other
    // choice sends it to the error folder.
    if (choice == kPonovi) {
        Obrada();
        return;
    }
    if (choice == kNastavi) {
        if (settings_.device().closesWithPayment)
            moves_.PrebaciVireo(r.name, 1, 0);  // archived by number; the number is not known
        else
            moves_.Prebaci(r.name, 1);
    } else {
        moves_.PrebaciGreska(r.name, 1,
                             "\rProgram je prekinut tokom stampe ovog racuna (" + where +
                                 "); racun je mozda odstampan, proverite na uredjaju.",
                             true);
    }
    Timer.setEnabled(true);
}

// The name is stored before the lookup, so it is also set for unknown or refused command files.
void Intake::commandFile(const std::string& name) {
    CmdFileName = name;
    const CommandRow* row = findCommand(name);
    if (!row) {
        moves_.PrebaciGreska(name, 0, "\rNepoznata komanda!");
        return;
    }
    if (!row->allowed(settings_.Model)) {
        moves_.PrebaciGreska(name, 0, std::string("\r") + row->refusal);
        return;
    }
    // The timer stops only when a conversation starts; refused files leave it running for the next
    // file.
    Timer.setEnabled(false);
    if (onCommandFile) onCommandFile(row->cmd);
}

void Intake::Obrada() {
    // 1.
    receipt_.Step = 0;
    receipt_.ErrorText.clear();  // a new receipt, no notes yet
    Timer.setEnabled(false);
    receipt_.ReceiptLines.fill(racun{});
    // 2. Capacity warning.
    const ModelInfo& m = settings_.device();
    const std::size_t count = articles_.count();
    // The capacity warning only informs the operator; processing continues.
    if (count > static_cast<std::size_t>(m.capacityWarning))
        op_.notice("UPOZORENJE",
                    "U bazi se nalazi " + std::to_string(count) +
                        (m.printer ? " artikala. Pozeljno je uraditi praznjenje stampaca!"
                                   : " artikala. Pozeljno je uraditi praznjenje kase!"),
                    ButtonSet::OkOnly);
    // 3. Open, with one retry.
    const auto content = readWithRetry(fs::path(settings_.receiptFolder()) / receipt_.BonFileName, pause_);
    if (!content) {
        op_.notice("Greska!", "Doslo je do problema sa otvaranjem bon fajla!", ButtonSet::Confirm);
        passOver(settings_.receiptFolder(), receipt_.BonFileName);
        return;
    }
    // 4, 5.
    // Exact sums on the model that rounds, when rounding is off.
    const bool exact = m.roundingAllowed && !settings_.cbZaokruzi.checked;
    // Exact sums in hundredths are used only on a model that allows rounding while the rounding
    // box is unchecked. Otherwise the sums are doubles with one unit of tolerance.
    const std::string faults =
        checkReceipt(textFileLines(*content), content->empty(), settings_.NameLength, exact, receipt_.ReceiptLines);
    // 6.
    if (!faults.empty()) {
        // A receipt with faults is moved with the collected messages, and intake resumes. A
        // passing receipt leaves the timer off for the submission step.
        moves_.PrebaciGreska(receipt_.BonFileName, 1, faults);
        Timer.setEnabled(true);
        return;
    }
    if (onReceiptChecked) onReceiptChecked();
}

}  // namespace kestora
