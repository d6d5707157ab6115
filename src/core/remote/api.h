#pragma once
// The bridge over HTTP, apart from the server that carries it: requests in,
// answers out, as plain values. Receipts and command files are posted with
// an idempotency key and followed to their fate; the waiting question can
// be answered; the status, the recent files and the traffic log's tail are
// read; a console line is run.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "remote/key_store.h"

namespace kestora {

class App;
struct MoveOutcome;

struct HttpRequest {
    std::string method;                          // GET, POST, OPTIONS, ...
    std::string path;                            // without the query
    std::map<std::string, std::string> query;    // decoded
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

struct HttpReply {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    // A long poll: look again (handle the same request without waiting)
    // when something changes or after this many seconds.
    int waitSeconds = 0;
};

struct ApiSettings {
    std::string token;   // when set, /api/ and /metrics need "Authorization: Bearer <token>"
    std::string origin;  // an origin allowed for browser clients
};

class Api {
public:
    static constexpr std::size_t kMaxBody = 1u << 20;

    Api(App& app, const std::filesystem::path& workdir, ApiSettings settings);
    ~Api();
    HttpReply handle(const HttpRequest& r);
    // The answer to a console line whose window or message is still open
    // (the line returns when it closes): what the headless console prints
    // for it, nothing.
    HttpReply windowOpened(const HttpRequest& r) const;
    // A file's state moved on: long polls look again.
    std::function<void()> onChange;

private:
    HttpReply route(const HttpRequest& r);
    HttpReply finish(const HttpRequest& r, HttpReply reply) const;
    HttpReply status();
    HttpReply postFile(const HttpRequest& r, bool command);
    HttpReply getFile(const HttpRequest& r, bool command, const std::string& key);
    HttpReply recentFiles();
    HttpReply questions();
    std::string question() const;
    HttpReply answer(const HttpRequest& r, const std::string& id);
    HttpReply console(const HttpRequest& r);
    HttpReply logTail();
    bool allowed(const HttpRequest& r, HttpReply& refusal) const;
    void moved(const MoveOutcome& m);
    void settleUnfinished();
    std::string nextReceiptName();
    std::string view(const KeyRecord& r) const;
    std::string state(const KeyRecord& r) const;

    App& app_;
    ApiSettings settings_;
    std::unique_ptr<KeyStore> keys_;
    struct Counts {
        long long printed = 0, refused = 0;
    } counts_;
    std::string last_;  // the last file's fate, rendered
    bool settled_ = false;
};

// "Bearer <token>" compared in time that does not depend on where it differs.
bool tokenMatches(const std::string& header, const std::string& token);
// An idempotency key: 1 to 64 of A-Z a-z 0-9 _ -.
bool validKey(const std::string& key);

}  // namespace kestora
