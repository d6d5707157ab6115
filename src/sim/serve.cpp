#include "serve.h"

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
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return -1;
    slavePath = ::ptsname(master);
    slaveFd = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY);
    if (slaveFd < 0) return -1;
    termios t{};
    ::tcgetattr(slaveFd, &t);
    ::cfmakeraw(&t);
    ::cfsetspeed(&t, B57600);
    ::tcsetattr(slaveFd, TCSANOW, &t);
    return master;
}

int listenTcp(const std::string& host, int port, int& boundPort) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return -1;
    const int yes = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::inet_pton(AF_INET, host.c_str(), &a.sin_addr) != 1) return -1;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 1) != 0) return -1;
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    boundPort = ntohs(a.sin_port);
    return s;
}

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

    int link = -1, listener = -1, slaveFd = -1;
    if (o.pty) {
        std::string slave;
        link = openPty(slave, slaveFd);
        if (link < 0) {
            std::cerr << "kestora-sim: no pseudo-terminal: " << std::strerror(errno) << "\n";
            return 1;
        }
        std::cout << slave << std::endl;
    } else {
        int bound = 0;
        listener = listenTcp(o.host, o.port, bound);
        if (listener < 0) {
            std::cerr << "kestora-sim: cannot listen on " << o.host << ":" << o.port << ": " << std::strerror(errno) << "\n";
            return 1;
        }
        std::cout << o.host << ":" << bound << std::endl;
    }

    bool stdinOpen = true;
    std::string pending;
    while (!g_stop) {
        std::vector<pollfd> fds;
        if (link >= 0) fds.push_back({link, POLLIN, 0});
        if (listener >= 0) fds.push_back({listener, POLLIN, 0});
        if (stdinOpen) fds.push_back({0, POLLIN, 0});
        const std::int64_t due = sim.nextDueUs();
        const timespec sleep = sleepBefore(due);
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
            if (p.fd == listener) {
                const int c = ::accept(listener, nullptr, nullptr);
                if (c < 0) continue;
                if (link >= 0) ::close(link);
                const int yes = 1;
                ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
                link = c;
                std::cerr << "   bridge connected\n";
            } else if (p.fd == link) {
                std::uint8_t buf[512];
                const ssize_t n = ::read(link, buf, sizeof buf);
                if (n > 0) {
                    sim.receiveUs(Bytes(buf, buf + n), nowUs());
                } else if (!o.pty && n == 0) {
                    ::close(link);
                    link = -1;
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
                    const std::string err = sim.command(line);
                    std::cout << (err.empty() ? "ok" : "error: " + err) << std::endl;
                }
            }
        }
        for (const Bytes& chunk : sim.takeUs(nowUs()))
            if (link >= 0) writeAll(link, chunk);
        flushLog();
    }
    flushLog();
    if (!o.memory.empty()) sim.saveMemory(o.memory);
    if (slaveFd >= 0) ::close(slaveFd);
    return 0;
}

}  // namespace kestora::sim
