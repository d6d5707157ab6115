#pragma once
// The printer's status request and its free-text frames, as the
// conversations send them: each puts the receipt's line index at 1 first.
#include "commands/commands.h"
#include "intake/receipt_in_work.h"

namespace kestora {

class PrinterRequests {
public:
    PrinterRequests(Commands& commands, ReceiptInWork& receipt) : commands_(commands), receipt_(receipt) {}
    void GetStatus() {
        receipt_.Step = 1;
        commands_.GetStatus();
    }
    void FreeTextBegin() {
        receipt_.Step = 1;
        commands_.FreeTextBegin();
    }
    void FreeTextPrint(const std::string& text) {
        receipt_.Step = 1;
        commands_.FreeTextPrint(text);
    }
    void FreeTextEnd() {
        receipt_.Step = 1;
        commands_.FreeTextEnd();
    }

private:
    Commands& commands_;
    ReceiptInWork& receipt_;
};

}  // namespace kestora
