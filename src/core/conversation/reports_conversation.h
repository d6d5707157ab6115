#pragma once
// The printer's reports, ordered from the reports window or from a report
// command file: the report frame, the wait after its answer, the status
// requests until the printer is idle again, and the clearing of the
// article totals after the report by articles.
#include <functional>
#include <string>

#include "base/operator.h"
#include "commands/commands.h"
#include "conversation/printer_requests.h"
#include "link/answer.h"
#include "link/sender.h"

namespace kestora {

class ReportsConversation {
public:
    ReportsConversation(Sender& sender, Commands& commands, PrinterRequests& requests, Operator& op,
                        std::function<void(int)> pause)
        : sender_(sender), commands_(commands), requests_(requests), op_(op), pause_(std::move(pause)) {}

    // A report from the reports window is in progress.
    bool ReportPending = false;
    // The article totals are cleared at the next idle answer.
    bool ClearTotalsPending = false;

    void reset() { ReportPending = ClearTotalsPending = false; }
    // The report's frame was given up after its resends.
    void givenUp() { ReportPending = ClearTotalsPending = false; }
    // Another conversation took over the printer.
    void letGo() { ReportPending = false; }
    void forgetClearing() { ClearTotalsPending = false; }

    // Orders a report: fromWindow marks it pending for this conversation (a
    // command file's report is the command file's); clearTotals asks for
    // the clearing of the article totals once it is printed.
    void order(int kind, const std::string& from, const std::string& to, bool clearTotals, bool fromWindow);
    // The printer is idle after a report: the clearing first, when asked.
    // False when there was nothing to clear.
    bool clearTotalsIfAsked();
    // The printer carried out the window's report (or the clearing).
    void answer();
    // The printer refused the window's report.
    void error(const AnswerView& a);

private:
    Sender& sender_;
    Commands& commands_;
    PrinterRequests& requests_;
    Operator& op_;
    std::function<void(int)> pause_;
};

// "Doslo je do greske prilikom izvrsenja komande(N) " + the error word.
std::string commandErrorText(const AnswerView& a);

}  // namespace kestora
