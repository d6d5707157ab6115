#pragma once
// Opening and closing the two links: the serial port (every model) and the
// TCP connection (the printer only); and a link that was lost (a pulled
// cable, a device switched off, a dropped network) opened again by itself.
#include <functional>
#include <string>

#include "base/core_timer.h"
#include "base/ports.h"

namespace kestora {

class ConfigFile;

class DeviceLink {
public:
    DeviceLink(SerialPort& serial, TcpClient& tcp, const ConfigFile& config)
        : serial_(serial), tcp_(tcp), config_(config) {
        TimerLink.onTimer = [this] { reopen(); };
    }

    static constexpr int kTcpPort = 1024;
    static constexpr int kConnectTimeoutMs = 3000;

    // "COM1" ... "COM8"; its built-in value is "COM1".
    std::string ComPortName = "COM1";
    // Whether a TCP reader is receiving (the reader thread of one connection).
    bool ReaderActive = false;

    void writeSerial(const Bytes& bytes) { serial_.write(bytes); }
    void writeTcp(const Bytes& bytes) { tcp_.write(bytes); }

    // Sets ComPortName from the configured port number; another value keeps it.
    void setPortNameFrom(const std::string& portText);
    // Opens the serial port at the device path of ComPortName. Throws PlatformError.
    void openSerial();
    bool serialOpen() const { return serial_.isOpen(); }
    void closeSerial();

    // Connects to ipText ("host" or "host:port") with the 3000 ms time-out and
    // starts reading. Throws PlatformError.
    void connectTcp(const std::string& ipText);
    bool tcpConnected() const { return tcp_.connected(); }
    void disconnectTcp();
    // The connection was lost or closed by the peer: reading ends, and a
    // connection not closed on purpose is lost.
    void tcpLost();

    // Received bytes: a serial chunk whole, TCP one byte at a time, each
    // handed to onBytes (the dispatcher).
    void receivedSerialChunk(const Bytes& chunk);
    void receivedTcpByte(std::uint8_t byte, bool tcpChosen);
    std::function<void(const Bytes&)> onBytes;

    // "host:port" -> host and port; a plain host keeps port 1024.
    static void splitHostPort(const std::string& ipText, std::string& host, int& port);

    // ------------------------------------------------------------ a lost link
    // Closed (never opened, or closed on purpose), open, or lost and being
    // opened again.
    enum class State { Closed, Open, Lost };
    State state() const { return state_; }
    // The device path or host:port last opened or tried, and why it was lost.
    const std::string& target() const { return target_; }
    const std::string& reason() const { return reason_; }
    // The link in use failed (a read error, an end of file, a write that
    // failed, the peer closing): it is closed, said once through onLost, and
    // TimerLink tries it again: a TCP connection every 2 s at first and then
    // less often, up to every 30 s; a serial device every 2 s, its failures
    // reported at that growing pace. A link already lost, or closed on
    // purpose, stays as it is.
    void lost(const std::string& reason);
    // A link that could not be opened at all (missing at start; its opener
    // has said why): tried again in the same way.
    void failedToOpen(const std::string& reason, bool tcp);
    // One attempt to open the lost link again; true when it is open (then
    // onBack has run).
    bool reopen();
    static constexpr int kFirstRetryMs = 2000, kLastRetryMs = 30000;
    CoreTimer TimerLink{"TimerLink", kFirstRetryMs};
    // "Link lost" for the operator's log, once per loss; each failed attempt;
    // the link open again.
    std::function<void(const std::string&)> onLost, onRetryFailed;
    std::function<void()> onBack;

private:
    void markLost(const std::string& reason, bool say);
    void opened();
    void retryFailed();
    int backoffMs_ = kFirstRetryMs, waitedMs_ = 0;
    SerialPort& serial_;
    TcpClient& tcp_;
    const ConfigFile& config_;
    State state_ = State::Closed;
    bool tcpInUse_ = false;
    std::string target_, reason_, ipText_;
};

}  // namespace kestora
