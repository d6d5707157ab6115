/*
 * Builds the App from Qt and POSIX adapters and sends everything that happens outside the core
 * into it: adapter callbacks, real QTimers and SIGINT/SIGTERM all reach the core through
 * app_->entry or app_->deferrableEntry, so a running pause holds them back. Each core timer is
 * bound to one QTimer, and syncTimers must run after the core changes a timer, because the real
 * timers follow the core only then. Signals travel from the handler through a self-pipe to a
 * socket notifier, which does the real work inside the event loop.
 */
#include "runtime.h"

#include <fcntl.h>
#include <unistd.h>

#include <QLocale>
#include <csignal>

namespace kestora::gui {

namespace {
// Self-pipe: the handler writes to end 1 and the notifier reads end 0. Both ends stay -1 until
// installSignalHandlers succeeds.
int signalPipe[2] = {-1, -1};
// Runs in signal context, so it only writes one byte. Both ends are non-blocking, so on a full
// pipe the write fails and the byte is dropped, while the bytes already waiting still wake the
// notifier.
void signalled(int) {
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(signalPipe[1], &c, 1);
}
}  // namespace

Runtime::Runtime(OperatorPort& op, ViewPort& view, const std::filesystem::path& workdir, LinkPorts links) {
    Ports ports;
    ports.clock = &clock_;
    ports.random = &random_;
    // A port passed in LinkPorts replaces the owned adapter. The owned adapter still gets the
    // callbacks set below, but the core only talks to the replacement.
    ports.serial = links.serial ? links.serial : &serial_;
    ports.tcp = links.tcp ? links.tcp : &tcp_;
    ports.systemClock = &systemClock_;
    ports.op = &op;
    ports.view = &view;
    app_ = std::make_unique<App>(ports, workdir);
    app_->localeDateFormat = QLocale::system().dateFormat(QLocale::ShortFormat).toStdString();

    serial_.onChunk = [this](const Bytes& chunk) { receivedSerialChunk(chunk); };
    serial_.onError = [this](const std::string& why) {
        // why is copied into the deferred lambda because the deferred work may run after the
        // callback's argument is gone.
        app_->deferrableEntry([this, why] { app_->link.lost(why); });
    };
    tcp_.onByte = [this](std::uint8_t b) { receivedTcpByte(b); };
    tcp_.onLost = [this] { tcpLost(); };

    // The watcher's callback is intakeTick, so a folder event takes the same path as the periodic
    // tick.
    folderWatch_ = new FolderWatch(*app_, [this] { intakeTick(); }, this);
    for (CoreTimer* t : {&app_->Form1.Timer, &app_->sender.watchdog(), &app_->link.TimerLink}) {
        auto* qt = new QTimer(this);
        qt->setObjectName(QString::fromStdString(t->name()));
        // The answer watchdog and the folder tick end on time, not up to 5 % late.
        qt->setTimerType(Qt::PreciseTimer);
        // Only the intake timer goes through intakeTick, which follows the folders first. Every
        // other core timer fires directly, inside a deferrable entry.
        if (t == &app_->Form1.Timer) connect(qt, &QTimer::timeout, this, [this] { intakeTick(); });
        else connect(qt, &QTimer::timeout, this, [this, t] { app_->deferrableEntry([t] { t->fire(); }); });
        // The stored epoch is one past the core's (core epoch 7 gives 8), so the first syncTimers
        // sees a mismatch and treats every timer as restarted.
        timers_.push_back({t, qt, t->epoch() + 1, false});
    }
}

Runtime::~Runtime() {
    // The adapters outlive the bridge by a moment: what they report while
    // they close (a socket's disconnection) has nobody to go to.
    tcp_.onLost = nullptr;
    tcp_.onByte = nullptr;
    serial_.onError = nullptr;
    serial_.onChunk = nullptr;
    // Signal handling is undone only if it was installed. Both pipe ends are closed and reset to
    // -1, so a later Runtime can install it again from scratch.
    if (signalNotifier_) {
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        for (int& fd : signalPipe) {
            ::close(fd);
            fd = -1;
        }
    }
}

// Following the folders and firing the timer share one deferred entry, so a pause holds them back
// together and keeps them in this order.
void Runtime::intakeTick() {
    app_->deferrableEntry([this] {
        folderWatch_->follow();
        app_->Form1.Timer.fire();
    });
}

void Runtime::receivedSerialChunk(const Bytes& chunk) {
    app_->deferrableEntry([this, chunk] { app_->link.receivedSerialChunk(chunk); });
}

void Runtime::receivedTcpByte(std::uint8_t b) {
    // tcpChosen is read when the deferred work runs, not when the byte arrived.
    app_->deferrableEntry([this, b] { app_->link.receivedTcpByte(b, app_->FrmKonf.tcpChosen()); });
}

void Runtime::tcpLost() {
    app_->deferrableEntry([this] { app_->link.tcpLost(); });
}

void Runtime::syncTimers() {
    for (auto& b : timers_) {
        const bool intake = b.core == &app_->Form1.Timer;
        const bool enabled = b.core->enabled();
        // Intake's periodic tick rests while the watcher has nothing for it:
        // a folder event, intake switched on and the safety net tick instead.
        const bool ticking = enabled && !(intake && folderWatch_->quiet());
        // Example: the intake timer is enabled but the watcher is quiet, so ticking is false and
        // the QTimer stops. If it was also just switched on, one immediate intakeTick is still
        // queued below.
        const bool restarted = b.epoch != b.core->epoch();  // switched on or off, or a new interval
        // Nothing changed, so a running QTimer keeps its current countdown.
        if (!restarted && b.running == ticking) continue;
        b.epoch = b.core->epoch();
        b.running = ticking;
        // A restart (such as a new interval) restarts the countdown. A timer that only became
        // ticking again is started only if it is not already active.
        if (!ticking) b.timer->stop();
        else if (restarted || !b.timer->isActive()) b.timer->start(b.core->interval());
        // Intake switched on: a file already announced is taken at once.
        if (intake && restarted && enabled) QTimer::singleShot(0, this, [this] { intakeTick(); });
    }
}

void Runtime::installSignalHandlers() {
    // If the pipe cannot be made, no handler is installed and signalNotifier_ stays null, so the
    // destructor leaves the signals alone.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    signalNotifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(signalNotifier_, &QSocketNotifier::activated, this, [this] {
        char buf[16];
        // All pending bytes are drained, so several quick signals are handled as one activation.
        while (::read(signalPipe[0], buf, sizeof buf) > 0) {
        }
        // closing_ is true only while the synchronous FormClose below is still inside its entry. A
        // signal that arrives while that closing waits in a nested loop (a question) reaches here
        // re-entrantly.
        if (closing_) {
            if (onSecondSignal) onSecondSignal();
            return;
        }
        // When onSignal is set it replaces the direct close, and closing_ is not set on that path.
        if (onSignal) {
            onSignal();
            return;
        }
        closing_ = true;
        app_->entry([this] { app_->Form1.FormClose(); });
        closing_ = false;
    });
    struct sigaction sa {};
    sa.sa_handler = signalled;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART makes a system call interrupted by the signal resume instead of failing with
    // EINTR.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

}  // namespace kestora::gui
