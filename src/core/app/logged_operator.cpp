/*
 * Wraps a real operator port so every dialog, question and file choice is written to the traffic
 * log, flushed before the real call blocks, with its answer logged afterwards. showDialog keeps a
 * stack of waiting dialogs; answer can give the innermost one a button from elsewhere, which
 * closes the real dialog, and showDialog then returns that button instead of the real answer.
 * question offers the innermost waiting dialog only until it has such an answer.
 */
#include "app/logged_operator.h"

namespace kestora {

namespace {

// A dialog's text on one line.
std::string oneLine(std::string s) {
    // Line breaks become spaces so each entry stays one log line.
    for (char& c : s)
        if (c == '\r' || c == '\n') c = ' ';
    return s;
}

}  // namespace

DialogAnswer LoggedOperator::showDialog(const DialogView& view) {
    std::string buttons;
    // For example buttons "Da" and "Ne" give "Da / Ne".
    for (const auto& b : view.buttons) buttons += (buttons.empty() ? "" : " / ") + b;
    log_.write("dialog \"" + view.title + "\": " + oneLine(view.text) + " [" + buttons + "]");
    log_.flush();
    // Ids start at 1 and grow with each dialog; remote 0 means no outside answer yet.
    waiting_.push_back({{++lastId_, view, std::chrono::steady_clock::now()}, 0});
    DialogAnswer a = real_.showDialog(view);
    // The outside answer replaces whatever the real dialog returned once answer closed it.
    if (waiting_.back().remote) a = waiting_.back().remote;
    waiting_.pop_back();
    // Answers outside 1..button count are logged as closed without a choice but still returned
    // unchanged.
    const bool named = a >= 1 && a <= static_cast<int>(view.buttons.size());
    log_.write("dialog \"" + view.title + "\" answered: " +
               (named ? view.buttons[static_cast<std::size_t>(a - 1)] : "closed without a choice"));
    return a;
}

std::optional<LoggedOperator::Question> LoggedOperator::question() const {
    // A dialog already answered from elsewhere is hidden, so it cannot be offered twice.
    if (waiting_.empty() || waiting_.back().remote) return std::nullopt;
    return waiting_.back().q;
}

LoggedOperator::Remote LoggedOperator::answer(int id, int button, const std::string& who) {
    // No waiting dialog, another id or an earlier answer all give NotPending, so only the first
    // answer is taken.
    if (waiting_.empty() || waiting_.back().q.id != id || waiting_.back().remote) return Remote::NotPending;
    Waiting& w = waiting_.back();
    if (button < 1 || button > static_cast<int>(w.q.view.buttons.size())) return Remote::BadButton;
    w.remote = button;
    log_.write("dialog \"" + w.q.view.title + "\" answered by " + who);
    real_.closeDialog();
    return Remote::Taken;
}

bool LoggedOperator::askYesNo(const std::string& caption, const std::string& text, const std::string& yes,
                              const std::string& no) {
    log_.write("question \"" + caption + "\": " + oneLine(text) + " [" + yes + " / " + no + "]");
    log_.flush();
    const bool answer = real_.askYesNo(caption, text, yes, no);
    log_.write("question \"" + caption + "\" answered: " + (answer ? yes : no));
    return answer;
}

std::string LoggedOperator::chooseFile(bool save, const std::string& caption, const std::string& proposed) {
    // Pending entries are flushed but no line is written before the choice; an empty result is
    // logged as cancelled.
    log_.flush();
    const std::string file = real_.chooseFile(save, caption, proposed);
    log_.write("file dialog \"" + caption + "\" answered: " + (file.empty() ? "cancelled" : file));
    return file;
}

}  // namespace kestora
