/*
 * Qt and POSIX implementations of the core's platform ports. They cover local time, pauses that
 * keep windows painting, a random generator, a serial port and a TCP client, each raising
 * PlatformError with a Serbian message and an English gloss. The serial port is fixed at 57600
 * baud 8N1. Before opening it, the code looks for a missing device, missing rights or a foreign
 * lock file, so the operator gets a reason they can act on. Incoming data reach the core only
 * through the onChunk and onByte callbacks. Loss is reported through onError and onLost.
 */
#include "adapters.h"

#include "base/port_access.h"

#include <QDateTime>
#include <QEventLoop>
#include <QTimer>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace kestora::gui {

// Every log line asks: the zone is read again once a minute (it may be
// changed), not on every call as QDateTime does (a stat of /etc/localtime).
LocalDateTime QtClock::now() {
    timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    // zoneReadAt_ starts at 0, so the first call reads the zone. A clock that jumped backwards
    // also forces a new read.
    if (ts.tv_sec >= zoneReadAt_ + 60 || ts.tv_sec < zoneReadAt_) {
        ::tzset();
        zoneReadAt_ = ts.tv_sec;
    }
    std::tm t {};
    ::localtime_r(&ts.tv_sec, &t);
    // tm counts years from 1900 and months from 0. Milliseconds come from nanoseconds by
    // truncation, so 123456789 ns becomes 123.
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(ts.tv_nsec / 1000000)};
}

std::int64_t QtClock::steadyUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The whole milliseconds in the event loop (windows keep painting), the
// rest asleep: nothing of the conversation runs during a pause anyway.
void QtClock::pauseUs(std::int64_t us) {
    // The end is fixed before the event loop runs, so any overshoot in the loop shortens the sleep
    // instead of adding to it. If the loop already passed the end, sleep_until returns at once.
    const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(us);
    // For 2500 us this spends 2 ms in the event loop and sleeps the remaining 0.5 ms. Anything
    // under 1000 us is slept whole.
    if (us >= 1000) pause(static_cast<int>(us / 1000));
    std::this_thread::sleep_until(end);
}

void QtClock::pause(int ms) {
    QEventLoop loop;
    // The prescribed pauses end on time: a coarse timer may add 5 %.
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    // Timers, painting and socket events still run inside this loop, while clicks and keys wait
    // until it returns.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// The device seed is mixed with the current milliseconds.
void QtRandom::seed() { gen_.seed(std::random_device{}() ^ static_cast<unsigned>(QDateTime::currentMSecsSinceEpoch())); }

// Both ends are included: between(1, 3) can give 1, 2 or 3.
int QtRandom::between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen_); }

QtSerial::QtSerial() {
    connect(&port_, &QSerialPort::readyRead, this, [this] {
        const QByteArray data = port_.readAll();
        // Empty reads are not forwarded, so onChunk always gets at least one byte.
        if (onChunk && !data.isEmpty()) onChunk(Bytes(data.begin(), data.end()));
    });
    // A vanished device reports ReadError over and over unless closed.
    connect(&port_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        // Only read and resource errors on an open port act. Closing stops the repeats, and the
        // guard keeps a second report of the same failure from firing onError again.
        if ((e != QSerialPort::ReadError && e != QSerialPort::ResourceError) || !port_.isOpen()) return;
        // Kept so a later write can say why the port is closed.
        lastError_ = port_.errorString().toStdString();
        port_.close();
        if (onError) onError(lastError_);
    });
}

namespace {

// A /dev/serial/by-id/... link resolved to the device it names.
std::string resolved(const std::string& path) {
    char real[PATH_MAX];
    // If the link cannot be resolved, the path is used as given.
    return ::realpath(path.c_str(), real) ? std::string(real) : path;
}

// Why a serial port cannot be opened, in words a technician can act on; empty
// when nothing is visibly wrong before trying.
std::string serialProblem(const std::string& path) {
    struct stat st {};
    // A missing node gets a hint about cable and configuration; any other stat failure is reported
    // as the system's own text.
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return "uredjaj ne postoji (no such device): proverite kabl i [Portovi] u Konfiguracija.dat";
        return std::strerror(errno);
    }
    // Only a clear EACCES counts here. The advice names the real device, its mode bits and group,
    // and the user. An empty group name or "$USER" stands in when a lookup fails.
    if (::access(path.c_str(), R_OK | W_OK) != 0 && errno == EACCES) {
        const group* g = ::getgrgid(st.st_gid);
        const passwd* pw = ::getpwuid(::getuid());
        return "nemate pravo pristupa (permission denied): " +
               portAccessAdvice({resolved(path), static_cast<unsigned>(st.st_mode & 0777), static_cast<unsigned>(st.st_gid),
                                 g ? g->gr_name : "", pw ? pw->pw_name : "$USER"});
    }
    // The UUCP lock file other serial programs leave beside the device name.
    std::string base = path.rfind("/dev/", 0) == 0 ? path.substr(5) : path.substr(path.rfind('/') + 1);
    std::replace(base.begin(), base.end(), '/', '_');
    for (const char* dir : {"/run/lock", "/var/lock"}) {
        std::FILE* f = std::fopen((std::string(dir) + "/LCK.." + base).c_str(), "r");
        if (!f) continue;
        long pid = 0;
        char text[32] = {};
        if (std::fgets(text, sizeof text, f)) pid = std::strtol(text, nullptr, 10);
        std::fclose(f);
        // kill with signal 0 only probes whether the process exists. EPERM still proves it does. A
        // lock held by this very process is not reported.
        if (pid > 0 && pid != ::getpid() && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM))
            return "port drzi drugi proces (locked by another process, pid " + std::to_string(pid) + ")";
    }
    // Nothing found means the open is attempted and Qt's own error is used if it fails.
    return "";
}

std::string qtSerialReason(QSerialPort::SerialPortError e, const QString& text) {
    switch (e) {
        case QSerialPort::DeviceNotFoundError: return "uredjaj ne postoji (no such device)";
        case QSerialPort::PermissionError:
            return "nemate pravo pristupa ili port drzi drugi proces (permission denied or in use): " + text.toStdString();
        default: return text.toStdString();
    }
}

}  // namespace

void QtSerial::open(const std::string& devicePath) {
    // Opening again first closes the previous device.
    if (port_.isOpen()) port_.close();
    port_.setPortName(QString::fromStdString(devicePath));
    port_.setBaudRate(QSerialPort::Baud57600);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    // The read buffer is capped at 16384 bytes.
    port_.setReadBufferSize(16384);
    // These checks run before Qt touches the device, so their more specific reason wins over Qt's
    // generic one.
    if (const std::string why = serialProblem(devicePath); !why.empty())
        throw PlatformError("Port " + devicePath + " nije moguce otvoriti: " + why);
    if (!port_.open(QIODevice::ReadWrite))
        throw PlatformError("Port " + devicePath + " nije moguce otvoriti: " + qtSerialReason(port_.error(), port_.errorString()));
    // Pseudo-terminals refuse the modem lines; that is harmless.
    port_.setDataTerminalReady(false);
    port_.setRequestToSend(false);
    // Answers to a bridge that ran before (killed mid-receipt) must not be
    // taken for answers to this one's frames.
    port_.clear(QSerialPort::Input);
    // A fresh open starts with no stale error or reason left over from an earlier failure.
    port_.clearError();
    lastError_.clear();
}

void QtSerial::close() {
    if (port_.isOpen()) port_.close();
}

void QtSerial::write(const Bytes& bytes) {
    // If the error handler closed the port, its reason is appended.
    if (!port_.isOpen())
        throw PlatformError(lastError_.empty() ? "Port nije otvoren." : "Port nije otvoren (" + lastError_ + ").");
    const auto n = port_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    // A short write counts as a failure. The flush then pushes the queued bytes toward the device.
    if (n != static_cast<qint64>(bytes.size()))
        throw PlatformError("Greska pri slanju na port: " + port_.errorString().toStdString());
    port_.flush();
}

QtTcp::QtTcp() {
    connect(&socket_, &QTcpSocket::readyRead, this, [this] {
        // One byte at a time, each delivered before the next is read.
        char c = 0;
        // The state is checked before every byte, so a handler that drops the connection stops
        // delivery of the bytes still buffered.
        while (socket_.state() == QAbstractSocket::ConnectedState && socket_.getChar(&c))
            if (onByte) onByte(static_cast<std::uint8_t>(c));
    });
    connect(&socket_, &QTcpSocket::disconnected, this, [this] {
        if (onLost) onLost();
    });
}

void QtTcp::connectTo(const std::string& host, int port, int timeoutMs) {
    // Any earlier connection or attempt is dropped at once, without a graceful close.
    socket_.abort();
    socket_.connectToHost(QString::fromStdString(host), static_cast<quint16>(port));
    // This blocks for up to timeoutMs and maps the usual failures to readable reasons.
    if (!socket_.waitForConnected(timeoutMs)) {
        std::string why;
        switch (socket_.error()) {
            case QAbstractSocket::ConnectionRefusedError: why = "veza odbijena (connection refused)"; break;
            case QAbstractSocket::SocketTimeoutError:
                why = "isteklo je " + std::to_string(timeoutMs) + " ms (timed out)";
                break;
            case QAbstractSocket::HostNotFoundError: why = "adresa nije nadjena (host not found)"; break;
            case QAbstractSocket::NetworkError: why = "nema puta do adrese (no route to host)"; break;
            default: why = socket_.errorString().toStdString();
        }
        // The failed attempt is aborted so the socket is left unconnected before throwing.
        socket_.abort();
        throw PlatformError("Veza sa " + host + ":" + std::to_string(port) + " nije uspostavljena: " + why);
    }
    // Small frames go out at once instead of being held back by Nagle's algorithm.
    socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

void QtTcp::disconnect() {
    socket_.disconnectFromHost();
    // If the graceful close is still waiting on unsent data, the socket is cut at once, so it is
    // always unconnected on return.
    if (socket_.state() != QAbstractSocket::UnconnectedState) socket_.abort();
}

void QtTcp::write(const Bytes& bytes) {
    if (!connected()) throw PlatformError("Veza sa stampacem nije uspostavljena.");
    const auto n = socket_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    if (n != static_cast<qint64>(bytes.size()))
        throw PlatformError("Greska pri slanju: " + socket_.errorString().toStdString());
    socket_.flush();
}

void PosixSystemClock::setLocal(const LocalDateTime& w) {
    // In print-only mode nothing is validated or set.
    if (printOnly) {
        char line[64];
        std::snprintf(line, sizeof line, "[sat] %04d-%02d-%02d %02d:%02d:%02d\n", w.year, w.month, w.day, w.hour, w.minute,
                      w.second);
        std::fputs(line, stdout);
        std::fflush(stdout);
        return;
    }
    std::tm tm{};
    tm.tm_year = w.year - 1900;
    tm.tm_mon = w.month - 1;
    tm.tm_mday = w.day;
    tm.tm_hour = w.hour;
    tm.tm_min = w.minute;
    tm.tm_sec = w.second;
    // A value of -1 lets mktime decide whether daylight saving time applies to the given local
    // time.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    // A time mktime cannot represent is refused before the system clock is touched.
    if (t == static_cast<std::time_t>(-1)) throw PlatformError("Neispravan datum i vreme.");
    const timespec ts{t, 0};
    if (::clock_settime(CLOCK_REALTIME, &ts) != 0) {
        const int err = errno;
        std::string text = std::string("Sat racunara nije podesen: ") + std::strerror(err) + ".";
        // Only a missing right gets the hint about root or the cap_sys_time capability.
        if (err == EPERM)
            text += " Programu treba pravo da menja sat: pokrenite ga kao root ili mu dodelite pravo "
                    "komandom: sudo setcap cap_sys_time+ep $(command -v kestora)";
        throw PlatformError(text);
    }
}

}  // namespace kestora::gui
