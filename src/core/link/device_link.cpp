#include "link/device_link.h"

#include "base/config.h"
#include "base/text.h"

namespace kestora {

void DeviceLink::setPortNameFrom(const std::string& portText) {
    const auto n = parseInt(portText);
    if (n && *n >= 1 && *n <= 8) ComPortName = "COM" + std::to_string(*n);
}

void DeviceLink::openSerial() { serial_.open(config_.devicePathFor(ComPortName)); }

void DeviceLink::closeSerial() { serial_.close(); }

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
    tcp_.connectTo(host, port, kConnectTimeoutMs);
    ReaderActive = true;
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
}

}  // namespace kestora
