#pragma once
// The bridge without windows: every dialog and message box is written to
// standard output and answered by a line on standard input.
#include <QObject>
#include <QSocketNotifier>
#include <deque>
#include <filesystem>
#include <memory>
#include <iostream>
#include <optional>
#include <string>

#include "base/journal_line.h"
#include "runtime.h"

namespace kestora::headless {

class HeadlessFrontEnd : public QObject, public OperatorPort, public ViewPort {
    Q_OBJECT
public:
    explicit HeadlessFrontEnd(const std::filesystem::path& workdir, gui::LinkPorts links = {});
    App& app() { return runtime_->app(); }
    gui::Runtime& runtime() { return *runtime_; }
    void start();
    // A console line as if typed on standard input.
    void feed(const std::string& line);

    DialogAnswer showDialog(const DialogView& view) override;
    void closeDialog() override;
    void showInstructions(const std::string& caption, const std::vector<std::string>& lines) override;
    bool askYesNo(const std::string& caption, const std::string& text, const std::string& yes,
                  const std::string& no) override;
    void showError(const std::string& text) override;
    void notify(const std::string& text) override { std::cerr << stderrLine(text) << std::endl; }
    // Nobody answers once standard input has ended (a service).
    bool canAnswer() const override { return !inputClosed_ && !quitting_; }
    std::string chooseFile(bool save, const std::string& caption, const std::string& proposed) override;

    void sync() override;
    // A window "shows" until it is closed (console "close", its buttons, or
    // the bridge); meanwhile the console drives it.
    void showModal(WindowId id) override;
    void closeWindow(WindowId id) override;
    bool hideToTray() override { return false; }
    void restoreFromTray() override {}
    void quit() override;

private:
    // Prints the box and waits for a button number; cautious is the button
    // taken when standard input is closed. Returns 0 when closed from outside.
    int ask(const std::string& title, const std::string& text, const std::vector<std::string>& buttons, int cautious,
            bool operatorDialog = false);
    void readInput();
    // Carries out the console lines that wait, unless a dialog waits.
    void runCommands();
    std::unique_ptr<gui::Runtime> runtime_;
    QSocketNotifier* input_ = nullptr;
    std::string partial_;
    // Input lines in arrival order: button numbers answer dialogs in order,
    // other lines are console commands (kept while a dialog waits), and a
    // file prompt takes the next line whatever it is.
    std::deque<std::string> lines_;
    std::optional<std::string> take(bool numbers);
    // Waits for input (or a close from outside) for a moment.
    void waitForInput();
    std::filesystem::path workdir_;
    std::vector<WindowId> open_;        // windows showing, innermost last
    int asking_ = 0;  // dialogs and message boxes waiting for an answer
    bool inputClosed_ = false;
    bool closedFromOutside_ = false;
    bool quitting_ = false;
    bool signalled_ = false;  // a second signal came while closing: said which answer was taken
    int dialogsWaiting_ = 0;  // operator-dialog prompts up; only they close from outside
};

}  // namespace kestora::headless
