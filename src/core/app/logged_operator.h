#pragma once
// The front end's operator port with every question and its answer written
// to the traffic log, which is on disk before the dialog shows. The dialog that waits can also be answered from
// elsewhere (over HTTP): the first answer wins, wherever it comes from.
#include <chrono>
#include <optional>
#include <vector>

#include "base/ports.h"
#include "base/traffic_log.h"

namespace kestora {

class LoggedOperator : public OperatorPort {
public:
    LoggedOperator(OperatorPort& real, TrafficLog& log) : real_(real), log_(log) {}

    DialogAnswer showDialog(const DialogView& view) override;
    void closeDialog() override {
        log_.write("dialog closed from outside");
        real_.closeDialog();
    }
    void showInstructions(const std::string& caption, const std::vector<std::string>& lines) override {
        log_.write("instructions window \"" + caption + "\"");
        log_.flush();
        real_.showInstructions(caption, lines);
    }
    bool askYesNo(const std::string& caption, const std::string& text, const std::string& yes,
                  const std::string& no) override;
    void showError(const std::string& text) override {
        log_.write("error shown: " + text);
        log_.flush();
        real_.showError(text);
    }
    std::string chooseFile(bool save, const std::string& caption, const std::string& proposed) override;
    void notify(const std::string& text) override {
        log_.write(text);
        log_.flush();
        real_.notify(text);
    }
    bool canAnswer() const override { return real_.canAnswer(); }

    struct Question {
        int id = 0;
        DialogView view;
        std::chrono::steady_clock::time_point since;  // when it was asked
    };
    // The dialog waiting for an answer (the innermost), if any.
    std::optional<Question> question() const;
    enum class Remote { Taken, NotPending, BadButton };
    // Answers the waiting dialog with a button (1-based) as the operator
    // would; its window or prompt closes.
    Remote answer(int id, int button, const std::string& who);

private:
    struct Waiting {
        Question q;
        int remote = 0;  // the button given from elsewhere
    };
    std::vector<Waiting> waiting_;
    int lastId_ = 0;
    OperatorPort& real_;
    TrafficLog& log_;
};

}  // namespace kestora
