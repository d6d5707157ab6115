#pragma once
// The only target of received bytes and of the answer watchdog. Bytes are
// collected under the reset rule; on the cash registers each complete
// answer of a chunk is handed, in order, to the conversation waiting for
// it, by the model's order of answer tests (route); the printer's bytes go
// to its RECEIVED. A silence goes to the conversation whose frame is
// awaited, or, for a service frame, is resent and then given up.
#include "base/main_window.h"
#include "base/operator.h"
#include "base/settings.h"
#include "conversation/article_memory.h"
#include "conversation/command_files.h"
#include "conversation/printer_conversation.h"
#include "conversation/receipt_conversation.h"
#include "conversation/reports_conversation.h"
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
        ArticleMemory& articles;
        ReportsConversation& reports;
        const ReceiptInWork& inWork;
    };
    explicit Dispatcher(const Deps& d) : d_(d) {}

    // Bytes from the link: a serial chunk whole, or one TCP byte.
    void received(const Bytes& bytes);
    // The answer watchdog's tick.
    void TimerKasaTimer();
    // The TCP reader waits for its next byte.
    void readerWaiting() { d_.sender.ServiceWaiting = 0; }

    // The cash registers' receive event: every complete answer in the
    // buffer, in order.
    void ComPortRxChar();

private:
    void route(const AnswerView& a);
    void serviceSilence();
    Deps d_;
};

}  // namespace kestora
