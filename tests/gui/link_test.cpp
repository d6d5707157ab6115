// The real serial and TCP adapters: a pseudo-terminal and a loopback server
// stand in for the device.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>

#include "runtime.h"

using namespace kestora;

namespace {

// Stands in for both the operator port and the view port, so the runtime runs with no windows. It
// records each dialog's title and text, each instructions caption and each error text in said.
// Every dialog is answered with 1 and every yes/no question with false, and window requests are
// ignored.
struct QuietOperator : OperatorPort, ViewPort {
    gui::Runtime* runtime = nullptr;
    std::vector<std::string> said;
    DialogAnswer showDialog(const DialogView& v) override {
        said.push_back(v.title + "/" + v.text);
        return 1;
    }
    void closeDialog() override {}
    void showInstructions(const std::string& c, const std::vector<std::string>&) override { said.push_back(c); }
    bool askYesNo(const std::string&, const std::string&, const std::string&, const std::string&) override { return false; }
    void showError(const std::string& t) override { said.push_back("error/" + t); }
    // Does nothing until bridge has stored the runtime; after that, each sync reaches the
    // runtime's timers, so timer-driven steps such as reconnection keep running.
    void sync() override {
        if (runtime) runtime->syncTimers();
    }
    void showModal(WindowId) override {}
    void closeWindow(WindowId) override {}
    bool hideToTray() override { return false; }
    void restoreFromTray() override {}
    void quit() override {}
};

// Copies only the first RxLength bytes, so bytes left past the length by earlier collections never
// enter a comparison.
Bytes rxBytes(const Sender& sender) {
    const RxBufferState& rx = sender.buffer();
    return Bytes(rx.RxBuffer.begin(), rx.RxBuffer.begin() + rx.RxLength);
}

}  // namespace

class LinkTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // Creates the four folders named by the configuration and writes Konfiguracija.dat with model
    // 4. The link lines are appended last, inside the [Konfiguracija] section, so a serial case
    // can open its own [Portovi] section after them. The one QuietOperator is passed as both
    // ports, and op.runtime is wired so its sync reaches the runtime's timers.
    std::unique_ptr<gui::Runtime> bridge(QuietOperator& op, const std::string& link) {
        const std::string d = dir.path().toStdString();
        for (const char* f : {"Bon", "UKasu", "IzKase", "Arhiva"}) std::filesystem::create_directories(d + "/" + f);
        std::ofstream(d + "/Konfiguracija.dat")
            << "[Konfiguracija]\nBon=" << d << "/Bon\nKomanda=" << d << "/UKasu\nGreska=" << d << "/IzKase\nArhiva=" << d
            << "/Arhiva\nDuzina=33\nModel=4\nIBFM=123456\nIsprazniBonFolder=1\n" << link;
        auto rt = std::make_unique<gui::Runtime>(op, op, dir.path().toStdString());
        op.runtime = rt.get();
        return rt;
    }

private slots:
    void serialBothWaysUnderTheResetRule() {
        // The slave path of this pseudo-terminal is configured as COM4, so the serial adapter
        // opens it as if it were that port; the test reads and writes on the master side.
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ::grantpt(master);
        ::unlockpt(master);
        QuietOperator op;
        auto rt = bridge(op, std::string("Port=4\nKonekcija=0\n[Portovi]\nCOM4=") + ::ptsname(master) + "\n");
        App& app = rt->app();
        // FormActivate, run through app.entry, opens the link and sends the status request
        // straight away; the checks below rely on that.
        app.entry([&] { app.Form1.FormActivate(); });
        QVERIFY(app.link.serialOpen());
        QCOMPARE(app.link.ComPortName, std::string("COM4"));
        // Start sent the status request: 12 bytes on the device side.
        QByteArray got;
        // Accumulates whatever each read returns until at least 12 bytes are in or 2 s pass; the
        // request may arrive in more than one read.
        QVERIFY(QTest::qWaitFor([&] {
            char buf[64];
            const auto n = ::read(master, buf, sizeof buf);
            if (n > 0) got.append(buf, n);
            return got.size() >= 12;
        }, 2000));
        const Bytes sent(got.begin(), got.end());
        // The device side must receive exactly the first 12 bytes of the sender's service copy.
        QCOMPARE(sent, Bytes(app.sender.serviceCopy().begin(), app.sender.serviceCopy().begin() + 12));

        // A chunk that starts with a stray byte is dropped whole.
        const unsigned char stray[] = {0x00, 0xAA, 0x01};
        QCOMPARE(::write(master, stray, 3), 3);
        QTest::qWait(100);
        // After 100 ms nothing is buffered: all three bytes are discarded, including the ones
        // after the stray first byte.
        QCOMPARE(app.sender.buffer().RxLength, 0);
        // An answer in two chunks collects in the buffer.
        const unsigned char first[] = {0xAA, 0x04, 0x01, 0x12, 0x34};
        const unsigned char second[] = {0x56, 0x09, 0x0D, 0x00, 0x00, 0x00, 0x0D};
        QCOMPARE(::write(master, first, 5), 5);
        // The 50 ms gap makes the two writes arrive as separate chunks. The second chunk is
        // appended, not dropped, even though its first byte differs from the first chunk's,
        // because a collection is already under way.
        QTest::qWait(50);
        QCOMPARE(::write(master, second, 7), 7);
        // 5 + 7 = 12 bytes, which is the whole answer.
        QVERIFY(QTest::qWaitFor([&] { return app.sender.buffer().RxLength == 12; }, 2000));
        QCOMPARE(rxBytes(app.sender), (Bytes{0xAA, 0x04, 0x01, 0x12, 0x34, 0x56, 0x09, 0x0D, 0x00, 0x00, 0x00, 0x0D}));
        // The Stop button handler closes the serial port again.
        app.entry([&] { app.Form1.BtnStart1Click(); });
        QVERIFY(!app.link.serialOpen());
        ::close(master);
    }

    void tcpByteByByteAndPeerClosing() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QuietOperator op;
        auto rt = bridge(op, "Konekcija=1\nIP=127.0.0.1:" + std::to_string(server.serverPort()) + "\n");
        App& app = rt->app();
        QTcpSocket* peer = nullptr;
        // Stores each accepted socket in peer. The test later sets peer back to nullptr so it can
        // detect the next connection.
        connect(&server, &QTcpServer::newConnection, this, [&] { peer = server.nextPendingConnection(); });
        app.entry([&] { app.Form1.FormActivate(); });
        QVERIFY(app.link.tcpConnected());
        QVERIFY(QTest::qWaitFor([&] { return peer != nullptr && peer->bytesAvailable() >= 12; }, 3000));
        const QByteArray status = peer->readAll();
        QCOMPARE(status.size(), 12);
        QCOMPARE(static_cast<unsigned char>(status[7]), 0x0Du);

        // Bytes arrive one at a time: the stray byte alone is dropped.
        int waits = 0;
        // Keeps the adapter's own dispatcher and wraps it, so each delivery is still handled while
        // waits counts the calls.
        const auto dispatch = app.link.onBytes;
        app.link.onBytes = [&](const Bytes& bytes) {
            dispatch(bytes);
            ++waits;
        };
        peer->write(QByteArray::fromHex("00aa01"));
        peer->flush();
        // Three bytes sent together still come in as three deliveries. Only the last two remain
        // afterwards: the lone stray byte was dropped, and the next byte started a new collection.
        QVERIFY(QTest::qWaitFor([&] { return waits == 3; }, 2000));
        QCOMPARE(rxBytes(app.sender), (Bytes{0xAA, 0x01}));

        // The peer closes: reading ends, the link is lost and said so once,
        // and it is connected again by itself 2 s later.
        const std::size_t said = op.said.size();
        // Closing from the server side must end reading, mark the link Lost and arm TimerLink for
        // a retry.
        peer->disconnectFromHost();
        QVERIFY(QTest::qWaitFor([&] { return app.link.state() == DeviceLink::State::Lost; }, 2000));
        QVERIFY(!app.link.ReaderActive);
        QVERIFY(app.link.TimerLink.enabled());
        // The loss is reported without any dialog, so the said list does not grow.
        QCOMPARE(op.said.size(), said);  // no dialog: a line on standard error
        // Reset so the wait below can only succeed on a fresh connection made by TimerLink's
        // retry.
        peer = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return peer != nullptr; }, 5000));
        QVERIFY(QTest::qWaitFor([&] { return app.link.state() == DeviceLink::State::Open; }, 2000));
        // Once the link is open again the retry timer must be stopped, or it would keep
        // reconnecting.
        QVERIFY(!app.link.TimerLink.enabled());
        QVERIFY(app.link.tcpConnected());
    }

    // The port belonged to a server that listened and was then closed, so nothing accepts on it
    // and the connection is refused.
    void tcpToAClosedPortFails() {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        QuietOperator op;
        auto rt = bridge(op, "Konekcija=1\nIP=127.0.0.1:" + std::to_string(port) + "\n");
        App& app = rt->app();
        app.entry([&] { app.Form1.FormActivate(); });
        QVERIFY(!app.link.tcpConnected());
        // Exactly one thing is shown: the instructions window, whose caption is the program's
        // title. No error dialog is shown, and BtnStart stays disabled.
        QCOMPARE(op.said.size(), std::size_t(1));
        QCOMPARE(op.said[0], std::string("Kestora v3.5.3"));  // the instructions window
        QVERIFY(!app.Form1.BtnStart.enabled);
    }
};

QTEST_GUILESS_MAIN(LinkTest)
#include "link_test.moc"
