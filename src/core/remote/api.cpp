/*
 * Serves the bridge's HTTP API: a page at "/", then token and origin checks, then routing to the
 * status, receipt and command intake, the operator's waiting question, a console line, the traffic
 * log's tail and the metrics text. Posted files are tracked by Idempotency-Key in a KeyStore kept
 * in the work folder: postFile records a key as queued before writing the file, and moved, hooked
 * to App's moves.onMoved, records the file's fate when it leaves its folder. On the first routed
 * request, settleUnfinished reads the fate of keys whose files moved while no bridge ran from the
 * folders. Every reply passes through finish, which adds the origin and cache headers.
 */
#include "remote/api.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <limits>

#include "app/app.h"
#include "base/durable_file.h"
#include "base/text.h"
#include "remote/json.h"
#include "remote/metrics_text.h"
#include "remote/page.h"

namespace kestora {

namespace fs = std::filesystem;

namespace {

// Records older than 30 days (2,592,000 seconds) are dropped from the key store when the Api is
// built.
constexpr long long kKeepSeconds = 30LL * 24 * 3600;

long long nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Seconds shown as local time to the second, with no zone suffix; used for the "at" of the last
// receipt.
std::string isoTime(long long seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm lt{};
    ::localtime_r(&t, &lt);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &lt);
    return buf;
}

HttpReply make(int status, std::string type, std::string body) {
    HttpReply r;
    r.status = status;
    r.contentType = std::move(type);
    r.body = std::move(body);
    return r;
}

HttpReply ok(int status, std::string body) { return make(status, "application/json", std::move(body)); }

HttpReply error(int status, const std::string& text) { return ok(status, json::object({{"error", json::str(text)}})); }

// Callers ask for lowercase names; a missing header gives an empty string, which every check below
// treats as absent.
std::string header(const HttpRequest& r, const std::string& name) {
    const auto it = r.headers.find(name);
    return it == r.headers.end() ? "" : it->second;
}

// The description's lines as a list, its empty lines left out.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::string line;
    // The appended "\r" ends the last line so it is flushed like the others; a "\r\n" pair gives
    // an empty line that trim drops. Each kept line is already a JSON string.
    for (const char c : text + "\r") {
        if (c != '\r' && c != '\n') {
            line += c;
            continue;
        }
        if (!trim(line).empty()) out.push_back(json::str(line));
        line.clear();
    }
    return out;
}

// Any state other than these two is final, so every state moved and settleUnfinished write
// (printed, refused, interrupted, done) ends a wait.
bool finalState(const std::string& s) { return s != "queued" && s != "printing"; }

// A name a command file may have: a bare, visible file name.
bool commandName(const std::string& n) {
    // Empty, overlong, leading-dot, slash-bearing and NUL-bearing names are refused, so joined to
    // the command folder the name stays a direct entry of it (".." starts with a dot).
    return !n.empty() && n.size() <= durable::kNameMax && n[0] != '.' && n.find('/') == std::string::npos &&
           n.find('\0') == std::string::npos;
}

// The five-character stem nextReceiptName gives, and the prefix of a receipt's archived names.
std::string stemOf(const std::string& name) { return firstCharacters(name, 5); }

}  // namespace

// 1 to 64 ASCII letters, digits, underscores or hyphens, as the 400 message states.
bool validKey(const std::string& key) {
    if (key.empty() || key.size() > 64) return false;
    return std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

// Every byte of the expected string is compared whatever the first difference, XORs ORed together,
// so the time depends only on the token's length. A length mismatch sets diff at once; bytes past
// the header's end compare with 0. Example: token "abc" and header "Bearer ab" differ in size,
// diff is 1, false.
bool tokenMatches(const std::string& header, const std::string& token) {
    const std::string expected = "Bearer " + token;
    unsigned diff = header.size() != expected.size();
    for (std::size_t i = 0; i < expected.size(); ++i)
        diff |= static_cast<unsigned char>(expected[i]) ^ static_cast<unsigned char>(i < header.size() ? header[i] : 0);
    return diff == 0;
}

// The destructor clears the onMoved hook set here, so App does not call into an Api that is gone.
Api::Api(App& app, const fs::path& workdir, ApiSettings settings)
    : app_(app), settings_(std::move(settings)), keys_(std::make_unique<KeyStore>(workdir / kKeyStoreFileName)) {
    keys_->forgetBefore(nowSeconds() - kKeepSeconds);
    app_.moves.onMoved = [this](const MoveOutcome& m) { moved(m); };
}

Api::~Api() { app_.moves.onMoved = nullptr; }

// "/" is served without the token. A refusal leaves the reply allowed filled; a preflight OPTIONS
// gets 204 with the methods and headers a browser may use.
HttpReply Api::handle(const HttpRequest& r) {
    HttpReply reply;
    if (r.path == "/" && r.method == "GET") reply = make(200, "text/html; charset=utf-8", kPage);
    else if (!allowed(r, reply)) {
    } else if (r.method == "OPTIONS") {
        reply = make(204, "text/plain", "");
        reply.headers = {{"Access-Control-Allow-Methods", "GET, POST"},
                         {"Access-Control-Allow-Headers", "Authorization, Content-Type, Idempotency-Key"}};
    } else {
        try {
            // Thrown out of here it would end the bridge.
            if (!settled_) {
                // Set before the call, so a settle that throws is not tried again; that request
                // gets a 500 through the catch below.
                settled_ = true;
                settleUnfinished();
            }
            reply = route(r);
        } catch (const std::exception& e) {
            reply = error(500, e.what());
        }
    }
    return finish(r, std::move(reply));
}

// An empty console output, with the same headers as any reply.
HttpReply Api::windowOpened(const HttpRequest& r) const {
    return finish(r, ok(200, json::object({{"output", json::str("")}})));
}

HttpReply Api::finish(const HttpRequest& r, HttpReply reply) const {
    const std::string origin = header(r, "origin");
    // The origin is echoed only when it is the configured one; Vary keeps a cache from serving
    // this reply to another origin. Every reply is marked no-store.
    if (!settings_.origin.empty() && origin == settings_.origin) {
        reply.headers.emplace_back("Access-Control-Allow-Origin", origin);
        reply.headers.emplace_back("Vary", "Origin");
    }
    reply.headers.emplace_back("Cache-Control", "no-store");
    return reply;
}

// The token for the API; and a browser's request from a page of another
// origin is refused unless that origin is allowed.
bool Api::allowed(const HttpRequest& r, HttpReply& refusal) const {
    const bool guarded = r.path.rfind("/api/", 0) == 0 || r.path == "/metrics";
    if (guarded && !settings_.token.empty() && r.method != "OPTIONS" &&
        !tokenMatches(header(r, "authorization"), settings_.token)) {
        refusal = error(401, "a valid token is needed: Authorization: Bearer <token>");
        refusal.headers.emplace_back("WWW-Authenticate", "Bearer");
        return false;
    }
    const std::string origin = header(r, "origin");
    const std::string own = "http://" + header(r, "host");
    if (!origin.empty() && origin != own && origin != settings_.origin) {
        refusal = error(403, "requests from " + origin + " are not allowed");
        return false;
    }
    return true;
}

HttpReply Api::route(const HttpRequest& r) {
    const std::string& p = r.path;
    const bool get = r.method == "GET", post = r.method == "POST";
    // Matches the prefix followed by one non-empty segment: "/api/v1/receipts/" alone or
    // "/api/v1/receipts/a/b" fail and end at the 404 below.
    const auto under = [&](const std::string& prefix, std::string& rest) {
        if (p.rfind(prefix, 0) != 0 || p.size() == prefix.size()) return false;
        rest = p.substr(prefix.size());
        return rest.find('/') == std::string::npos;
    };
    std::string rest;
    // Each known path answers 405 to other methods, naming the ones it takes.
    if (p == "/api/v1/status") return get ? status() : error(405, "GET only");
    if (p == "/api/v1/receipts") return post ? postFile(r, false) : get ? recentFiles() : error(405, "GET or POST");
    if (p == "/api/v1/commands") return post ? postFile(r, true) : error(405, "POST only");
    if (under("/api/v1/receipts/", rest)) return get ? getFile(r, false, rest) : error(405, "GET only");
    if (under("/api/v1/commands/", rest)) return get ? getFile(r, true, rest) : error(405, "GET only");
    if (p == "/api/v1/questions") return get ? questions() : error(405, "GET only");
    if (under("/api/v1/questions/", rest)) return post ? answer(r, rest) : error(405, "POST only");
    if (p == "/api/v1/console") return post ? console(r) : error(405, "POST only");
    if (p == "/api/v1/log") return get ? logTail() : error(405, "GET only");
    if (p == "/metrics") return get ? make(200, "text/plain; version=0.0.4; charset=utf-8", metricsText(app_)) : error(405, "GET only");
    return error(404, "no such resource: " + p);
}

// A queued receipt reads as printing while the receipt in work carries its name and is being sent
// or is active; commands never read as printing.
std::string Api::state(const KeyRecord& r) const {
    const ReceiptInWork& w = app_.receipt;
    if (!r.command && r.state == "queued" && w.BonFileName == r.name && (w.ReceiptSending || w.ReceiptActive))
        return "printing";
    return r.state;
}

// Number and archive are null while unset (-1, empty); errors become one string per non-empty
// line.
std::string Api::view(const KeyRecord& r) const {
    return json::object({{"key", json::str(r.key)},
                         {"name", json::str(r.name)},
                         {"state", json::str(state(r))},
                         {"number", r.number >= 0 ? json::num(r.number) : json::null},
                         {"archive", r.archive.empty() ? json::null : json::str(r.archive)},
                         {"errors", json::array(lines(r.errors))}});
}

HttpReply Api::status() {
    const App& a = app_;
    const auto link = a.link.state();
    std::string receipt = json::null;
    const ReceiptInWork& w = a.receipt;
    if (!w.BonFileName.empty() && (w.ReceiptSending || w.ReceiptActive)) {
        int count = 0;
        // Lines count up to the first with lineType 0; Step is zero-based, hence the + 1.
        while (count < static_cast<int>(w.ReceiptLines.size()) && w.ReceiptLines[static_cast<std::size_t>(count)].lineType != 0)
            ++count;
        receipt = json::object({{"name", json::str(w.BonFileName)}, {"line", json::num(w.Step + 1)}, {"lines", json::num(count)}});
    }
    long long waiting = 0;
    std::error_code ec;
    // .bon files are counted whatever their case; an unreadable folder stops the loop through ec,
    // leaving the count so far.
    for (fs::directory_iterator it(a.settings.receiptFolder(), ec), end; !ec && it != end; it.increment(ec)) {
        std::string ext = it->path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        if (ext == ".bon") ++waiting;
    }
    // The version is the caption's text after its last 'v'.
    const std::string caption = kProductCaption;
    return ok(200, json::object({
        {"version", json::str(caption.substr(caption.rfind('v') + 1))},
        {"model", json::num(a.settings.Model)},
        {"link", json::object({{"target", json::str(a.link.target())},
                               {"state", json::str(link == DeviceLink::State::Open   ? "open"
                                                   : link == DeviceLink::State::Lost ? "lost"
                                                                                     : "closed")},
                               {"reason", a.link.reason().empty() ? json::null : json::str(a.link.reason())}})},
        {"intake", json::str(app_.Form1.Timer.enabled() ? "on" : "off")},
        {"receipt", receipt},
        {"question", question()},
        {"counts", json::object({{"printed", json::num(counts_.printed)},
                                 {"refused", json::num(counts_.refused)},
                                 {"waiting", json::num(waiting)}})},
        {"last", last_.empty() ? json::null : last_},
    }));
}

HttpReply Api::postFile(const HttpRequest& r, bool command) {
    // A replay with the same key, kind and body digest gets 200 with the key's current view; the
    // same key with another kind or body gets 409. Neither writes a file again.
    const std::string key = header(r, "idempotency-key");
    if (!validKey(key)) return error(400, "Idempotency-Key: 1 to 64 of A-Z a-z 0-9 _ -");
    if (r.body.size() > kMaxBody) return error(413, "the body is over 1 MiB");
    const std::string digest = bodyDigest(r.body);
    const std::string kind = command ? "commands" : "receipts";
    if (const auto known = keys_->find(key)) {
        if (known->command != command || known->digest != digest)
            return error(409, "the key " + key + " was used for another body");
        HttpReply same = ok(200, view(*known));
        same.headers.emplace_back("Location", "/api/v1/" + kind + "/" + key);
        return same;
    }
    // A receipt's body is the file as posted; a command's is a flat JSON object giving name and
    // content.
    std::string name, content = r.body;
    if (command) {
        const auto o = json::parseFlatObject(r.body);
        if (!o || !o->count("name") || o->at("name").kind != json::Value::String || !o->count("content") ||
            o->at("content").kind != json::Value::String)
            return error(400, "the body is {\"name\": \"XY.sys\", \"content\": \"...\"}");
        name = o->at("name").text;
        content = o->at("content").text;
        if (!commandName(name)) return error(400, "a command file's name is a bare file name: " + name);
        // symlink_status also counts a dangling link as a waiting file.
        if (fs::exists(fs::symlink_status(fs::path(app_.settings.commandFolder()) / name)))
            return error(409, "a command file " + name + " is waiting already");
    } else {
        name = nextReceiptName();
    }
    const fs::path folder = command ? app_.settings.commandFolder() : app_.settings.receiptFolder();
    // The key first: a bridge killed in between still answers for it.
    keys_->insert({key, command, digest, name, "queued", -1, "", "", nowSeconds()});
    std::error_code ec;
    // On a failed write the key is removed, so a retry with the same key is taken as new rather
    // than answered as queued.
    if (!durable::writeFile(folder / name, content, ec)) {
        keys_->remove(key);
        return error(503, (folder / name).string() + " could not be written: " + ec.message());
    }
    // 202: taken, not yet printed; Location names the key's resource for polling.
    HttpReply queued = ok(202, json::object({{"key", json::str(key)}, {"name", json::str(name)}, {"state", json::str("queued")}}));
    queued.headers.emplace_back("Location", "/api/v1/" + kind + "/" + key);
    return queued;
}

HttpReply Api::getFile(const HttpRequest& r, bool command, const std::string& key) {
    const auto rec = keys_->find(key);
    if (!rec || rec->command != command) return error(404, "no such key: " + key);
    HttpReply reply = ok(200, view(*rec));
    // wait is honoured only while the state is not final; it must be a whole number of at least 0
    // and is capped at 60, returned in the reply's waitSeconds.
    if (const auto w = r.query.find("wait"); w != r.query.end() && !finalState(state(*rec))) {
        const auto s = parseWhole(w->second);
        if (!s || *s < 0) return error(400, "wait is a number of seconds, at most 60");
        reply.waitSeconds = static_cast<int>(std::min<long long>(*s, 60));
    }
    return reply;
}

HttpReply Api::recentFiles() {
    std::vector<std::string> out;
    // The 20 most recent keys, as KeyStore::recent orders them.
    for (const KeyRecord& r : keys_->recent(20)) out.push_back(view(r));
    return ok(200, json::array(out));
}

// The waiting question as an object, or null.
std::string Api::question() const {
    const auto q = app_.loggedOperator.question();
    if (!q) return json::null;
    std::string text = q->view.text;
    // Carriage returns become newlines for the page's text.
    std::replace(text.begin(), text.end(), '\r', '\n');
    std::vector<std::string> buttons;
    for (const auto& b : q->view.buttons) buttons.push_back(json::str(b));
    return json::object({{"id", json::num(q->id)},
                         {"title", json::str(q->view.title)},
                         {"text", json::str(text)},
                         {"buttons", json::array(buttons)}});
}

HttpReply Api::questions() {
    const std::string q = question();
    // An array of at most one question, since one waits at a time.
    return ok(200, q == json::null ? "[]" : json::array({q}));
}

// A non-numeric id or a body without a numeric button is 400. The button's range is checked before
// the id's, so a bad button gives 400 even for a question not waiting.
HttpReply Api::answer(const HttpRequest& r, const std::string& id) {
    const auto n = parseWhole(id);
    const auto o = json::parseFlatObject(r.body);
    if (!n || !o || !o->count("button") || o->at("button").kind != json::Value::Number)
        return error(400, "the body is {\"button\": n}");
    const long long button = o->at("button").number;
    // Out of int's range they are no question's and no button's (cut to an
    // int, 4294967297 would be button 1).
    constexpr long long kMax = std::numeric_limits<int>::max();
    if (button < 1 || button > kMax) return error(400, "no button " + std::to_string(button));
    if (*n < 1 || *n > kMax) return error(409, "question " + id + " is not waiting");
    switch (app_.loggedOperator.answer(static_cast<int>(*n), static_cast<int>(button), "HTTP")) {
    case LoggedOperator::Remote::Taken: return ok(200, json::object({{"id", json::num(*n)}, {"button", json::num(button)}}));
    case LoggedOperator::Remote::BadButton: return error(400, "no button " + std::to_string(button));
    default: return error(409, "question " + id + " is not waiting");
    }
}

HttpReply Api::console(const HttpRequest& r) {
    const auto o = json::parseFlatObject(r.body);
    if (!o || !o->count("line") || o->at("line").kind != json::Value::String) return error(400, "the body is {\"line\": \"...\"}");
    // While App is pausing inside a frame the console line is refused with 503 and Retry-After: 1
    // rather than run; otherwise it runs inside app_.entry.
    if (app_.pausing()) {
        HttpReply busy = error(503, "the bridge is in the middle of a frame; try again");
        busy.headers.emplace_back("Retry-After", "1");
        return busy;
    }
    std::string out;
    const std::string line = o->at("line").text;
    app_.entry([&] { out = app_.console.execute(line); });
    return ok(200, json::object({{"output", json::str(out)}}));
}

HttpReply Api::logTail() {
    // Only the last 16384 bytes are read; when the file is larger, the cut first line is skipped
    // by starting after the first newline. A last line without a newline is left out, and at most
    // the last 40 lines are returned.
    std::ifstream in(app_.traffic.path(), std::ios::binary);
    std::vector<std::string> out;
    if (in) {
        in.seekg(0, std::ios::end);
        const auto size = static_cast<long long>(in.tellg());
        in.seekg(std::max(0LL, size - 16384));
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> all;
        std::size_t start = size > 16384 ? text.find('\n') + 1 : 0;
        for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
            all.push_back(text.substr(start, nl - start));
        for (std::size_t i = all.size() > 40 ? all.size() - 40 : 0; i < all.size(); ++i) out.push_back(json::str(all[i]));
    }
    return ok(200, json::array(out));
}

// Receipts map to printed, refused or interrupted, commands to done or refused. Example: a receipt
// moved to the errors folder while interrupted gets "interrupted", and its description becomes
// errors.
void Api::moved(const MoveOutcome& m) {
    KeyRecord r;
    r.command = !m.fromReceipts;
    r.name = m.name;
    r.number = m.number;
    // A held file gets no archive path.
    r.archive = m.held ? "" : m.placed;
    r.at = nowSeconds();
    if (m.fromReceipts) r.state = m.toErrors ? (m.interrupted ? "interrupted" : "refused") : "printed";
    else r.state = m.toErrors ? "refused" : "done";
    if (m.toErrors) r.errors = m.description;
    // Only receipts that were not held count as printed or refused, and only receipts become the
    // status's "last".
    if (m.fromReceipts && !m.held) (m.toErrors ? counts_.refused : counts_.printed) += 1;
    if (m.fromReceipts)
        last_ = json::object({{"name", json::str(m.name)},
                              {"state", json::str(r.state)},
                              {"number", m.number >= 0 ? json::num(m.number) : json::null},
                              {"at", json::str(isoTime(r.at))}});
    // A failed record update is reported to the operator rather than thrown back into the move
    // that called here.
    try {
        keys_->update(r);
    } catch (const std::exception& e) {
        app_.op.notifyOnly(std::string("the HTTP key record could not be updated: ") + e.what());
    }
    // onChange runs after every move, whether the update succeeded or not.
    if (onChange) onChange();
}

// Keys whose files moved while no bridge was there to see it (killed
// between the print and the record): their fate is read from the folders.
void Api::settleUnfinished() {
    const Settings& s = app_.settings;
    // A file still in its input folder has not been handled yet, and its key is left unfinished.
    for (KeyRecord r : keys_->unfinished()) {
        const fs::path input = r.command ? s.commandFolder() : s.receiptFolder();
        std::error_code ec;
        if (fs::exists(input / r.name, ec)) continue;
        const std::string stem = stemOf(r.name);
        const fs::path err = fs::path(s.errorFolder()) / errName(r.name, !r.command);
        // An error file means refusal; its description file becomes the errors, and a description
        // containing "prekinut" marks it interrupted.
        if (fs::exists(err, ec)) {
            r.archive = err.string();  // as a refusal seen live says
            std::ifstream in(fs::path(s.errorFolder()) / opisName(r.name, !r.command), std::ios::binary);
            r.errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            r.state = r.errors.find("prekinut") != std::string::npos ? "interrupted" : "refused";
        } else {
            r.state = r.command ? "done" : "printed";
            // Every day folder of the archive is searched. A command matches by exact name; a
            // receipt also matches stem + "." + number + ".bon". Example: "00042.bon" and
            // "00042.17.bon" (12 characters): substr(6, 12 - 10) gives "17", the number.
            for (fs::directory_iterator day(s.archiveFolder(), ec), end; !ec && day != end; day.increment(ec))
                for (fs::directory_iterator f(day->path(), ec), fend; !ec && f != fend; f.increment(ec)) {
                    const std::string n = f->path().filename().string();
                    if (n == r.name) r.archive = f->path().string();
                    if (!r.command && n.rfind(stem + ".", 0) == 0 && n.size() > stem.size() + 5 &&
                        n.compare(n.size() - 4, 4, ".bon") == 0) {
                        r.archive = f->path().string();
                        r.number = parseWhole(n.substr(stem.size() + 1, n.size() - stem.size() - 5)).value_or(-1);
                    }
                }
            // Neither an error file nor an archived copy: the file is gone unprinted as far as the
            // folders show.
            if (r.archive.empty()) r.state = "interrupted";  // gone without a trace
        }
        r.at = nowSeconds();
        keys_->update(r);
    }
}

// The next five-digit name of the counter that no file in the receipt
// folder, today's archive or the error folder uses.
std::string Api::nextReceiptName() {
    const Settings& s = app_.settings;
    // The folders are listed once, before the tries, and each try takes the counter's next number.
    const LocalDateTime now = app_.ports.clock->now();
    const fs::path today = fs::path(s.archiveFolder()) / datedFolderName(now.year, now.month, now.day);
    const auto list = [](const fs::path& folder) {
        std::vector<std::string> names;
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            names.push_back(it->path().filename().string());
        return names;
    };
    const std::vector<std::string> archived = list(today), waiting = list(s.receiptFolder());
    for (int tries = 0; tries < 100000; ++tries) {
        // The counter wraps at 100000, and 0 is skipped so "00000" is never given.
        const long long n = keys_->nextNumber() % 100000;
        if (n == 0) continue;
        char stem[8];
        std::snprintf(stem, sizeof stem, "%05lld", n);
        const std::string name = std::string(stem) + ".bon";
        std::error_code ec;
        // A waiting file with the same first five characters (00001.BON,
        // 00001a.bon) would share our archive and error names; the last
        // receipt's name is one intake does not take again.
        const bool used = fs::exists(fs::path(s.errorFolder()) / (std::string(stem) + ".err"), ec) ||
                          app_.receipt.BonFileName == name ||
                          std::any_of(waiting.begin(), waiting.end(),
                                      [&](const std::string& w) { return w.rfind(stem, 0) == 0; }) ||
                          std::any_of(archived.begin(), archived.end(),
                                      [&](const std::string& a) { return a.rfind(std::string(stem) + ".", 0) == 0; });
        if (!used) return name;
    }
    // All 99,999 five-digit names are taken.
    throw PlatformError("no free receipt name is left");
}

}  // namespace kestora
