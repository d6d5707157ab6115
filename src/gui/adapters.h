#pragma once
// Qt implementations of the core's platform ports.
#include <QObject>
#include <QSerialPort>
#include <QTcpSocket>
#include <functional>
#include <random>

#include "base/ports.h"

namespace kestora::gui {

class QtClock : public Clock {
public:
    LocalDateTime now() override;
    // Runs a local event loop that ignores the operator's input, so the
    // window keeps painting during the long pauses.
    void pause(int ms) override;
    std::int64_t steadyUs() override;
    void pauseUs(std::int64_t us) override;

private:
    long long zoneReadAt_ = 0;  // when the time zone was last read (s since the epoch)
};

class QtRandom : public Random {
public:
    void seed() override;
    int between(int lo, int hi) override;

private:
    std::mt19937 gen_;
};

class QtSerial : public QObject, public SerialPort {
    Q_OBJECT
public:
    QtSerial();
    void open(const std::string& devicePath) override;
    bool isOpen() const override { return port_.isOpen(); }
    void close() override;
    void write(const Bytes& bytes) override;

    std::function<void(const Bytes&)> onChunk;
    // The open port failed (the device vanished, a read error): closed here,
    // with the reason.
    std::function<void(const std::string&)> onError;

private:
    QSerialPort port_;
    std::string lastError_;  // why the port was closed under us
};

class QtTcp : public QObject, public TcpClient {
    Q_OBJECT
public:
    QtTcp();
    void connectTo(const std::string& host, int port, int timeoutMs) override;
    bool connected() const override { return socket_.state() == QAbstractSocket::ConnectedState; }
    void disconnect() override;
    void write(const Bytes& bytes) override;

    std::function<void(std::uint8_t)> onByte;
    std::function<void()> onLost;

private:
    QTcpSocket socket_;
};

class PosixSystemClock : public SystemClock {
public:
    void setLocal(const LocalDateTime& when) override;
    // --no-set-clock: the time is printed as "[sat] YYYY-MM-DD HH:MM:SS" on
    // standard output instead of being set (tests never move the clock).
    static inline bool printOnly = false;
};

}  // namespace kestora::gui
