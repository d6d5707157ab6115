/*
 * Builds the whole bridge from its ports and working folder, then wires the callbacks that carry
 * data between the members: bytes from the device link go to the dispatcher, receipt frames the
 * sender puts out update the receipt record, intake's ticks and checked receipts start the receipt
 * or printer conversation, and the link's loss and return reach the operator and the traffic log.
 * Every front-end event runs through entry, which turns a thrown std::exception into an error
 * message, brings the view up to date and then runs the handlers deferrableEntry held back. Pauses
 * count their nesting, so held-back handlers wait until the outermost pause ends.
 */
#include "app/app.h"

#include "conversation/article_lines.h"

namespace kestora {

namespace fs = std::filesystem;

namespace {
// The ports are taken by value, so the caller's set is untouched; only the operator port is
// swapped, for the logged one, so every question and answer also reaches the traffic log.
Ports withOperator(Ports p, OperatorPort* op) {
    p.op = op;
    return p;
}
}  // namespace

// Members are constructed in their declaration order in app.h; the lambdas below capture this and
// reach members such as sender or ports only when they are called.
App::App(const Ports& p, const fs::path& dir)
    : traffic(*p.clock),
      loggedOperator(*p.op, traffic),
      ports(withOperator(p, &loggedOperator)),
      workdir(dir),
      configFile(dir / kConfigFileName),
      link(*p.serial, *p.tcp, configFile),
      Form1(*this),
      Dialog(loggedOperator),
      frmArt(settings, ports.view, artikli, setArtikli, op),
      FrmKonf(*this),
      frmIzvestaji(op),
      settings{Form1.Model,        Form1.IbfmText,         Form1.NameLength,
               FrmKonf.rbCOM,      FrmKonf.rbIP,           FrmKonf.cbZaokruzi,
               FrmKonf.EdtTraceBon, FrmKonf.EdtTraceToCam, FrmKonf.EdtTraceFromCam,
               FrmKonf.EdtTraceArh, FrmKonf.EdtDuzina, [this] { return shortDateFormat(); }},
      op(Dialog, loggedOperator, [this] { sync(); }),
      sender(link, settings, [this](int ms) { pause(ms); }, [this] { return ports.clock->steadyUs(); },
             [this](std::int64_t us) { pauseUs(us); }),
      artikli(setArtikli, dir / "artikli.dat"),
      pendingMoves(dir / kPendingMovesFileName),
      moves(settings, *p.clock, op, pendingMoves, [this] { return sender.sequence(); }),
      commands(sender, settings, op, *p.clock, *p.systemClock),
      printerRequests(commands, receipt),
      receiptRecord(dir / kReceiptRecordFileName),
      intake(settings, op, [this](int ms) { pause(ms); }, moves, setArtikli, receipt, Form1.Timer, receiptRecord),
      conversation({sender, commands, settings, op, moves, artikli, receipt, Form1, [this](int ms) { pause(ms); }}),
      reports(sender, commands, printerRequests, op, [this](int ms) { pause(ms); }),
      commandFiles({sender, commands, settings, op, moves, Form1, printerRequests, intake.CmdFileName,
                    reports, [this](int ms) { pause(ms); }}),
      printer({sender, commands, settings, op, artikli, receipt, Form1, moves, commandFiles, printerRequests,
               [this](int ms) { pause(ms); }}),
      articleMemory({frmArt, op, sender, commands, settings, artikli, *p.random, printer.OperatorLoggedIn, commandFiles,
                     Form1.Labela}),
      dispatcher({sender, settings, op, Form1, conversation, commandFiles, printer, articleMemory, reports, receipt}) {
    // Each chunk the link delivers goes to the dispatcher as it arrived.
    link.onBytes = [this](const Bytes& bytes) { dispatcher.received(bytes); };
    // A receipt frame being built updates the record; once it has gone out the record is forced.
    sender.onReceiptFrame = [this] { recordReceiptFrame(); };
    sender.onReceiptFrameSent = [this] { receiptRecord.force(); };
    sender.log = &traffic;
    sender.metrics = &metrics;
    moves.metrics = &metrics;
    moves.log = &traffic;
    intake.log = &traffic;
    // A command file that cannot be read is passed over by intake in the configured command
    // folder.
    commandFiles.onUnreadable = [this](const std::string& name) { intake.passOver(settings.commandFolder(), name); };
    moves.onReceiptSettled = [this](const std::string& name) { receiptRecord.left(name); };
    Form1.Timer.onTimer = [this] { intake.TimerTimer(); };
    // A watchdog expiry is counted, then handled as the dispatcher's own timer tick.
    sender.watchdog().onTimer = [this] {
        ++metrics.watchdogBreaks;
        dispatcher.TimerKasaTimer();
    };
    wireLinkRecovery();
    // The configured device picks the path: a printer gets the printer conversation, any other
    // model the receipt conversation.
    intake.onReceiptChecked = [this] {
        metrics.receiptTaken();
        if (settings.device().printer) printer.submit();
        else conversation.submit();
    };
    intake.onCommandFile = [this](Cmd cmd) { commandFiles.start(cmd); };
    // A pointer into the article memory's state, so commands sees the step as it changes.
    commands.articleStep = &articleMemory.state.Step;
    commands.onArticleDataError = [this] { frmArt.enableActionButtons(); };
    frmArt.operations = &articleMemory;
    // "IK.sys" presses the articles window's "Isprazni kasu".
    commandFiles.startEmptying = [this] {
        frmArt.ArtAbort = false;  // no window to have closed: a close long ago must not stop it
        articleMemory.current().empty();
    };
    frmIzvestaji.onActivate = [this] {
        // Opening the reports window logs the operator in first, unless the printer conversation
        // already has.
        if (!printer.OperatorLoggedIn) commands.PrijavaOperatera();
    };
    frmIzvestaji.onReport = [this](int kind, const std::string& from, const std::string& to, bool clearTotals) {
        reports.order(kind, from, to, clearTotals, true);
    };
}

// A lost link is said once, each attempt to open it again goes to the
// traffic log, and when it is back a frame that waited for it goes again
// and an activation it had stopped goes on.
void App::wireLinkRecovery() {
    link.onLost = [this](const std::string& reason) {
        ++metrics.linkLost;
        op.notifyOnly("link to " + link.target() + " lost: " + reason + "; it is tried again by itself");
    };
    link.onRetryFailed = [this](const std::string& reason) {
        traffic.write("link to " + link.target() + " still down: " + reason);
    };
    link.onBack = [this] { op.notifyOnly("link to " + link.target() + " is back"); };
    // On each link timer tick a failed reopen ends the tick; only a successful one tells the main
    // form and then the dispatcher.
    link.TimerLink.onTimer = [this] {
        if (!link.reopen()) return;
        Form1.linkBack();
        dispatcher.linkBack();
    };
}

void App::recordReceiptFrame() {
    ReceiptInWork& r = receipt;
    // Nothing is recorded without a receipt file name, or when the receipt is neither being sent
    // nor active.
    if (r.BonFileName.empty() || (!r.ReceiptSending && !r.ReceiptActive)) return;
    int lines = 0;
    while (lines < static_cast<int>(r.ReceiptLines.size()) && r.line(lines).lineType != 0) ++lines;
    const bool closing = r.line().lineType == kEndLine || conversation.CloseSent;
    // Only the low byte of the sequence is kept: 0x1234 is stored as 0x34.
    receiptRecord.sent(fs::path(settings.receiptFolder()) / r.BonFileName,
                       {r.BonFileName, 0, 0, r.Step, lines, closing, sender.sequence() & 0xFF});
}

void App::resetConversations() {
    sender.forgetService();
    articleMemory.current().reset();
    commandFiles.reset();
    reports.reset();
    printer.reset();
    // With the file name cleared, recordReceiptFrame records nothing until a new receipt starts.
    receipt.BonFileName.clear();
    receipt.ReceiptActive = receipt.ReceiptSending = false;
    receipt.Step = 0;
    conversation.reset();
    dispatcher.reset();
    frmArt.ArtAbort = false;
}

void App::showInstructions() {
    // The window is marked showing and the view synced before the operator port shows the text, so
    // the front end sees it open meanwhile.
    uputstvo.window.showing = true;
    sync();
    ports.op->showInstructions(uputstvo.window.caption, Uputstvo::lines());
    uputstvo.window.showing = false;
}

// The view is synced before the error message, so the message stands over the state the handler
// left.
void App::entry(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        sync();
        ports.op->showError(e.what());
    }
    sync();
    // What arrived during a pause of this handler runs now, in order.
    while (!pausing() && !deferred_.empty()) {
        auto next = std::move(deferred_.front());
        deferred_.erase(deferred_.begin());
        entry(next);
    }
    // The event's lines in one write.
    traffic.flush();
}

void App::deferrableEntry(const std::function<void()>& handler) {
    if (pausing()) {
        deferred_.push_back(handler);
        return;
    }
    // Outside a pause the handler runs at once.
    entry(handler);
}

// 250 ms becomes 250000 µs.
void App::pause(int ms) { pauseUs(std::int64_t{ms} * 1000); }

void App::pauseUs(std::int64_t us) {
    sync();
    ++pauseDepth_;
    // The guard lowers the depth even when the clock's pause throws, so pausing() cannot stay
    // true.
    struct Leave { int& depth; ~Leave() { --depth; } } leave{pauseDepth_};
    // Whole milliseconds use the clock's millisecond pause: 3000 µs becomes pause(3), while 1500
    // µs stays a microsecond pause.
    if (us % 1000 == 0) ports.clock->pause(static_cast<int>(us / 1000));
    else ports.clock->pauseUs(us);
}

}  // namespace kestora
