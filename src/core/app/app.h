#pragma once
// The whole bridge, wired: the six windows created once, in order, the
// ports, the configuration file, the device link, the sender and the
// dispatcher, and each conversation with the narrow collaborators it talks
// to. Nothing below includes this file. One instance per program.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/console.h"
#include "app/konfig_form.h"
#include "app/logged_operator.h"
#include "app/main_form.h"
#include "app/uputstvo.h"
#include "articles/art_form.h"
#include "articles/article_file.h"
#include "articles/article_table.h"
#include "base/config.h"
#include "base/operator.h"
#include "base/operator_dialog.h"
#include "base/ports.h"
#include "base/settings.h"
#include "base/traffic_log.h"
#include "commands/commands.h"
#include "conversation/article_families.h"
#include "conversation/command_files.h"
#include "conversation/dispatcher.h"
#include "conversation/printer_conversation.h"
#include "conversation/receipt_conversation.h"
#include "conversation/reports_conversation.h"
#include "intake/file_moves.h"
#include "intake/intake.h"
#include "intake/receipt_in_work.h"
#include "link/device_link.h"
#include "link/sender.h"
#include "reports/izvestaji_form.h"

namespace kestora {

class App {
public:
    App(const Ports& ports, const std::filesystem::path& workdir);
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // kestora.log, and the operator's questions and answers written to it.
    TrafficLog traffic;
    // Counted for monitoring.
    Metrics metrics;
    LoggedOperator loggedOperator;
    Ports ports;
    std::filesystem::path workdir;
    ConfigFile configFile;
    DeviceLink link;
    std::string helpFile = kHelpFile;

    // The six windows, in creation order.
    MainForm Form1;
    OperatorDialog Dialog;
    ArtForm frmArt;
    KonfigForm FrmKonf;
    IzvestajiForm frmIzvestaji;
    Uputstvo uputstvo;

    // The collaborators the conversations talk to.
    Settings settings;
    Operator op;
    Sender sender;
    ReceiptInWork receipt;
    ArticleTable setArtikli;
    ArticleFile artikli;
    // Files done with whose move out of the input folders waits, on disk.
    PendingMoves pendingMoves;
    FileMoves moves;
    Commands commands;
    PrinterRequests printerRequests;
    // The receipt being sent, on disk, for a start after a crash.
    ReceiptRecord receiptRecord;
    Intake intake;

    // The conversations and the dispatcher that enters them.
    ReceiptConversation conversation;
    ReportsConversation reports;
    CommandFiles commandFiles;
    PrinterConversation printer;
    // The article memory: one object per family over one state;
    // articleMemory.current() is the configured model's.
    ArticleFamilies articleMemory;
    Dispatcher dispatcher;

    // The windows' controls from standard input (headless).
    Console console{*this};

    // Activation: every conversation's state back to its start.
    void resetConversations();
    // A receipt frame goes out: the record on disk follows.
    void recordReceiptFrame();
    void wireLinkRecovery();

    // Shows the operator dialog with a title, a text and a button set.
    void notice(const std::string& title, const std::string& text, ButtonSet set) { op.notice(title, text, set); }
    // Shows it with the button set its previous user chose.
    void noticeKeepSet(const std::string& title, const std::string& text) { op.noticeKeepSet(title, text); }
    void showInstructions();

    // Every entry point from the front end (click, timer tick, received
    // bytes) runs through here: a platform error ends the handler with a
    // message instead of ending the program, and the view is brought up to
    // date afterwards.
    void entry(const std::function<void()>& handler);
    // Timer ticks and received bytes: held back while a pause is running and
    // handled when it ends, so nothing else of a conversation runs meanwhile.
    void deferrableEntry(const std::function<void()>& handler);
    // A fixed pause of the conversation.
    void pause(int ms);
    void pauseUs(std::int64_t us);
    bool pausing() const { return pauseDepth_ > 0; }

    void sync() { if (ports.view) ports.view->sync(); }

    // The short date format of periodic reports: DatumFormat when the
    // configuration gives one, otherwise the locale's (set by the front end).
    std::string localeDateFormat = "dd.MM.yyyy";
    std::string shortDateFormat() const {
        const std::string configured = configFile.dateFormat();
        return configured.empty() ? localeDateFormat : configured;
    }

private:
    int pauseDepth_ = 0;
    std::vector<std::function<void()>> deferred_;
};

}  // namespace kestora
