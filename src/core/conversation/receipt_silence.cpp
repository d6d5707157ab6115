// The receipt's silences: a frame is resent up to three times (its stored
// copy, or on models 1 and 5 the awaited line built again), then the
// operator decides.
#include "conversation/article_lines.h"
#include "conversation/endings.h"
#include "conversation/receipt_conversation.h"

namespace kestora {

bool ReceiptConversation::watched() const {
    // Model 3's header, sent before the article check, is watched like any
    // receipt frame; a flag left from model 3 means nothing to another model.
    return d_.receipt.ReceiptSending || (HeaderFirst && d_.settings.device().signsOnFirst);
}

void ReceiptConversation::silence() {
    if (d_.settings.device().storesReceiptCopy) storedReceiptSilence();
    else if (AwaitingClose) closeSilence();
    else rebuiltReceiptSilence();
}

// "Nastavi" after a break takes the receipt as printed: it goes to the
// archive, which keeps no description, so the note must not stay behind for
// the next file's description.
void ReceiptConversation::archiveNoted(bool withNumber) {
    ReceiptInWork& r = d_.receipt;
    if (withNumber) d_.moves.PrebaciVireo(r.BonFileName, 1, 0);
    else d_.moves.Prebaci(r.BonFileName, 1);
    r.ErrorText.clear();
    // The printer's idle answers archive a named receipt: once is enough.
    if (d_.settings.device().printer) r.BonFileName.clear();
}

// Models 2, 3 and the printer resend the stored copy of the receipt frame.
void ReceiptConversation::storedReceiptSilence() {
    Sender& s = d_.sender;
    ReceiptInWork& r = d_.receipt;
    if (s.countReceiptSilence()) {
        s.clearBuffer();
        s.resendReceipt();
        s.arm();
        return;
    }
    d_.op.closeDialog();
    const int choice = d_.op.choose("Greska!", kBreak);
    s.clearBuffer();
    if (choice == kPonovi) {
        s.resendReceipt();
        s.arm();
        return;
    }
    if (choice != kNastavi && choice != kZaustavi) return;
    if (choice == kNastavi) {
        archiveNoted(false);
        d_.main.ResumeIntake();
    } else {
        d_.moves.PrebaciGreska(r.BonFileName, 1, r.takeErrorText(kSaleFailed));
        d_.main.StopIntake();
        if (d_.settings.device().reports) d_.main.reportsButtonBack();
    }
    r.ReceiptSending = false;
    HeaderFirst = false;
}

// Models 1 and 5 keep no copy: the frame of the awaited line is built again
// with the same sequence byte, and the counter goes on.
void ReceiptConversation::rebuildLine() {
    const racun& line = d_.receipt.line();
    // Another line sends nothing, and the watchdog stays off.
    d_.sender.rebuildReceiptFrame([&] { sendLineFrame(line); });
}

void ReceiptConversation::rebuiltReceiptSilence() {
    Sender& s = d_.sender;
    ReceiptInWork& r = d_.receipt;
    if (s.countReceiptSilence()) {
        s.clearBuffer();
        rebuildLine();
        return;
    }
    const int choice = d_.op.choose("Greska!", kBreak);
    s.clearBuffer();
    const racun& line = r.line();
    if (choice == kNastavi || choice == kZaustavi) {
        if (choice == kNastavi) archiveNoted(true);
        else d_.moves.PrebaciGreska(r.BonFileName, 1, r.takeErrorText(kSaleFailed));
        resumeOrStop(d_.main, choice);
        r.ReceiptSending = false;
    } else if (choice == kPonovi) {
        if (line.lineType == kSaleLine) rebuildLine();
        else sendLineFrame(line);
    }
}

// Models 1 and 5 after the closing payment: only the end of the receipt
// (its number) to wait for; the operator may ask for it again.
void ReceiptConversation::closeSilence() {
    Sender& s = d_.sender;
    ReceiptInWork& r = d_.receipt;
    if (!waitedOut(s)) return;
    const int choice = d_.op.choose("Greska!", kBreak);
    s.clearBuffer();
    if (choice == kPonovi) {
        // The closing payment once more, exactly as it went (its sequence
        // byte too): a device that knows the repeat answers it again with
        // the receipt's number; one that does not finds no open receipt and
        // refuses it. Nothing prints twice.
        AwaitingClose = false;
        s.repeatSequence();
        --r.Step;
        d_.commands.Placanje(r.line());
        return;
    }
    if (choice != kNastavi && choice != kZaustavi) return;
    AwaitingClose = false;
    if (choice == kNastavi) archiveNoted(true);
    else d_.moves.PrebaciGreska(r.BonFileName, 1, r.takeErrorText(kSaleFailed));
    resumeOrStop(d_.main, choice);
    r.ReceiptSending = false;
    r.ReceiptActive = false;
}

}  // namespace kestora
