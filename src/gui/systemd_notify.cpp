/*
 * Speaks systemd's notify protocol when NOTIFY_SOCKET is set. ready() sends READY together with
 * the first status line. A 2-second timer resends the status only when it has changed, and an
 * optional watchdog timer pings at half the interval systemd gives. Each message is its own
 * datagram on a socket opened and closed for that send.
 */
#include "systemd_notify.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "app/app.h"

namespace kestora::gui {

SystemdNotify::SystemdNotify(App& app, QObject* parent) : QObject(parent), app_(app) {
    if (const char* s = std::getenv("NOTIFY_SOCKET")) socket_ = s;
    // An empty NOTIFY_SOCKET counts as unset: no timers start, and ready and tick never send.
    if (socket_.empty()) return;
    connect(&status_, &QTimer::timeout, this, [this] { tick(); });
    status_.start(2000);
    // WATCHDOG_USEC is meant for this process only (WATCHDOG_PID, when set).
    const char* usec = std::getenv("WATCHDOG_USEC");
    const char* pid = std::getenv("WATCHDOG_PID");
    if (usec && (!pid || std::atol(pid) == ::getpid())) {
        // WATCHDOG_USEC is in microseconds. 30000000 gives 30000 ms, so the ping goes every 15000
        // ms. A value under 1000 µs gives 0 and no watchdog. For 1 ms, half would be 0, so max
        // keeps the interval at 1 ms.
        const long long ms = std::atoll(usec) / 1000;
        if (ms > 0) {
            connect(&watchdog_, &QTimer::timeout, this, [this] { send("WATCHDOG=1"); });
            watchdog_.start(static_cast<int>(std::max(1LL, ms / 2)));
        }
    }
}

void SystemdNotify::ready() {
    if (socket_.empty()) return;
    lastStatus_ = status(app_);
    send("READY=1\nSTATUS=" + lastStatus_);
}

void SystemdNotify::tick() {
    const std::string now = status(app_);
    if (now == lastStatus_) return;
    lastStatus_ = now;
    send("STATUS=" + now);
}

std::string SystemdNotify::status(const App& app) {
    const auto link = app.link.state();
    std::string s = "link " + app.link.target() + " " +
                    (link == DeviceLink::State::Open   ? "open"
                     : link == DeviceLink::State::Lost ? "lost (" + app.link.reason() + ")"
                                                       : "closed");
    s += app.Form1.Timer.enabled() ? ", intake on" : ", intake off";
    if (const auto q = app.loggedOperator.question()) s += ", question waiting: " + q->view.title;
    // Notify messages are newline-separated assignments, so a line break inside a question title
    // would start a new field.
    for (char& c : s)
        if (c == '\n' || c == '\r') c = ' ';
    return s;
}

bool SystemdNotify::send(const std::string& message) const {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // Paths that leave no room for a terminating zero in sun_path are refused.
    if (socket_.size() >= sizeof a.sun_path) return false;
    std::memcpy(a.sun_path, socket_.data(), socket_.size());
    if (a.sun_path[0] == '@') a.sun_path[0] = '\0';  // an abstract socket
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // The length covers exactly the path bytes. For an abstract name, any trailing zero would
    // become part of the name.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + socket_.size());
    // MSG_NOSIGNAL keeps a failed send from raising SIGPIPE. Success means the whole message went
    // out in one datagram.
    const bool ok = ::sendto(fd, message.data(), message.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&a), length) ==
                    static_cast<ssize_t>(message.size());
    ::close(fd);
    return ok;
}

}  // namespace kestora::gui
