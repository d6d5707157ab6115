/*
 * Holds the dialog's controls and mode flags. prepare and setChoiceCaptions fill them, and
 * ShowModal turns the flags into a DialogView for the port. The returned answer is mapped back
 * onto a control, and press writes YesResult or ChoiceResult for the caller to read.
 */
#include "base/operator_dialog.h"

namespace kestora {

void OperatorDialog::prepare(const std::string& title, const std::string& text, ButtonSet set) {
    Naslov.caption = title;
    tekst.text = text;
    // Both flags clear means the Confirm set.
    ChoiceMode = set == ButtonSet::Choice ? 1 : 0;
    OkOnlyMode = set == ButtonSet::OkOnly ? 1 : 0;
}

void OperatorDialog::defaultChoiceCaptions() { setChoiceCaptions("Nastavi", "Zaustavi", "Ponovi"); }

void OperatorDialog::setChoiceCaptions(const std::string& first, const std::string& second, const std::string& third) {
    BtnErrOk.caption = first;
    BtnErrStop.caption = second;
    BtnRepeat.caption = third;
}

ButtonSet OperatorDialog::currentSet() const {
    if (OkOnlyMode == 1) return ButtonSet::OkOnly;
    if (ChoiceMode == 1) return ButtonSet::Choice;
    return ButtonSet::Confirm;
}

void OperatorDialog::ShowModal() {
    YesResult = 0;
    const ButtonSet set = currentSet();
    Button1.visible = Button2.visible = set == ButtonSet::Confirm;
    BtnErrOk.visible = BtnErrStop.visible = BtnRepeat.visible = set == ButtonSet::Choice;
    BtnOK.visible = set == ButtonSet::OkOnly;

    // The cautious choice is copied into the view and cleared, so it applies to this one showing
    // only.
    DialogView view{Naslov.caption, tekst.text, set, {}, Cautious};
    Cautious = 0;
    // Slot i holds the control for answer i + 1, and nullptr marks a button the set lacks; for
    // example, OkOnly leaves slots 2 and 3 empty.
    std::array<const Control*, 3> buttons{};
    switch (set) {
        case ButtonSet::Confirm: buttons = {&Button1, &Button2, nullptr}; break;
        case ButtonSet::Choice: buttons = {&BtnErrOk, &BtnErrStop, &BtnRepeat}; break;
        case ButtonSet::OkOnly: buttons = {&BtnOK, nullptr, nullptr}; break;
    }
    for (const Control* b : buttons)
        if (b) view.buttons.push_back(b->caption);

    window.showing = true;
    const DialogAnswer answer = port_.showDialog(view);
    window.showing = false;
    // An answer of 0, or one naming an empty slot, presses nothing and leaves the result fields as
    // the caller set them.
    if (answer >= 1 && answer <= 3 && buttons[static_cast<std::size_t>(answer - 1)])
        press(*buttons[static_cast<std::size_t>(answer - 1)]);
}

void OperatorDialog::press(const Control& b) {
    if (&b == &Button1) YesResult = 1;
    else if (&b == &Button2) YesResult = 0;
    else if (&b == &BtnErrOk) ChoiceResult = 1;
    else if (&b == &BtnErrStop) ChoiceResult = 2;
    else if (&b == &BtnRepeat) ChoiceResult = 3;
}

// The port is asked to close only between showDialog's call and its return.
void OperatorDialog::closeFromOutside() {
    if (window.showing) port_.closeDialog();
}

}  // namespace kestora
