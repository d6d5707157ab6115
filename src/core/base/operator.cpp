/*
 * A thin layer over the shared OperatorDialog: each box resets the answer field, shows the dialog
 * modally, then returns what the button press wrote there.
 */
#include "base/operator.h"

namespace kestora {

void Operator::notice(const std::string& title, const std::string& text, ButtonSet set) {
    Dialog.prepare(title, text, set);
    // The view is synced first so it mirrors the core's state while the modal dialog blocks.
    sync();
    Dialog.ShowModal();
}

void Operator::noticeKeepSet(const std::string& title, const std::string& text) {
    notice(title, text, Dialog.currentSet());
}

int Operator::choose(const std::string& title, const std::string& text) {
    return choose(title, text, "Nastavi", "Zaustavi", "Ponovi");
}

int Operator::choose(const std::string& title, const std::string& text, const std::string& first,
                     const std::string& second, const std::string& third, int cautious) {
    Dialog.setChoiceCaptions(first, second, third);
    Dialog.ChoiceResult = kNone;  // a dialog closed from outside chooses nothing
    Dialog.Cautious = cautious;
    notice(title, text, ButtonSet::Choice);
    return Dialog.ChoiceResult;
}

bool Operator::confirm(const std::string& title, const std::string& text) {
    // Only Button1 sets YesResult to 1, so a dialog closed without a button reads as false.
    Dialog.YesResult = 0;
    notice(title, text, ButtonSet::Confirm);
    return Dialog.YesResult == 1;
}

}  // namespace kestora
