/*
 * Carries a printer report from its order to its outcome: order raises the pending flags and sends
 * the report frame, and clearTotalsIfAsked is called once the printer is idle. After that, answer
 * waits and polls the status until the printer is idle again, while error drops both flags and
 * shows the refused command's echo and error word.
 */
#include "conversation/reports_conversation.h"

#include "conversation/error_words.h"
#include "conversation/printer_answer.h"

namespace kestora {

std::string commandErrorText(const AnswerView& a) {
    const PrinterAnswer p(a);
    return "Doslo je do greske prilikom izvrsenja komande(" + std::to_string(p.echo()) + ") " + p.errorText();
}

void ReportsConversation::order(int kind, const std::string& from, const std::string& to, bool clearTotals,
                                bool fromWindow) {
    if (clearTotals) ClearTotalsPending = true;
    if (fromWindow) ReportPending = true;
    commands_.Izvestaj(kind, from, to);
}

bool ReportsConversation::clearTotalsIfAsked() {
    if (!ClearTotalsPending) return false;
    // The flag drops before the clearing is sent, so the next idle answer finds nothing to clear
    // and the clearing goes out only once.
    ClearTotalsPending = false;
    commands_.IsprazniTotal();
    return true;
}

void ReportsConversation::answer() {
    sender_.clearBuffer();
    pause_(10000);
    requests_.GetStatus();
}

void ReportsConversation::error(const AnswerView& a) {
    ClearTotalsPending = ReportPending = false;
    op_.notice("Greska!", commandErrorText(a), ButtonSet::OkOnly);
    sender_.clearBuffer();
}

}  // namespace kestora
