#pragma once
// A command file's device command, from the moment the watcher took the
// file to its archive or error folder: the drawer, the display, free text
// and the reports. The drawer's answer on models 1 and 5 is built here; the
// printer's answers to the rest come with its conversation.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/core_timer.h"
#include "base/main_window.h"
#include "base/operator.h"
#include "base/settings.h"
#include "commands/commands.h"
#include "conversation/printer_requests.h"
#include "conversation/printer_requests.h"
#include "conversation/printer_answer.h"
#include "conversation/reports_conversation.h"
#include "intake/command_file.h"
#include "intake/file_moves.h"
#include "link/answer.h"
#include "link/sender.h"

namespace kestora {

struct freetext {
    std::int32_t lineNumber = 0;  // 1-based; 0 marks an empty entry
    std::string text;
    std::uint8_t printed = 0;
};

inline constexpr std::size_t kFreeTextLines = 256;

class CommandFiles {
public:
    struct Deps {
        Sender& sender;
        Commands& commands;
        const Settings& settings;
        Operator& op;
        FileMoves& moves;
        MainWindow& main;
        PrinterRequests& printerRequests;
        const std::string& CmdFileName;      // the file the watcher took
        ReportsConversation& reports;        // a report command file orders its report there
        std::function<void(int)> pause;
    };
    explicit CommandFiles(const Deps& d) : d_(d) {}

    bool CmdFileActive = false;
    // A command file that could not be read: intake passes over it.
    std::function<void(const std::string&)> onUnreadable;
    // Models 1 and 5: the drawer frame is out and its answer awaited under
    // the watchdog.
    bool DrawerWaiting = false;
    std::array<freetext, kFreeTextLines> FreeTextLines{};

    // The articles window's "Isprazni kasu", started by "IK.sys".
    std::function<void()> startEmptying;

    // The watcher took a command file that the model takes.
    void start(Cmd cmd);
    // Models 1 and 5: the drawer frame, watched for its answer.
    void openDrawer();
    // Models 1 and 5: the drawer's answer (0x1F while CmdFileActive).
    void drawerAnswer(const AnswerView& a);
    // Models 1 and 5: the watchdog found the drawer's answer missing.
    void drawerSilence();
    // A service command was given up after its resends: the file goes to
    // the error folder and the watcher goes on.
    void givenUp();
    // An emptying started by "IK.sys" ended: the file is archived, or with
    // a refusal goes to the error folder with it; the watcher goes on.
    void emptyingEnded(const std::string& refusal);
    // Activation: no command file runs.
    void reset() { CmdFileActive = false; }
    // The command file no longer waits for an answer.
    void letGo() { CmdFileActive = false; }
    // Given up: the file goes to the error folder and the watcher goes on.
    void toErrorFolder(const std::string& description);

    // The printer's answers while a command file runs: carried out, refused.
    void printerAnswer(const PrinterAnswer& a);
    void printerError(const AnswerView& a);
    // The printer reports a free text left open (30) or with lines (31):
    // it is finished as a command file.
    void freeTextRecovery(int state);
    // The printer is idle after the command: the watcher goes on.
    void finished();

private:
    void archive();
    void nextFreeTextLine();
    void reportCommand(int kind, int lo, int hi, bool clearTotals);
    void freeText();
    void badParameters(const std::string& message);
    // Nastavi / Zaustavi after a refusal or a silence: to the error folder.
    void failed(int choice);
    std::optional<std::vector<std::string>> readLines();
    Deps d_;
};

}  // namespace kestora
