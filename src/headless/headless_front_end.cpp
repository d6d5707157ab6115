/*
 * A console front end that serves as both operator and view port for a Runtime. Lines from stdin,
 * or from feed, are queued, and non-numeric ones run as console commands inside deferrable
 * entries. A question prints numbered buttons and takes the first numeric line in range. A modal
 * window becomes a nested round that keeps running commands until closeWindow removes it. asking_
 * holds the command loop while a question waits, and closed input or quitting_ makes questions
 * take their cautious answer.
 */
#include "headless_front_end.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <iostream>

#include "base/text.h"

namespace kestora::headless {

HeadlessFrontEnd::HeadlessFrontEnd(const std::filesystem::path& workdir, gui::LinkPorts links) : workdir_(workdir) {
    runtime_ = std::make_unique<gui::Runtime>(*this, *this, workdir, links);
    ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    input_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(input_, &QSocketNotifier::activated, this, [this] {
        readInput();
        runCommands();
    });
}

void HeadlessFrontEnd::start() {
    runtime_->installSignalHandlers();
    // A signal during a closing that waits on a question sets signalled_, so the question prints
    // the button it took, and then the program quits.
    runtime_->onSecondSignal = [this] {
        signalled_ = true;
        quit();
    };
    // Deferred so activation runs from the event loop once it is running.
    QTimer::singleShot(0, this, [this] { app().entry([this] { app().Form1.FormActivate(); }); });
}

void HeadlessFrontEnd::feed(const std::string& line) {
    lines_.push_back(line);
    // Commands fed from outside run later from the event loop, not inside the caller.
    QTimer::singleShot(0, this, [this] { runCommands(); });
}

void HeadlessFrontEnd::readInput() {
    char buf[512];
    bool atEnd = false;
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n > 0) {
            partial_.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        // Only 0 means end of input. A -1 (nothing more for now, or an error) just stops this
        // read.
        atEnd = n == 0;
        break;  // end of input, or all read for now
    }
    const auto take = [this](std::string line) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines_.push_back(std::move(line));
    };
    for (std::size_t nl; (nl = partial_.find('\n')) != std::string::npos;) {
        take(partial_.substr(0, nl));
        partial_.erase(0, nl + 1);
    }
    // End of input is handled once. The notifier is disabled because it would keep firing at EOF,
    // and a last line without a newline still counts.
    if (atEnd && !inputClosed_) {
        inputClosed_ = true;
        input_->setEnabled(false);
        if (!partial_.empty()) take(std::move(partial_));
        partial_.clear();
    }
}

std::optional<std::string> HeadlessFrontEnd::take(bool numbers) {
    for (auto it = lines_.begin(); it != lines_.end(); ++it) {
        // Answers and commands are picked apart by whether the line parses as an integer. Example:
        // with "art" and "2" queued, take(true) returns "2" and leaves "art" for later.
        if (parseInt(*it).has_value() != numbers) continue;
        std::string line = std::move(*it);
        lines_.erase(it);
        return line;
    }
    return std::nullopt;
}

void HeadlessFrontEnd::waitForInput() {
    QEventLoop loop;
    const auto wake = connect(input_, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
    // Wakes on stdin or after at most 50 ms, so quitting and outside closes are noticed while
    // other events keep running.
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
    disconnect(wake);
}

// A command may open a window, inside which the following commands run
// (a nested round); the outer round goes on with whatever is left.
void HeadlessFrontEnd::runCommands() {
    // Stops while a question waits, so no command runs beneath it. ask and chooseFile reschedule
    // this loop afterwards.
    while (asking_ == 0 && !quitting_) {
        const auto next = take(false);
        if (!next) break;
        const std::string line = *next;
        if (trim(line).empty()) continue;
        // A command waits for a running pause like any event of the bridge.
        app().deferrableEntry([this, line] { std::cout << app().console.execute(line) << std::flush; });
    }
}

void HeadlessFrontEnd::showModal(WindowId id) {
    open_.push_back(id);
    // Commands already queued run inside the new window's round once the event loop turns.
    QTimer::singleShot(0, this, [this] { runCommands(); });
    while (!quitting_ && std::find(open_.begin(), open_.end(), id) != open_.end()) {
        waitForInput();
        runCommands();
    }
    // Also clears the entry when the loop ended by quitting. Erasing removes every entry for this
    // id.
    std::erase(open_, id);
}

void HeadlessFrontEnd::closeWindow(WindowId id) { std::erase(open_, id); }

int HeadlessFrontEnd::ask(const std::string& title, const std::string& text, const std::vector<std::string>& buttons,
                          int cautious, bool operatorDialog) {
    std::string out = "== " + title + " ==\n";
    std::string body;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A CR LF pair becomes one newline, and a lone CR becomes a newline too.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        body += text[i] == '\r' ? '\n' : text[i];
    }
    out += body + "\n";
    for (std::size_t i = 0; i < buttons.size(); ++i)
        out += (i ? "  [" : "[") + std::to_string(i + 1) + "] " + buttons[i];
    out += "\nIzbor:\n";
    std::cout << out << std::flush;

    if (operatorDialog) {
        ++dialogsWaiting_;
        // The flag is reset, so a closeDialog from before this dialog cannot end it.
        closedFromOutside_ = false;
    }
    ++asking_;
    int answer = -1;
    while (answer < 0) {
        readInput();
        while (answer < 0) {
            const auto line = take(true);
            if (!line) break;
            const auto n = parseInt(*line);
            // Numbers out of range, including 0, re-prompt and are consumed.
            if (n && *n >= 1 && *n <= static_cast<int>(buttons.size())) answer = *n;
            else std::cout << "Izbor:\n" << std::flush;
        }
        if (answer >= 0) break;
        if (operatorDialog && closedFromOutside_) {
            std::cout << "(zatvoreno)\n" << std::flush;
            answer = 0;
            break;
        }
        if (inputClosed_ || quitting_) {
            // cautious must lie between 1 and the number of buttons, since the signal message
            // indexes buttons with it.
            answer = cautious;
            if (signalled_) std::cout << "(izabrano: " << buttons[static_cast<std::size_t>(cautious - 1)] << ")\n" << std::flush;
            break;
        }
        waitForInput();
    }
    // The waiting count and the shared flag are undone for this dialog alone.
    if (operatorDialog) {
        --dialogsWaiting_;
        closedFromOutside_ = false;
    }
    --asking_;
    // Console lines typed while the dialog waited run once it is answered.
    if (!lines_.empty()) QTimer::singleShot(0, this, [this] { runCommands(); });
    return answer;
}

DialogAnswer HeadlessFrontEnd::showDialog(const DialogView& view) {
    // The most cautious button: "Otkaz", "Zaustavi" or the single "OK".
    const int cautious = view.cautious ? view.cautious : view.set == ButtonSet::OkOnly ? 1 : 2;
    return ask(view.title, view.text, view.buttons, cautious, true);
}

void HeadlessFrontEnd::closeDialog() {
    // Ignored when no operator dialog waits, so a later dialog cannot be closed early by it.
    if (dialogsWaiting_ > 0) closedFromOutside_ = true;
}

void HeadlessFrontEnd::showInstructions(const std::string& caption, const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
    ask(caption, text, {app().uputstvo.Button1.caption}, 1);
}

bool HeadlessFrontEnd::askYesNo(const std::string& caption, const std::string& text, const std::string& yes,
                                const std::string& no) {
    // No is the cautious answer, so closed input answers false.
    return ask(caption, text, {yes, no}, 2) == 1;
}

void HeadlessFrontEnd::showError(const std::string& text) { ask("Kestora", text, {"OK"}, 1); }

// The next line is the path (relative to the working folder, or absolute);
// an empty line or closed input cancels.
std::string HeadlessFrontEnd::chooseFile(bool, const std::string& caption, const std::string& proposed) {
    // The first queued line of any kind, numeric or not, becomes the path.
    std::cout << "== " << caption << " ==\n" << proposed << "\nDatoteka:\n" << std::flush;
    ++asking_;
    std::optional<std::string> line;
    for (;;) {
        readInput();
        if (!lines_.empty()) {
            line = std::move(lines_.front());
            lines_.pop_front();
            break;
        }
        if (inputClosed_ || quitting_) break;
        waitForInput();
    }
    --asking_;
    if (!lines_.empty()) QTimer::singleShot(0, this, [this] { runCommands(); });
    if (!line || trim(*line).empty()) return "";
    // Example: "a.txt" becomes workdir_/a.txt, and "/tmp/a.txt" stays as it is.
    const std::filesystem::path p = trim(*line);
    return (p.is_absolute() ? p : workdir_ / p).string();
}

// The core calls this after changing state, so the real timers follow the core's timers.
void HeadlessFrontEnd::sync() { runtime_->syncTimers(); }

void HeadlessFrontEnd::quit() {
    // A dialog still waiting takes its cautious button and the program ends.
    quitting_ = true;
    QCoreApplication::quit();
}

}  // namespace kestora::headless
