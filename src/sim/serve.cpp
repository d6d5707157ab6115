#include "serve.h"

#include "console_commands.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <iostream>
#include <sstream>
#include <vector>

namespace kestora::sim {
namespace {

volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

// The steady clock (CLOCK_MONOTONIC) in microseconds.
std::int64_t nowUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// A sleeping process is woken by its timer some tens of microseconds late
// (more on a busy machine), so the last stretch before an answer is due is
// spun instead: about this much CPU per answer buys answers on time.
constexpr std::int64_t kSpinUs = 200;

// How long to sleep: until kSpinUs before dueUs, a second at most (also when
// nothing is due).
timespec sleepBefore(std::int64_t dueUs) {
    const std::int64_t left = dueUs < 0 ? 1000000 : std::clamp<std::int64_t>(dueUs - kSpinUs - nowUs(), 0, 1000000);
    return {static_cast<time_t>(left / 1000000), static_cast<long>(left % 1000000) * 1000};
}

// The sleep, cut short for something due at dueUs (-1: nothing).
timespec earlier(timespec sleep, std::int64_t dueUs) {
    if (dueUs < 0) return sleep;
    const std::int64_t left = std::max<std::int64_t>(dueUs - nowUs(), 0);
    if (left >= static_cast<std::int64_t>(sleep.tv_sec) * 1000000 + sleep.tv_nsec / 1000) return sleep;
    return {static_cast<time_t>(left / 1000000), static_cast<long>(left % 1000000) * 1000};
}

bool writeAll(int fd, const Bytes& b) {
    std::size_t done = 0;
    while (done < b.size()) {
        const ssize_t n = ::write(fd, b.data() + done, b.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The master side of a fresh pseudo-terminal; the slave is kept open here
// too, so the master stays readable while the bridge closes and reopens it.
int openPty(std::string& slavePath, int& slaveFd) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) return -1;
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        const int e = errno;
        ::close(master);
        errno = e;
        return -1;
    }
    slavePath = ::ptsname(master);
    slaveFd = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY);
    if (slaveFd < 0) {
        const int e = errno;
        ::close(master);
        errno = e;
        return -1;
    }
    termios t{};
    ::tcgetattr(slaveFd, &t);
    ::cfmakeraw(&t);
    ::cfsetspeed(&t, B57600);
    ::tcsetattr(slaveFd, TCSANOW, &t);
    return master;
}

// A TCP socket bound to host:port (port 0: a free one, told in boundPort);
// listening only when asked, otherwise it keeps the port while connections
// to it are refused.
int bindTcp(const std::string& host, int port, bool listening, int& boundPort) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return -1;
    const int yes = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::inet_pton(AF_INET, host.c_str(), &a.sin_addr) != 1) {
        ::close(s);
        errno = EINVAL;
        return -1;
    }
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || (listening && ::listen(s, 1) != 0)) {
        const int e = errno;
        ::close(s);
        errno = e;
        return -1;
    }
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    boundPort = ntohs(a.sin_port);
    return s;
}

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string s; in >> s;) w.push_back(s);
    return w;
}

// A whole decimal number from 0 to max.
bool count(const std::string& s, long long max, long long& v) {
    if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos || s.size() > 12) return false;
    v = std::stoll(s);
    return v <= max;
}

constexpr long long kMaxUnplugMs = 3600000;
constexpr long long kMaxRefuseSeconds = 3600;

// The cable or the network between the device and the bridge: the
// pseudo-terminal (plugged in or not, its symlink) or the listening socket
// and the bridge's connection, as the console's link lines leave them.
class Link {
public:
    Link(Simulator& sim, const ServeOptions& o) : sim_(sim), o_(o) {}
    ~Link() {
        if (o_.pty) unplug();
        if (conn_ >= 0) ::close(conn_);
        if (listener_ >= 0) ::close(listener_);
    }
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // Opens the link as the start lines ask; `where` is what to tell the
    // bridge's configuration. Returns an empty text or what went wrong, with
    // the exit status for it (2: the options, 1: the system).
    std::string start(std::string& where, int& status) {
        status = 2;
        long long unpluggedMs = -1, refusedSeconds = -1;
        for (const std::string& line : o_.startLines) {
            const auto w = words(line);
            long long v = 0;
            if (o_.pty && w.size() == 2 && w[0] == "unplug" && count(w[1], kMaxUnplugMs, v)) {
                unpluggedMs = v;
            } else if (!o_.pty && w.size() == 2 && w[0] == "refuse-connect" && count(w[1], kMaxRefuseSeconds, v)) {
                refusedSeconds = v;
            } else {
                return "at start only " + std::string(o_.pty ? "--unplug MS" : "--refuse-connect SECONDS") +
                       " is taken, not --" + line;
            }
        }
        if (o_.pty) {
            std::error_code ec;
            if (!o_.linkPath.empty() && std::filesystem::exists(std::filesystem::symlink_status(o_.linkPath, ec)) &&
                !std::filesystem::is_symlink(std::filesystem::symlink_status(o_.linkPath, ec)))
                return o_.linkPath.string() + " exists and is not a symlink";
            if (unpluggedMs >= 0 && o_.linkPath.empty())
                return "--unplug at start needs --link (there is no device path until then)";
            status = 1;
            if (unpluggedMs >= 0) {
                std::filesystem::remove(o_.linkPath, ec);
                replugAtUs_ = nowUs() + unpluggedMs * 1000;
                say("   unplugged");
            } else {
                const std::string err = plug();
                if (!err.empty()) return err;
            }
            where = o_.linkPath.empty() ? slavePath_ : o_.linkPath.string();
            started_ = true;
            return "";
        }
        status = 1;
        listener_ = bindTcp(o_.host, o_.port, refusedSeconds < 0, port_);
        if (listener_ < 0)
            return "cannot listen on " + o_.host + ":" + std::to_string(o_.port) + ": " + std::strerror(errno);
        if (refusedSeconds >= 0) {
            listenAtUs_ = nowUs() + refusedSeconds * 1000000;
            say("   refusing connections for " + std::to_string(refusedSeconds) + " s");
        }
        where = o_.host + ":" + std::to_string(port_);
        return "";
    }

    // The pseudo-terminal's master or the bridge's connection; -1 when none.
    int fd() const { return o_.pty ? master_ : conn_; }
    // The socket to accept on; -1 while connections are refused (and on the
    // pseudo-terminal).
    int listener() const { return listenAtUs_ < 0 ? listener_ : -1; }

    void accepted(int c) {
        if (conn_ >= 0) ::close(conn_);
        const int yes = 1;
        ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        conn_ = c;
    }
    void closedByBridge() {
        ::close(conn_);
        conn_ = -1;
    }

    // When something is due on the link (plugging back in, listening again);
    // -1 when nothing is.
    std::int64_t dueUs() const { return o_.pty ? replugAtUs_ : listenAtUs_; }
    void tick(std::int64_t now) {
        if (replugAtUs_ >= 0 && now >= replugAtUs_) {
            const std::string err = plug();
            if (!err.empty()) {
                say("!! cannot plug in again: " + err + "; trying again in a second");
                replugAtUs_ = now + 1000000;
            }
        }
        if (listenAtUs_ >= 0 && now >= listenAtUs_) {
            int bound = 0;
            if (listener_ < 0) listener_ = bindTcp(o_.host, port_, false, bound);
            if (listener_ >= 0 && ::listen(listener_, 1) == 0) {
                listenAtUs_ = -1;
                say("   listening again on " + o_.host + ":" + std::to_string(port_));
            } else {
                say(std::string("!! cannot listen again: ") + std::strerror(errno) + "; trying again in a second");
                listenAtUs_ = now + 1000000;
            }
        }
    }

    // Carries out one link line (isLinkLine); an empty text or what is wrong.
    std::string command(const std::string& line) {
        const auto w = words(line);
        const std::string& c = w[0];
        const bool forPty = c == "unplug" || c == "replug";
        if (forPty != o_.pty)
            return c + ": the device is " + (o_.pty ? "on a pseudo-terminal (unplug, replug)" : "on TCP (drop, refuse-connect)");
        long long v = 0;
        if (c == "unplug") {
            if (w.size() > 2 || (w.size() == 2 && !count(w[1], kMaxUnplugMs, v)))
                return "unplug takes nothing or MS (0-" + std::to_string(kMaxUnplugMs) + ")";
            if (master_ < 0) return "unplug: not plugged in";
            unplug();
            say("   unplugged");
            replugAtUs_ = w.size() == 2 ? nowUs() + v * 1000 : -1;
            return "";
        }
        if (c == "replug") {
            if (w.size() != 1) return "replug takes nothing";
            if (master_ >= 0) return "replug: already plugged in";
            return plug();
        }
        if (c == "drop") {
            if (w.size() != 1) return "drop takes nothing";
            if (conn_ < 0) return "drop: no bridge connected";
            closedByBridge();
            say("   connection dropped");
            return "";
        }
        // refuse-connect
        if (w.size() != 2 || !count(w[1], kMaxRefuseSeconds, v))
            return "refuse-connect needs SECONDS (0-" + std::to_string(kMaxRefuseSeconds) + ")";
        if (listenAtUs_ < 0) {
            // In its place a socket bound to the port but not listening:
            // connections are refused and nobody else takes the port
            // meanwhile (if it cannot be had, listening again makes a new one).
            if (listener_ >= 0) ::close(listener_);
            int bound = 0;
            listener_ = bindTcp(o_.host, port_, false, bound);
        }
        listenAtUs_ = nowUs() + v * 1000000;
        say("   refusing connections for " + std::to_string(v) + " s");
        return "";
    }

private:
    // A fresh pseudo-terminal, the symlink pointed at it.
    std::string plug() {
        master_ = openPty(slavePath_, slaveFd_);
        if (master_ < 0) {
            const std::string err = std::string("no pseudo-terminal: ") + std::strerror(errno);
            unplug();
            return err;
        }
        if (!o_.linkPath.empty()) {
            // Made beside it and renamed over it, so the path never points
            // at nothing while it is replaced.
            std::filesystem::path fresh = o_.linkPath;
            fresh += ".kestora-sim-new";
            std::error_code ec;
            std::filesystem::remove(fresh, ec);
            std::filesystem::create_symlink(slavePath_, fresh, ec);
            if (!ec) std::filesystem::rename(fresh, o_.linkPath, ec);
            if (ec) {
                std::filesystem::remove(fresh, ec);
                unplug();
                return "cannot link " + o_.linkPath.string() + ": " + ec.message();
            }
            linked_ = true;
        }
        replugAtUs_ = -1;
        if (started_) say("   plugged in at " + slavePath_);
        started_ = true;
        return "";
    }
    // Closes both ends: a bridge holding the slave is hung up, the slave's
    // path goes, and so does the symlink.
    void unplug() {
        if (slaveFd_ >= 0) ::close(slaveFd_);
        if (master_ >= 0) ::close(master_);
        slaveFd_ = master_ = -1;
        slavePath_.clear();
        std::error_code ec;
        if (linked_) std::filesystem::remove(o_.linkPath, ec);
        linked_ = false;
    }
    void say(const std::string& s) const {
        if (sim_.log) sim_.log(s);
    }

    Simulator& sim_;
    const ServeOptions& o_;
    // pseudo-terminal
    int master_ = -1, slaveFd_ = -1;
    std::string slavePath_;
    std::int64_t replugAtUs_ = -1;
    bool started_ = false;  // past the first plugging in, which is told on standard output
    bool linked_ = false;   // the symlink at linkPath is ours and points at the slave
    // TCP
    int listener_ = -1, conn_ = -1, port_ = 0;
    std::int64_t listenAtUs_ = -1;  // connections are refused until then
};

}  // namespace

int serve(Simulator& sim, const ServeOptions& o) {
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGPIPE, SIG_IGN);
    // Timers without the default 50 µs of slack.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);

    // Log lines are collected while the link is served and written after the
    // answers went out, so a slow reader of the log never holds an answer up.
    std::string logged;
    sim.log = [&logged, &o](const std::string& s) {
        if (o.logTimes) logged += std::to_string(nowUs()) + " ";
        logged += s;
        logged += '\n';
    };
    const auto flushLog = [&logged] {
        if (logged.empty()) return;
        std::cerr << logged << std::flush;
        logged.clear();
    };

    Link link(sim, o);
    {
        std::string where;
        int status = 0;
        const std::string err = link.start(where, status);
        if (!err.empty()) {
            std::cerr << "kestora-sim: " << err << "\n";
            return status;
        }
        std::cout << where << std::endl;
    }

    bool stdinOpen = true;
    std::string pending;
    while (!g_stop) {
        std::vector<pollfd> fds;
        if (link.fd() >= 0) fds.push_back({link.fd(), POLLIN, 0});
        if (link.listener() >= 0) fds.push_back({link.listener(), POLLIN, 0});
        if (stdinOpen) fds.push_back({0, POLLIN, 0});
        const std::int64_t due = sim.nextDueUs();
        const timespec sleep = earlier(sleepBefore(due), link.dueUs());
        int ready = ::ppoll(fds.data(), fds.size(), &sleep, nullptr);
        if (ready < 0 && errno != EINTR) break;
        // Spun up to the due time, still taking whatever comes in meanwhile.
        const timespec zero{0, 0};
        for (std::int64_t left; ready == 0 && due >= 0 && (left = due - nowUs()) > 0 && left <= kSpinUs && !g_stop;) {
            ::sched_yield();
            ready = ::ppoll(fds.data(), fds.size(), &zero, nullptr);
        }
        for (const pollfd& p : fds) {
            if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
            if (p.fd == link.listener()) {
                const int c = ::accept4(p.fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (c < 0) continue;
                link.accepted(c);
                std::cerr << "   bridge connected\n";
            } else if (p.fd == link.fd()) {
                std::uint8_t buf[512];
                const ssize_t n = ::read(p.fd, buf, sizeof buf);
                if (n > 0) {
                    sim.receiveUs(Bytes(buf, buf + n), nowUs());
                } else if (!o.pty && n == 0) {
                    link.closedByBridge();
                    std::cerr << "   bridge disconnected\n";
                }
            } else if (p.fd == 0) {
                char buf[256];
                const ssize_t n = ::read(0, buf, sizeof buf);
                if (n <= 0) {
                    stdinOpen = false;
                    continue;
                }
                pending.append(buf, static_cast<std::size_t>(n));
                for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
                    const std::string line = pending.substr(0, nl);
                    pending.erase(0, nl + 1);
                    if (words(line) == std::vector<std::string>{"help"}) {
                        std::cout << consoleHelp() << " | " << linkHelp() << "\nok" << std::endl;
                        continue;
                    }
                    std::string err = isLinkLine(line) ? link.command(line) : sim.command(line);
                    if (err.rfind("unknown command", 0) == 0) err += " | " + linkHelp() + " | help";
                    std::cout << (err.empty() ? "ok" : "error: " + err) << std::endl;
                }
            }
        }
        link.tick(nowUs());
        for (const Bytes& chunk : sim.takeUs(nowUs()))
            if (link.fd() >= 0) writeAll(link.fd(), chunk);
        flushLog();
    }
    flushLog();
    if (!o.memory.empty()) sim.saveMemory(o.memory);
    return 0;
}

bool isLinkLine(const std::string& line) {
    const auto w = words(line);
    return !w.empty() && (w[0] == "unplug" || w[0] == "replug" || w[0] == "drop" || w[0] == "refuse-connect");
}

std::string linkHelp() { return "unplug [MS] | replug | drop | refuse-connect SECONDS"; }

}  // namespace kestora::sim
