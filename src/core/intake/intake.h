#pragma once
// The folder watcher: one file per tick, command folder first; a command
// file is handed to its conversation, a receipt file is read and checked.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "articles/article_table.h"
#include "base/core_timer.h"
#include "base/operator.h"
#include "base/settings.h"
#include "intake/command_file.h"
#include "intake/file_moves.h"
#include "intake/folder_scan.h"
#include "intake/receipt_in_work.h"
#include "intake/receipt_record.h"

namespace kestora {

class Intake {
public:
    Intake(const Settings& settings, Operator& op, std::function<void(int)> pause, FileMoves& moves,
           const ArticleTable& articles, ReceiptInWork& receipt, CoreTimer& timer, const ReceiptRecord& record)
        : settings_(settings), op_(op), pause_(std::move(pause)), moves_(moves), articles_(articles), receipt_(receipt),
          Timer(timer), record_(record) {}

    // The name of the last file taken from the command folder.
    std::string CmdFileName;

    // A checked receipt goes to submission.
    std::function<void()> onReceiptChecked;
    // A known command file the model takes: its conversation starts.
    std::function<void(Cmd)> onCommandFile;
    TrafficLog* log = nullptr;

    // The tick of Timer.
    void TimerTimer();
    // The first file of the folder in name order that is a regular, visible
    // file ready to be taken (and, with bonOnly, named *.bon in any letter
    // case); see FolderScan.
    bool UzmiBon(const std::string& folder, bool bonOnly, std::string& name);
    // What intake knows of a folder; the front end's watcher reports to it.
    FolderScan& scan(const std::string& folder, bool bonOnly);
    // Reads and checks the receipt named by BonFileName.
    void Obrada();
    // A file that could not be read is passed over, and the others taken,
    // until its size, time or permissions change; intake goes on.
    void passOver(const std::string& folder, const std::string& name);

private:
    void commandFile(const std::string& name);
    // A receipt the bridge was sending when it was killed: the operator
    // decides, never a blind second print.
    void interrupted(const InterruptedReceipt& r);

    bool ticking_ = false;
    // Per folder path: its candidates and when each may be taken.
    std::map<std::string, FolderScan, std::less<>> folders_;
    const Settings& settings_;
    Operator& op_;
    std::function<void(int)> pause_;
    FileMoves& moves_;
    const ArticleTable& articles_;
    ReceiptInWork& receipt_;
    CoreTimer& Timer;
    const ReceiptRecord& record_;
};

}  // namespace kestora
