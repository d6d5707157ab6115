/*
 * Reads the HTTP server's settings from the working folder's configuration and the command line,
 * then runs a Qt HTTP server whose requests are turned into HttpRequest and answered by Api. An
 * answer with a positive waitSeconds is not sent at once: the request is parked as a Waiter with
 * its responder and a deadline. A 250 ms timer, and every onChange from Api (posted to the event
 * loop), makes lookAgain ask Api again for each waiter and answer those that no longer wait or
 * whose time is up. The console endpoint is handled apart, because Api::handle may only return
 * once a window closes.
 */
#include "http_server.h"

#include <QDateTime>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QUrlQuery>

#include "app/app.h"
#include "base/config.h"
#include "base/ini_file.h"
#include "base/text.h"

namespace kestora::http {

namespace fs = std::filesystem;

namespace {

// QHostAddress::isLoopback decides; a string that does not parse as an address is not loopback.
bool loopback(const std::string& address) {
    const QHostAddress a(QString::fromStdString(address));
    return a.isLoopback();
}

// Gives the upper-case names that handleRequest compares, such as "POST"; any method not listed
// becomes "OTHER".
std::string methodName(QHttpServerRequest::Method m) {
    using M = QHttpServerRequest::Method;
    switch (m) {
    case M::Get: return "GET";
    case M::Post: return "POST";
    case M::Put: return "PUT";
    case M::Delete: return "DELETE";
    case M::Head: return "HEAD";
    case M::Options: return "OPTIONS";
    case M::Patch: return "PATCH";
    default: return "OTHER";
    }
}

// Path and query are fully percent-decoded, header names lower-cased and values trimmed, so
// lookups such as closing()'s "connection" work whatever case the caller sent. A query key or
// header given twice keeps the last value, since each one overwrites the map entry.
HttpRequest fromQt(const QHttpServerRequest& q) {
    HttpRequest r;
    r.method = methodName(q.method());
    r.path = q.url().path(QUrl::FullyDecoded).toStdString();
    for (const auto& [k, v] : QUrlQuery(q.url()).queryItems(QUrl::FullyDecoded)) r.query[k.toStdString()] = v.toStdString();
    for (const auto& [k, v] : q.headers()) r.headers[k.toLower().toStdString()] = v.trimmed().toStdString();
    const QByteArray body = q.body();
    // Copies with an explicit size, so bytes after a zero byte in the body are kept.
    r.body.assign(body.constData(), static_cast<std::size_t>(body.size()));
    return r;
}

qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

// The caller asked for its connection to end with this answer.
bool closing(const HttpRequest& r) {
    const auto it = r.headers.find("connection");
    // A case-insensitive substring match, so both "Close" and "keep-alive, close" count.
    return it != r.headers.end() && QByteArray::fromStdString(it->second).toLower().contains("close");
}

}  // namespace

std::optional<Options> options(const fs::path& workdir, const std::string& override, std::string& why) {
    Options o;
    const IniFile ini = IniFile::load(workdir / kConfigFileName);
    const auto get = [&](const char* key) { return trim(ini.get(kConfigSection, key).value_or("")); };
    // A missing or blank HttpPort keeps the default port.
    if (const std::string p = get("HttpPort"); !p.empty()) {
        const auto n = parseWhole(p);
        if (!n || *n < 0 || *n > 65535) {
            why = "HttpPort=" + p + " in " + (workdir / kConfigFileName).string() +
                  " is not a port (0 to 65535); the HTTP server stays off";
            return std::nullopt;
        }
        o.port = static_cast<int>(*n);
    }
    if (const std::string a = get("HttpAdresa"); !a.empty()) o.address = a;
    o.token = get("HttpToken");
    o.origin = get("HttpOrigin");
    if (!override.empty()) {
        // rfind keeps an address's own colons: "::1:8417" splits into "::1" and 8417. Without any
        // colon, n is nullopt and the override is refused.
        const auto colon = override.rfind(':');
        const auto n = colon == std::string::npos ? std::nullopt : parseWhole(override.substr(colon + 1));
        if (!n || *n < 0 || *n > 65535) {
            why = "--http " + override + " is not ADDR:PORT; the HTTP server stays off";
            return std::nullopt;
        }
        o.address = override.substr(0, colon);
        o.port = static_cast<int>(*n);
    }
    // Port 0 from the configuration means off; from --http it means any free port.
    if (o.port == 0 && override.empty()) return std::nullopt;  // turned off
    // A host name such as localhost gives a null QHostAddress and is refused; only literal IP
    // addresses pass.
    if (QHostAddress(QString::fromStdString(o.address)).isNull()) {
        why = "the HTTP address " + o.address + " is not an IP address; the HTTP server stays off";
        return std::nullopt;
    }
    if (!loopback(o.address) && o.token.empty()) {
        why = "the HTTP server does not listen on " + o.address +
              ": an address other than loopback needs HttpToken in Konfiguracija.dat";
        return std::nullopt;
    }
    return o;
}

// When Api cannot be built, api_ stays null, nothing listens and port_ stays 0, so the caller sees
// the server as not listening.
Server::Server(App& app, const fs::path& workdir, const Options& o, QObject* parent)
    : QAbstractHttpServer(parent), app_(app) {
    // A key file that cannot be opened costs the HTTP server, not the bridge.
    try {
        api_ = std::make_unique<Api>(app, workdir, ApiSettings{o.token, o.origin});
    } catch (const std::exception& e) {
        app_.op.notifyOnly(std::string(e.what()) + "; the HTTP server stays off, the bridge goes on without it");
        return;
    }
    // A zero-delay timer runs lookAgain from the event loop after the code that reported the
    // change has returned, not inside it.
    api_->onChange = [this] { QTimer::singleShot(0, this, [this] { lookAgain(); }); };
    // listen returns the port actually bound. With port 0, port_ holds the one the system chose,
    // and the notice below prints that port.
    port_ = listen(QHostAddress(QString::fromStdString(o.address)), static_cast<quint16>(o.port));
    const std::string place = o.address + ":" + std::to_string(o.port);
    if (port_ == 0) {
        app_.op.notifyOnly("the HTTP server could not listen on " + place +
                           " (the port is in use or not allowed); the bridge goes on without it");
        return;
    }
    app_.op.notifyOnly("HTTP on http://" + o.address + ":" + std::to_string(port_) + "/");
    // The clock runs only while waiters exist: handleRequest starts it and lookAgain stops it.
    connect(&clock_, &QTimer::timeout, this, [this] { lookAgain(); });
    clock_.setInterval(250);
}

// Api is destroyed after this body runs; clearing the callback first keeps it from calling back
// into a Server being torn down.
Server::~Server() {
    if (api_) api_->onChange = nullptr;
}

void Server::reply(QHttpServerResponder& responder, const HttpReply& r, bool close) {
    // The order is status line, type and length, then the reply's own headers, then the body.
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(r.status));
    responder.writeHeader("Content-Type", QByteArray::fromStdString(r.contentType));
    responder.writeHeader("Content-Length", QByteArray::number(static_cast<qsizetype>(r.body.size())));
    for (const auto& [k, v] : r.headers) responder.writeHeader(QByteArray::fromStdString(k), QByteArray::fromStdString(v));
    if (close) responder.writeHeader("Connection", "close");
    responder.writeBody(r.body.data(), static_cast<qint64>(r.body.size()));
    // Qt keeps the connection open whatever the caller asked; one that
    // reads to the end would wait for ever.
    if (close && responder.socket()) responder.socket()->disconnectFromHost();
}

bool Server::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    HttpRequest r = fromQt(request);
    if (r.method == "POST" && r.path == "/api/v1/console") {
        // A line that opens a window or a message returns only when it is
        // closed; the event loop running meanwhile answers the caller, who
        // can then go on (answer the message, close the window). Responders
        // live only while their socket surely does; request is alive as long
        // as answered is false.
        auto answered = std::make_shared<bool>(false);
        // answered is shared, so exactly one side writes the reply. If handle returns before the
        // event loop reaches this lambda, the lambda finds answered true and does nothing. If
        // handle runs the loop first, the lambda answers with windowOpened, and the reply after
        // handle is skipped.
        QTimer::singleShot(0, this, [this, &request, r, answered, guard = QPointer<QTcpSocket>(socket)] {
            if (*answered) return;
            *answered = true;
            if (!guard) return;
            QHttpServerResponder responder = makeResponder(request, guard);
            reply(responder, api_->windowOpened(r), closing(r));
        });
        // May return only after the window or message the line opened has been closed.
        const HttpReply answer = api_->handle(r);
        if (!*answered) {
            QHttpServerResponder responder = makeResponder(request, socket);
            reply(responder, answer, closing(r));
        }
        *answered = true;
        return true;
    }
    const HttpReply answer = api_->handle(r);
    QHttpServerResponder responder = makeResponder(request, socket);
    // Zero or less means answer now. Otherwise the request waits until now + waitSeconds·1000 ms;
    // for example, 30 s gives a deadline 30000 ms ahead.
    if (answer.waitSeconds <= 0) {
        reply(responder, answer, closing(r));
        return true;
    }
    // std::list keeps the iterator captured below valid while other waiters are added and erased.
    waiters_.emplace_back(Waiter{std::move(r), socket, std::move(responder), nowMs() + answer.waitSeconds * 1000LL});
    // A caller that goes away takes its waiter with it, while its socket is
    // still there.
    const auto it = std::prev(waiters_.end());
    // The slot runs at most once, and lookAgain disconnects it before erasing the waiter itself,
    // so a waiter is never erased twice.
    connect(socket, &QTcpSocket::disconnected, this, [this, it] { waiters_.erase(it); }, Qt::SingleShotConnection);
    clock_.start();
    return true;
}

// Each waiter's stored request is asked again. A waiter stays only when Api would still have it
// wait and its deadline is in the future. A state change answers it early. A deadline that has
// passed answers it with whatever Api says then, even a waiting answer.
void Server::lookAgain() {
    const qint64 now = nowMs();
    for (auto it = waiters_.begin(); it != waiters_.end();) {
        // Still waiting when the answer would still hold it.
        const HttpReply answer = api_->handle(it->request);
        if (answer.waitSeconds > 0 && it->deadlineMs > now) {
            ++it;
            continue;
        }
        // The QPointer is null once the socket is deleted; such a waiter is dropped without a
        // reply.
        if (it->socket) {
            disconnect(it->socket, &QTcpSocket::disconnected, this, nullptr);
            reply(it->responder, answer, closing(it->request));
        }
        it = waiters_.erase(it);
    }
    // Stopping here means no timer ticks while nobody waits.
    if (waiters_.empty()) clock_.stop();
}

}  // namespace kestora::http
