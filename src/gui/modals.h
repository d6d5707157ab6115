#pragma once
// Every modal window and box of the program runs through here, so that the
// program can end whatever is open: each closes with its cautious answer,
// the innermost first and only once its own loop runs again, and one asked
// for while the program ends takes that answer without being shown.
#include <QDialog>
#include <QMessageBox>
#include <functional>

namespace kestora::gui {

class Modals {
public:
    // A step of the ending, handed to whoever runs it when the bridge can
    // take it (not in the middle of a pause).
    using Step = std::function<void()>;
    using Enter = std::function<void(const Step&)>;

    // Runs dialog modally and returns exec()'s result; cautious closes it
    // with the answer taken when the program ends.
    static int run(QDialog& dialog, std::function<void()> cautious);
    // A box with one OK button.
    static void message(QMessageBox::Icon icon, QWidget* parent, const QString& title, const QString& text);

    // The program ends: the open modal windows close, and then last runs.
    // A second call changes nothing.
    static void endAll(Enter enter, Step last);
    static bool ending();
    // The program that ended is gone (tests start several in one process).
    static void reset();

private:
    static void step();
    static void again();
    static void closeCautiously(QWidget* modal);
};

}  // namespace kestora::gui
