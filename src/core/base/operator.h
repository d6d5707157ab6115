#pragma once
// What the conversations ask of the operator: the shared dialog with its
// three button sets, and the standard boxes. The view is brought up to date
// before anything is shown.
#include <functional>
#include <string>

#include "base/operator_dialog.h"
#include "base/ports.h"

namespace kestora {

// The buttons of the choice set, as the dialog's ChoiceResult numbers them.
enum Choice : int { kNone = 0, kNastavi = 1, kZaustavi = 2, kPonovi = 3 };

class Operator {
public:
    Operator(OperatorDialog& dialog, OperatorPort& port, std::function<void()> sync)
        : Dialog(dialog), port_(port), sync_(std::move(sync)) {}

    OperatorDialog& Dialog;

    // The operator dialog with a title, a text and a button set.
    void notice(const std::string& title, const std::string& text, ButtonSet set);
    // The same with the button set its previous user chose.
    void noticeKeepSet(const std::string& title, const std::string& text);
    // "Nastavi" / "Zaustavi" / "Ponovi"; kNone when closed from outside.
    int choose(const std::string& title, const std::string& text);
    // The choice set under other captions; cautious is the choice a front
    // end that cannot ask takes (0: the set's own).
    int choose(const std::string& title, const std::string& text, const std::string& first, const std::string& second,
               const std::string& third, int cautious = 0);
    // A standard message box with one button.
    void message(const std::string& title, const std::string& text, const std::string& button) {
        sync();
        port_.showDialog({title, text, ButtonSet::OkOnly, {button}});
    }
    // "U redu" / "Otkaz": true for "U redu".
    bool confirm(const std::string& title, const std::string& text);
    // An answer arrived: a dialog that is up closes without a choice.
    void closeDialog() { Dialog.closeFromOutside(); }
    bool askYesNo(const std::string& caption, const std::string& text, const std::string& yes, const std::string& no) {
        return port_.askYesNo(caption, text, yes, no);
    }
    void showError(const std::string& text) { port_.showError(text); }
    // Said to whoever looks after the bridge (standard error, traffic log).
    void notifyOnly(const std::string& text) { port_.notify(text); }
    // Someone can answer a dialog now.
    bool canAnswer() const { return port_.canAnswer(); }
    std::string chooseFile(bool save, const std::string& caption, const std::string& proposed) {
        sync();
        return port_.chooseFile(save, caption, proposed);
    }
    void sync() { if (sync_) sync_(); }

private:
    OperatorPort& port_;
    std::function<void()> sync_;
};

}  // namespace kestora
