#pragma once
// The bridge's HTTP server, in the bridge's own event loop: Qt HTTP Server
// carries the requests, the core's Api answers them. A long poll holds its
// answer until the file's state moves on or its time is up.
#include <QAbstractHttpServer>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <filesystem>
#include <list>
#include <memory>
#include <optional>
#include <string>

#include "remote/api.h"

namespace kestora {

class App;

namespace http {

struct Options {
    std::string address = "127.0.0.1";
    int port = 8417;
    std::string token, origin;
};

// The options from Konfiguracija.dat (HttpPort, HttpAdresa, HttpToken,
// HttpOrigin) and "--http ADDR:PORT" when given. nullopt: no server, with
// why said (empty when it is simply turned off).
std::optional<Options> options(const std::filesystem::path& workdir, const std::string& override, std::string& why);

class Server : public QAbstractHttpServer {
public:
    Server(App& app, const std::filesystem::path& workdir, const Options& o, QObject* parent = nullptr);
    ~Server() override;
    // The port listened on, 0 when it could not listen (said why).
    quint16 port() const { return port_; }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest&, QTcpSocket*) override {}

private:
    struct Waiter {
        HttpRequest request;
        QPointer<QTcpSocket> socket;
        QHttpServerResponder responder;
        qint64 deadlineMs;
    };
    void reply(QHttpServerResponder& responder, const HttpReply& r, bool close);
    // Waiters whose file moved on, or whose time is up, are answered.
    void lookAgain();

    App& app_;
    std::unique_ptr<Api> api_;
    std::list<Waiter> waiters_;
    QTimer clock_;
    quint16 port_ = 0;
};

}  // namespace http
}  // namespace kestora
