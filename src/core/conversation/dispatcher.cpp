#include "conversation/dispatcher.h"

#include "base/text.h"
#include "conversation/endings.h"

namespace kestora {

void Dispatcher::received(const Bytes& bytes) {
    d_.sender.receive(bytes, [this](const AnswerView& a) {
        patience_.reset();
        route(a);
    });
}

// The order of the answer tests of each cash register. Short answers and
// other codes are left in the buffer for the watchdog.
void Dispatcher::route(const AnswerView& a) {
    if (d_.settings.device().printer) {
        RECEIVED(a);
        return;
    }
    ReceiptConversation& receipt = d_.receipt;
    ArticleFamilies& articles = d_.articles;
    const Family family = d_.settings.device().family;
    if (family == Family::C2 && a.form == AnswerForm::Short) {
        articles.c2.shortAnswer(a);
        return;
    }
    if (a.form != AnswerForm::Long) return;
    switch (family) {
        case Family::A:
        case Family::B:
            if (a.code == kArticleReadAB) articles.ab().readAnswer();
            else if (a.code == kArticleWriteAB && articles.state.writing()) articles.ab().writeAnswer();
            else if (a.code == kArticleWriteAB) receipt.articleCheckAnswer(a);
            else if (a.code == kCloseAnswerAB) receipt.closeAnswerAB(a);
            else if (a.code == kLineAnswerAB && d_.commandFiles.CmdFileActive) d_.commandFiles.drawerAnswer(a);
            else if (a.code == kLineAnswerAB) receipt.lineAnswerAB(a);
            return;
        case Family::C2:
            if (a.code == kCommandAnswerC) receipt.lineAnswerC(a);
            return;
        case Family::C3:
            if (a.code == kArticleReadC3) {
                articles.c3.readAnswer();
                return;
            }
            if (a.code != kCommandAnswerC) return;
            if (!d_.inWork.ReceiptActive) {
                // An answer to a resent article frame counts as accepted.
                articles.c3.commandAnswer(a.data[0] == 0xFF || d_.sender.serviceResent());
                return;
            }
            if (receipt.checkingArticles() && !receipt.HeaderFirst) receipt.articleCheckAnswer(a);
            else receipt.lineAnswerC(a);
            return;
        case Family::P: return;
    }
}

// Only the printer's four long answer codes are acted upon; an answer of
// another code stays in the buffer until the next frame clears it. The
// short answers are the article memory's and the clock's.
void Dispatcher::RECEIVED(const AnswerView& view) {
    if (view.form == AnswerForm::Short) {
        d_.articles.printer.shortAnswer(view);  // the clock, information, refusal, article record
        return;
    }
    if (!printerAnswerCode(view.code)) return;
    const PrinterAnswer a(view);
    d_.op.closeDialog();
    d_.sender.acceptPrinterAnswer();
    if (a.status()) printerStatus(a);
    else if (a.done()) printerCommandDone(a);
    else printerCommandRefused(a, view);
}

void Dispatcher::printerStatus(const PrinterAnswer& a) {
    PrinterConversation& p = d_.printer;
    if (!a.done()) {
        const int choice = p.statusError(a);
        if (choice == kNastavi || choice == kZaustavi) {
            // A command file or a report waiting for this status is over too:
            // left active, it would take the next receipt's answers.
            d_.reports.forgetClearing();
            d_.reports.letGo();
            d_.commandFiles.letGo();
        }
        return;
    }
    const int state = a.state();
    if (state == kPrinterOpen) p.openReceiptFound();
    else if (state == kPrinterPaying || state == kPrinterPaid) p.closeOpenReceipt();
    else if (state == kPrinterTextOpen || state == kPrinterTextLines) freeTextRecovery(state);
    else if (printerWaiting(state)) p.askStatusAgain(5000);
    else if (state == kPrinterBusy) p.askStatusAgain(0);
    else if (state == kPrinterIdle && (d_.commandFiles.CmdFileActive || d_.reports.ReportPending)) {
        // A command file or a report is done: the clearing first, when asked.
        d_.sender.clearBuffer();
        if (d_.reports.clearTotalsIfAsked()) return;
        d_.reports.letGo();
        d_.commandFiles.finished();
    } else {
        p.completion(a);
    }
}

void Dispatcher::printerCommandDone(const PrinterAnswer& a) {
    const ArticleState& articles = d_.articles.state;
    if (d_.commandFiles.CmdFileActive && articles.ArtEmptyMode) {
        // "IK.sys" emptied the memory: the table follows as for the window's
        // emptying, and the command file ends (archived, intake resumed).
        d_.articles.printer.emptied();
        d_.commandFiles.printerAnswer(a);
    } else if (d_.commandFiles.CmdFileActive) d_.commandFiles.printerAnswer(a);
    else if (d_.reports.ReportPending) d_.reports.answer();
    else if (articles.ArtEmptyMode) d_.articles.printer.emptied();
    else if (d_.printer.RenumberStep2) d_.printer.rewriteConfirmed();
    else if (articles.ArtWriteMode || articles.ArtWriteAllMode) d_.articles.printer.written(a);
    else d_.printer.receiptAnswer(a);
}

void Dispatcher::printerCommandRefused(const PrinterAnswer& a, const AnswerView& view) {
    PrinterConversation& p = d_.printer;
    const int state = a.state();
    if (state == kPrinterPaying || state == kPrinterPaid || state == kPrinterOpen) {
        // Everything else lets go of the printer; its receipt is dealt with.
        d_.articles.printer.letGo();
        d_.reports.letGo();
        if (state == kPrinterOpen) {
            p.errorWithOpenReceipt(a);
        } else if (a.echo() == kEchoEnd) {
            // The closing itself is refused (no paper, say): sent again at
            // once it would be refused again, endlessly. The operator decides.
            d_.commandFiles.letGo();
            p.RenumberStep2 = false;
            p.receiptError(a);
        } else {
            d_.commandFiles.letGo();
            p.errorWhilePaying();
        }
    } else if (state == kPrinterTextOpen || state == kPrinterTextLines) {
        freeTextRecovery(state);
    } else if (d_.commandFiles.CmdFileActive) {
        d_.reports.forgetClearing();
        d_.articles.state.ArtEmptyMode = false;
        d_.commandFiles.printerError(view);
    } else if (d_.reports.ReportPending) {
        d_.reports.error(view);
    } else if (p.RenumberStep2 || d_.articles.state.writing()) {
        p.RenumberStep2 = false;
        d_.articles.printer.error(view);
    } else {
        p.receiptError(a);
    }
}

// A free text left open on the printer is finished as a command file.
void Dispatcher::freeTextRecovery(int state) {
    d_.printer.RenumberStep2 = false;
    d_.articles.printer.letGo();
    d_.reports.letGo();
    d_.commandFiles.freeTextRecovery(state);
}

void Dispatcher::TimerKasaTimer() {
    d_.sender.disarm();
    // With the link lost and nobody to answer a break, the awaited frame
    // waits for the link: taken as a cautious answer, the break would stop
    // the bridge for a fault that passes. It goes again when the link is back.
    if (!d_.op.canAnswer()) {
        if (d_.sender.linkLost()) {
            heldForLink_ = true;
            return;
        }
        if (waitedLonger()) return;
    }
    if (d_.receipt.watched()) d_.receipt.silence();
    else if (d_.commandFiles.DrawerWaiting) d_.commandFiles.drawerSilence();
    else serviceSilence();
}

// A device that stays silent with nobody to answer its break: the cautious
// answer would send the receipt to the error folder and stop the bridge, and
// the printer's unanswered status request stops it too. Instead the frame
// goes again, 6 s and then further apart up to 30 s, until the device
// answers. The end of a receipt awaited after its closing payment is not
// sent again: it still goes to the break; other service frames are still
// given up (their file goes to the error folder, the bridge goes on).
bool Dispatcher::waitedLonger() {
    const Sender& s = d_.sender;
    const bool receiptFrame = d_.receipt.watched() && !d_.receipt.AwaitingClose;
    const bool serviceFrame = !d_.receipt.watched() && !d_.commandFiles.DrawerWaiting && s.serviceAwaited() &&
                              s.statusRequestStored();
    const bool spent = (receiptFrame && s.receiptRetries() > Sender::kResends) ||
                       (serviceFrame && s.serviceRetries() > Sender::kResends);
    if (!spent) return false;
    d_.sender.waitLonger(patience_.next(), receiptFrame);
    return true;
}

void Dispatcher::linkBack() {
    if (!heldForLink_) return;
    heldForLink_ = false;
    TimerKasaTimer();
}

// A service frame is resent as it went out; after the resends it is given
// up: every conversation that waited on it lets go, and the operator is told.
void Dispatcher::serviceSilence() {
    Sender& s = d_.sender;
    if (!s.serviceAwaited()) return;
    if (s.countServiceSilence()) {
        s.clearBuffer();
        s.resendService();
        s.arm();
        return;
    }
    s.giveUpService();
    d_.commandFiles.givenUp();
    d_.reports.givenUp();
    const std::string tableKept = d_.articles.current().givenUp();
    d_.op.noticeKeepSet("Greska", "Doslo je do greske u komunikaciji!" + tableKept);
    // The printer's status request unanswered: the bridge stops; a receipt
    // the printer already closed goes to the archive first.
    if (s.statusRequestStored()) {
        d_.printer.settlePrinted();
        d_.main.Stop();
    }
    s.forgetServiceCopy();
}

}  // namespace kestora
