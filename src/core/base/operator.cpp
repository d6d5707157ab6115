#include "base/operator.h"

namespace kestora {

void Operator::notice(const std::string& title, const std::string& text, ButtonSet set) {
    Dialog.prepare(title, text, set);
    sync();
    Dialog.ShowModal();
}

void Operator::noticeKeepSet(const std::string& title, const std::string& text) {
    notice(title, text, Dialog.currentSet());
}

int Operator::choose(const std::string& title, const std::string& text) {
    Dialog.defaultChoiceCaptions();
    Dialog.ChoiceResult = kNone;  // a dialog closed from outside chooses nothing
    notice(title, text, ButtonSet::Choice);
    return Dialog.ChoiceResult;
}

}  // namespace kestora
