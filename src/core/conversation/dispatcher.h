#pragma once
// The only target of received bytes and of the answer watchdog. Bytes are
// collected under the reset rule; each complete answer of a chunk is
// handed, in order, to the conversation waiting for it, by the model's
// order of answer tests: route for the cash registers, RECEIVED for the
// printer. A silence goes to the conversation whose frame is awaited, or,
// for a service frame, is resent and then given up.
#include "base/backoff.h"
#include "base/main_window.h"
#include "base/operator.h"
#include "base/settings.h"
#include "conversation/article_families.h"
#include "conversation/command_files.h"
#include "conversation/printer_conversation.h"
#include "conversation/receipt_conversation.h"
#include "conversation/reports_conversation.h"
#include "conversation/printer_answer.h"
#include "link/answer.h"
#include "link/sender.h"

namespace kestora {

class Dispatcher {
public:
    struct Deps {
        Sender& sender;
        const Settings& settings;
        Operator& op;
        MainWindow& main;
        ReceiptConversation& receipt;
        CommandFiles& commandFiles;
        PrinterConversation& printer;
        ArticleFamilies& articles;
        ReportsConversation& reports;
        const ReceiptInWork& inWork;
    };
    explicit Dispatcher(const Deps& d) : d_(d) {}

    // Bytes from the link: a serial chunk whole, or one TCP byte.
    void received(const Bytes& bytes);
    // The answer watchdog's tick.
    void TimerKasaTimer();
    // The device's link is open again: a frame that waited for it goes again
    // by its silence rule.
    void linkBack();
    // Activation: no frame waits for the link.
    void reset() {
        heldForLink_ = false;
        patience_.reset();
    }

private:
    bool waitedLonger();
    bool heldForLink_ = false;
    Backoff patience_{6000, 30000};
    void route(const AnswerView& a);
    // The printer's order of checks.
    void RECEIVED(const AnswerView& a);
    void printerStatus(const PrinterAnswer& a);
    void printerCommandDone(const PrinterAnswer& a);
    void printerCommandRefused(const PrinterAnswer& a, const AnswerView& view);
    void freeTextRecovery(int state);
    void serviceSilence();
    Deps d_;
};

}  // namespace kestora
