#pragma once
// The front end's operator port with every question and its answer written
// to the traffic log.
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
        real_.showInstructions(caption, lines);
    }
    bool askYesNo(const std::string& caption, const std::string& text, const std::string& yes,
                  const std::string& no) override;
    void showError(const std::string& text) override {
        log_.write("error shown: " + text);
        real_.showError(text);
    }
    std::string chooseFile(bool save, const std::string& caption, const std::string& proposed) override;
    void notify(const std::string& text) override {
        log_.write(text);
        real_.notify(text);
    }
    bool canAnswer() const override { return real_.canAnswer(); }

private:
    OperatorPort& real_;
    TrafficLog& log_;
};

}  // namespace kestora
