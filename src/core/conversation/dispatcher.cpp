#include "conversation/dispatcher.h"

#include "conversation/endings.h"

namespace kestora {

void Dispatcher::received(const Bytes& bytes) {
    RxBufferState& rx = d_.sender.rx;
    for (std::uint8_t b : bytes) rx.append(b);
    rx.applyResetRule();
    if (d_.settings.device().printer) d_.printer.RECEIVED();
    else ComPortRxChar();
}

// Two answers arriving in one chunk are taken one after the other: the
// first is cut off, handled, and the rest put back under the reset rule.
void Dispatcher::ComPortRxChar() {
    RxBufferState& rx = d_.sender.rx;
    for (;;) {
        const int length = answerLength(rx.RxBuffer.data(), rx.RxLength);
        if (length <= 0 || rx.RxLength <= length || rx.RxBuffer[static_cast<std::size_t>(length - 1)] != 0x0D) {
            if (const AnswerView a = completeAnswer(rx); a.form != AnswerForm::None) route(a);
            return;
        }
        const Bytes rest(rx.RxBuffer.begin() + length, rx.RxBuffer.begin() + rx.RxLength);
        std::fill(rx.RxBuffer.begin() + length, rx.RxBuffer.end(), 0);
        rx.RxLength = length;
        if (const AnswerView a = completeAnswer(rx); a.form != AnswerForm::None) route(a);
        for (std::uint8_t b : rest) rx.append(b);
        rx.applyResetRule();
    }
}

// The order of the answer tests of each cash register. Short answers and
// other codes are left in the buffer for the watchdog.
void Dispatcher::route(const AnswerView& a) {
    if (a.form != AnswerForm::Long) return;
    ReceiptConversation& receipt = d_.receipt;
    switch (d_.settings.device().family) {
        case Family::A:
        case Family::B:
            if (a.code == kArticleWriteAB && !d_.articles.writing()) receipt.articleCheckAnswer(a);
            else if (a.code == kCloseAnswerAB) receipt.closeAnswerAB(a);
            else if (a.code == kLineAnswerAB && d_.commandFiles.CmdFileActive) d_.commandFiles.drawerAnswer(a);
            else if (a.code == kLineAnswerAB) receipt.lineAnswerAB(a);
            return;
        case Family::C2:
            if (a.code == kCommandAnswerC) receipt.lineAnswerC(a);
            return;
        case Family::C3:
            if (a.code != kCommandAnswerC || !d_.inWork.ReceiptActive) return;
            if (receipt.checkingArticles() && !receipt.HeaderFirst) receipt.articleCheckAnswer(a);
            else receipt.lineAnswerC(a);
            return;
        case Family::P: return;  // the printer's answers go to RECEIVED
    }
}

void Dispatcher::TimerKasaTimer() {
    d_.sender.disarm();
    if (d_.receipt.watched()) d_.receipt.silence();
    else if (d_.commandFiles.DrawerWaiting) d_.commandFiles.drawerSilence();
    else serviceSilence();
}

// A service frame is resent as it went out; after the resends it is given
// up: every conversation that waited on it lets go, and the operator is told.
void Dispatcher::serviceSilence() {
    Sender& s = d_.sender;
    if (!s.ServiceWaiting) return;
    if (s.ServiceRetries <= kResends) {
        ++s.ServiceRetries;
        s.clearBuffer();
        if (d_.settings.device().family == Family::C2) s.resendServiceFrameText();
        else s.resend(s.ServiceFrame);
        s.arm();
        return;
    }
    s.ServiceRetries = 0;
    s.ServiceFrameText.clear();
    d_.commandFiles.givenUp();
    d_.reports.givenUp();
    d_.articles.givenUp();
    d_.op.noticeKeepSet("Greska", "Doslo je do greske u komunikaciji!");
    // The printer's status request unanswered: the bridge stops.
    if (d_.settings.device().printer && s.ServiceFrame[7] == 0x0D) d_.main.Stop();
    s.ServiceFrame.fill(0);
}

}  // namespace kestora
