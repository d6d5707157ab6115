#include "link/device_link.h"

#include "base/config.h"
#include "base/text.h"

#include <algorithm>

namespace kestora {

void DeviceLink::setPortNameFrom(const std::string& portText) {
    const auto n = parseInt(portText);
    if (n && *n >= 1 && *n <= 8) ComPortName = "COM" + std::to_string(*n);
}

void DeviceLink::openSerial() {
    tcpInUse_ = false;
    target_ = config_.devicePathFor(ComPortName);
    serial_.open(target_);
    if (serial_.isOpen()) opened();
}

void DeviceLink::opened() {
    state_ = State::Open;
    TimerLink.setEnabled(false);
}

void DeviceLink::closeSerial() {
    serial_.close();
    state_ = State::Closed;
    TimerLink.setEnabled(false);
}

void DeviceLink::splitHostPort(const std::string& ipText, std::string& host, int& port) {
    host = trim(ipText);
    port = kTcpPort;
    const auto colon = host.rfind(':');
    if (colon == std::string::npos || host.find(':') != colon) return;  // none, or an IPv6 address
    if (const auto p = parseInt(host.substr(colon + 1)); p && *p > 0 && *p <= 65535) {
        port = *p;
        host.erase(colon);
    }
}

void DeviceLink::connectTcp(const std::string& ipText) {
    std::string host;
    int port = kTcpPort;
    splitHostPort(ipText, host, port);
    tcpInUse_ = true;
    ipText_ = ipText;
    target_ = host + ":" + std::to_string(port);
    tcp_.connectTo(host, port, kConnectTimeoutMs);
    ReaderActive = true;
    opened();
}

void DeviceLink::receivedSerialChunk(const Bytes& chunk) {
    if (onBytes) onBytes(chunk);
}

void DeviceLink::receivedTcpByte(std::uint8_t byte, bool tcpChosen) {
    // Reading ended with its connection, or the serial link is chosen.
    if (!ReaderActive || !tcpChosen) return;
    // The reader's waiting leaves ServiceWaiting alone: a silent printer
    // is resent to and reported over TCP as over the serial line.
    if (onBytes) onBytes(Bytes{byte});
}

void DeviceLink::disconnectTcp() {
    ReaderActive = false;
    tcp_.disconnect();
    state_ = State::Closed;
    TimerLink.setEnabled(false);
}

void DeviceLink::tcpLost() {
    const bool wasReading = ReaderActive;
    ReaderActive = false;
    if (wasReading && tcpInUse_) lost("veza prekinuta (connection closed)");
}

void DeviceLink::lost(const std::string& reason) {
    if (state_ != State::Open) return;
    if (tcpInUse_) {
        ReaderActive = false;
        tcp_.disconnect();
    } else {
        serial_.close();
    }
    markLost(reason, true);
}

void DeviceLink::failedToOpen(const std::string& reason, bool tcp) {
    if (state_ == State::Lost) return;
    tcpInUse_ = tcp;
    markLost(reason, false);
}

// A connection attempt may take seconds: they come further apart, 2 s to
// 30 s. Opening a serial device that is not there fails at once, so it is
// tried every 2 s and found within 2 s of coming back; only its reports in
// the log come further apart.
void DeviceLink::retryFailed() {
    waitedMs_ += TimerLink.interval();
    if (waitedMs_ < backoffMs_) return;
    waitedMs_ = 0;
    backoffMs_ = std::min(backoffMs_ * 2, kLastRetryMs);
    if (tcpInUse_) TimerLink.setInterval(backoffMs_);
    if (onRetryFailed) onRetryFailed(reason_);
}

void DeviceLink::markLost(const std::string& reason, bool say) {
    state_ = State::Lost;
    reason_ = reason;
    backoffMs_ = kFirstRetryMs;
    waitedMs_ = 0;
    TimerLink.setInterval(kFirstRetryMs);
    TimerLink.setEnabled(true);
    if (say && onLost) onLost(reason);
}

bool DeviceLink::reopen() {
    if (state_ != State::Lost) return state_ == State::Open;
    try {
        if (tcpInUse_) connectTcp(ipText_);
        else openSerial();
    } catch (const PlatformError& e) {
        reason_ = e.what();
    }
    if (state_ != State::Open) {
        retryFailed();
        return false;
    }
    reason_.clear();
    if (onBack) onBack();
    return true;
}

}  // namespace kestora
