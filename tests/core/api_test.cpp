// The HTTP interface's core on the simulated device: receipts and command
// files posted with a key and followed to their fate, the keys' answers
// across a restart, the waiting question answered from outside, the
// console, the token, and the little JSON it reads and writes.
#include <gtest/gtest.h>

#include <fstream>

#include "intake/receipt_record.h"
#include "receipt_text.h"
#include "remote/api.h"
#include "remote/json.h"
#include "sim_bench.h"

namespace kestora::test {
namespace {

namespace fs = std::filesystem;

// One member of a rendered object: a string's text (unescaped), otherwise
// the value as written.
std::string field(const std::string& body, const std::string& name) {
    const std::string tag = "\"" + name + "\":";
    const auto at = body.find(tag);
    if (at == std::string::npos) return "<missing>";
    std::size_t i = at + tag.size();
    if (body[i] == '"') {
        std::string out;
        for (++i; i < body.size() && body[i] != '"'; ++i) {
            if (body[i] != '\\') {
                out += body[i];
            } else if (body[++i] == 'u') {
                out += static_cast<char>(std::stoi(body.substr(i + 1, 4), nullptr, 16));  // ASCII is enough here
                i += 4;
            } else {
                out += body[i];
            }
        }
        return out;
    }
    const std::size_t end = body[i] == '[' ? body.find(']', i) + 1 : body.find_first_of(",}", i);
    return body.substr(i, end - i);
}

HttpRequest request(std::string method, std::string path, std::string body = "",
                    std::map<std::string, std::string> headers = {}) {
    HttpRequest r;
    r.method = std::move(method);
    r.path = std::move(path);
    r.body = std::move(body);
    r.headers = std::move(headers);
    return r;
}

// Model 1 with bread known to the device and the table, started, and the
// interface over it.
struct ApiShop : SimBench {
    explicit ApiShop(ApiSettings s = {}) : SimBench(1) {
        start();
        article(5, kHleb.code, kHleb.name, kHleb.cents, kHleb.tax);
        open(s);
    }
    // A new interface on the same working folder, as after a restart.
    void open(ApiSettings s = {}) {
        api.reset();
        api = std::make_unique<Api>(app(), dir.path, std::move(s));
    }
    HttpReply call(const HttpRequest& r) { return api->handle(r); }
    HttpReply post(const std::string& key, const std::string& body, const std::string& path = "/api/v1/receipts") {
        return call(request("POST", path, body, {{"idempotency-key", key}}));
    }
    HttpReply get(const std::string& path, const std::string& wait = "") {
        HttpRequest r = request("GET", path);
        if (!wait.empty()) r.query["wait"] = wait;
        return call(r);
    }
    int printed() const { return static_cast<int>(sim.journal().ofKind("receipt").size()); }
    std::unique_ptr<Api> api;
};

}  // namespace

// A receipt posted is printed once and its key answers with the number the
// device gave and where the file went; the same key and body again is the
// same record, before and after the print.
TEST(ApiReceipts, APostedReceiptIsPrintedOnceAndItsKeyFollowsIt) {
    ApiShop s;
    int changes = 0;
    s.api->onChange = [&] { ++changes; };
    const std::string body = receipt({kHleb});
    const HttpReply first = s.post("order-1", body);
    EXPECT_EQ(first.status, 202) << first.body;
    EXPECT_EQ(field(first.body, "name"), "00001.bon");
    EXPECT_EQ(field(first.body, "state"), "queued");
    const std::vector<std::pair<std::string, std::string>> location{{"Location", "/api/v1/receipts/order-1"}};
    EXPECT_NE(std::find(first.headers.begin(), first.headers.end(), location[0]), first.headers.end());
    EXPECT_EQ(read(s.folder("Bon") / "00001.bon"), body);

    const HttpReply again = s.post("order-1", body);
    EXPECT_EQ(again.status, 200) << again.body;
    EXPECT_EQ(field(again.body, "name"), "00001.bon");
    EXPECT_EQ(namesIn(s.folder("Bon")), std::vector<std::string>{"00001.bon"}) << "no second file";

    s.run(3000);
    EXPECT_EQ(s.printed(), 1);
    EXPECT_GT(changes, 0) << "long polls are told";
    const HttpReply after = s.post("order-1", body);
    const HttpReply got = s.get("/api/v1/receipts/order-1");
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(after.body, got.body) << "both answers agree";
    EXPECT_EQ(field(got.body, "state"), "printed");
    EXPECT_EQ(field(got.body, "number"), "1");
    EXPECT_EQ(field(got.body, "archive"), (s.archive() / "00001.1.bon").string());
    EXPECT_EQ(field(got.body, "errors"), "[]");
    s.run(3000);
    EXPECT_EQ(s.printed(), 1) << "never printed again";
    EXPECT_TRUE(namesIn(s.folder("Bon")).empty());

    const HttpReply status = s.get("/api/v1/status");
    EXPECT_EQ(status.status, 200);
    EXPECT_EQ(field(status.body, "model"), "1");
    EXPECT_EQ(field(status.body, "intake"), "on");
    EXPECT_EQ(field(status.body, "printed"), "1");
    EXPECT_EQ(field(status.body, "waiting"), "0");
    EXPECT_NE(status.body.find("\"last\":{\"name\":\"00001.bon\",\"state\":\"printed\",\"number\":1,"), std::string::npos)
        << status.body;
}

// A key used again for other bytes, or for a command file, is a conflict and
// writes nothing; the first record stands.
TEST(ApiReceipts, AKeyUsedForAnotherBodyIsAConflict) {
    ApiShop s;
    ASSERT_EQ(s.post("k", receipt({kHleb})).status, 202);
    const HttpReply other = s.post("k", receipt({kHleb, kHleb}));
    EXPECT_EQ(other.status, 409) << other.body;
    EXPECT_NE(field(other.body, "error"), "<missing>");
    const HttpReply command = s.post("k", R"({"name":"OF.sys","content":""})", "/api/v1/commands");
    EXPECT_EQ(command.status, 409) << command.body;
    EXPECT_EQ(namesIn(s.folder("Bon")), std::vector<std::string>{"00001.bon"});
    EXPECT_TRUE(namesIn(s.folder("UKasu")).empty());
    s.run(3000);
    EXPECT_EQ(s.printed(), 1);
    EXPECT_EQ(s.get("/api/v1/commands/k").status, 404) << "a receipt's key is not a command's";
}

TEST(ApiReceipts, ABadKeyOrAnOversizedBodyIsRefusedAndWritesNothing) {
    ApiShop s;
    struct Case {
        const char* what;
        std::map<std::string, std::string> headers;
        std::size_t bodySize;  // 0: a good receipt
        int status;
    };
    const Case cases[] = {
        {"no key", {}, 0, 400},
        {"an empty key", {{"idempotency-key", ""}}, 0, 400},
        {"65 characters", {{"idempotency-key", std::string(65, 'a')}}, 0, 400},
        {"a blank", {{"idempotency-key", "a b"}}, 0, 400},
        {"a slash", {{"idempotency-key", "a/b"}}, 0, 400},
        {"a dot", {{"idempotency-key", "a.b"}}, 0, 400},
        {"a letter outside ASCII", {{"idempotency-key", "klju\xC4\x8D"}}, 0, 400},
        {"a byte over 1 MiB", {{"idempotency-key", "big"}}, Api::kMaxBody + 1, 413},
        {"a bad key and a big body", {{"idempotency-key", "a b"}}, Api::kMaxBody + 1, 400},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const HttpReply r =
            s.call(request("POST", "/api/v1/receipts", k.bodySize ? std::string(k.bodySize, '1') : receipt({kHleb}), k.headers));
        EXPECT_EQ(r.status, k.status) << r.body;
        EXPECT_NE(field(r.body, "error"), "<missing>");
        EXPECT_TRUE(namesIn(s.folder("Bon")).empty());
    }
    EXPECT_EQ(s.get("/api/v1/receipts/big").status, 404) << "a refused post keeps no key";
    // The limit itself is taken (the receipt is then refused by intake).
    EXPECT_EQ(s.post(std::string(64, 'z'), std::string(Api::kMaxBody, '1')).status, 202);
    EXPECT_EQ(s.get("/api/v1/receipts/unknown").status, 404);
}

// A receipt the bridge refuses: the key says refused, with the lines of the
// description the error folder holds.
TEST(ApiReceipts, ARefusedReceiptCarriesItsDescription) {
    ApiShop s;
    ASSERT_EQ(s.post("bad", "garbage\r\n").status, 202);
    s.run(3000);
    const HttpReply r = s.get("/api/v1/receipts/bad");
    EXPECT_EQ(field(r.body, "state"), "refused") << r.body;
    EXPECT_EQ(field(r.body, "number"), "null");
    EXPECT_EQ(field(r.body, "archive"), (s.folder("IzKase") / "00001.err").string());
    // The description's lines, its empty lines left out.
    ASSERT_EQ(read(s.folder("IzKase") / "00001.opis"),
              "\r\nU bonu ne postoji nijedan red.\r\nSuma ukupne prodaje u racunu je 0!\r\n");
    EXPECT_EQ(field(r.body, "errors"), R"(["U bonu ne postoji nijedan red.","Suma ukupne prodaje u racunu je 0!"])");
    EXPECT_EQ(field(s.get("/api/v1/status").body, "refused"), "1");
}

// A long poll is held while the receipt waits or prints, and answered at
// once when it is final; wait is capped at 60 s.
TEST(ApiReceipts, ALongPollWaitsOnlyForAReceiptNotYetFinal) {
    ApiShop s;
    ASSERT_EQ(s.post("poll", receipt({kHleb})).status, 202);
    struct Case {
        const char* wait;
        int status, seconds;
    };
    const Case cases[] = {{"10", 200, 10}, {"600", 200, 60}, {"0", 200, 0}, {"-1", 400, 0}, {"soon", 400, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.wait);
        const HttpReply r = s.get("/api/v1/receipts/poll", k.wait);
        EXPECT_EQ(r.status, k.status) << r.body;
        EXPECT_EQ(r.waitSeconds, k.seconds);
    }
    EXPECT_EQ(s.get("/api/v1/receipts/poll").waitSeconds, 0) << "no wait asked";
    ASSERT_TRUE(s.runUntil([&] { return s.app().receipt.ReceiptSending; }, 3000));
    const HttpReply printing = s.get("/api/v1/receipts/poll", "10");
    EXPECT_EQ(field(printing.body, "state"), "printing");
    EXPECT_EQ(printing.waitSeconds, 10);
    EXPECT_NE(field(s.get("/api/v1/status").body, "receipt"), "null");
    s.run(3000);
    const HttpReply done = s.get("/api/v1/receipts/poll", "10");
    EXPECT_EQ(field(done.body, "state"), "printed");
    EXPECT_EQ(done.waitSeconds, 0);
}

// The counter's next name is one no file of the receipt folder, today's
// archive or the error folder uses (by its first five characters, which name
// its archive and error files); other days do not count, and the counter
// outlives the interface.
TEST(ApiReceipts, TheNameCounterSkipsNamesInUse) {
    ApiShop s;
    s.app().Form1.Timer.setEnabled(false);  // the planted files stay where they are
    std::ofstream(s.folder("Bon") / "00001.bon") << "x";
    std::ofstream(s.folder("Bon") / "00002.BON") << "x";
    fs::create_directories(s.archive());
    std::ofstream(s.archive() / "00003.7.bon") << "x";
    std::ofstream(s.folder("IzKase") / "00004.err") << "x";
    fs::create_directories(s.folder("Arhiva") / "9-12-2026");
    std::ofstream(s.folder("Arhiva") / "9-12-2026" / "00005.1.bon") << "x";
    EXPECT_EQ(field(s.post("a", "1").body, "name"), "00005.bon");
    EXPECT_EQ(field(s.post("b", "2").body, "name"), "00006.bon");
    for (const auto& n : namesIn(s.folder("Bon"))) fs::remove(s.folder("Bon") / n);
    s.open();
    EXPECT_EQ(field(s.post("c", "3").body, "name"), "00007.bon") << "the counter is kept on disk";
}

// Intake does not take the last receipt's name again, even on the next day
// when today's archive no longer shows it: the counter passes it over.
TEST(ApiReceipts, TheNameCounterSkipsTheLastReceiptsName) {
    ApiShop s;
    s.drop("00001.bon", receipt({kHleb}));
    s.run(3000);
    ASSERT_EQ(s.printed(), 1);
    s.clock.current.day = 11;
    const HttpReply r = s.post("next-day", receipt({kHleb}));
    EXPECT_EQ(field(r.body, "name"), "00002.bon");
    s.run(3000);
    EXPECT_EQ(s.printed(), 2);
    EXPECT_EQ(field(s.get("/api/v1/receipts/next-day").body, "state"), "printed");
}

// A file another program drops under a name a key once had must not change
// that key's answer.
TEST(ApiReceipts, AKeysFinalAnswerIsNotTakenByALaterFileOfTheSameName) {
    ApiShop s;
    ASSERT_EQ(s.post("mine", receipt({kHleb})).status, 202);
    s.run(3000);
    const std::string before = s.get("/api/v1/receipts/mine").body;
    ASSERT_EQ(field(before, "number"), "1") << before;
    // Intake does not take the last receipt's name again at once.
    s.drop("00777.bon", receipt({kHleb}));
    s.run(3000);
    s.drop("00001.bon", receipt({kHleb, kHleb}));
    s.run(3000);
    ASSERT_EQ(s.printed(), 3);
    ASSERT_TRUE(fs::exists(s.archive() / "00001.3.bon"));
    EXPECT_EQ(s.get("/api/v1/receipts/mine").body, before);

    ASSERT_EQ(s.post("door", R"({"name":"OF.sys","content":""})", "/api/v1/commands").status, 202);
    s.run(3000);
    const std::string door = s.get("/api/v1/commands/door").body;
    ASSERT_EQ(field(door, "state"), "done") << door;
    s.drop("OF.sys", "", "UKasu");
    s.run(3000);
    EXPECT_EQ(s.get("/api/v1/commands/door").body, door);
}

// Command files: carried out, refused with the refusal's text, and bodies
// that are not a command file.
TEST(ApiCommands, ACommandFileIsFollowedToItsFate) {
    ApiShop s;
    struct Case {
        const char* what;
        std::string body;
        int status;
        const char* state;   // after the run; "" when nothing is written
        const char* error;   // a piece of the errors
    };
    const Case cases[] = {
        {"the drawer", R"({"name":"OF.sys","content":""})", 202, "done", ""},
        {"a printer's command", R"({"name":"DI.sys","content":""})", 202, "refused", "samo kod stampaca"},
        {"an unknown command", R"({"name":"XX.sys","content":"1"})", 202, "refused", "Nepoznata komanda"},
        {"not JSON", "OF.sys", 400, "", ""},
        {"no content", R"({"name":"OF.sys"})", 400, "", ""},
        {"a name that is a number", R"({"name":5,"content":""})", 400, "", ""},
        {"a name with a folder", R"({"name":"../OF.sys","content":""})", 400, "", ""},
        {"a hidden name", R"({"name":".OF.sys","content":""})", 400, "", ""},
        {"an empty name", R"({"name":"","content":""})", 400, "", ""},
        {"nested", R"({"name":"OF.sys","content":{"a":1}})", 400, "", ""},
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::string key = "cmd" + std::to_string(++n);
        const HttpReply r = s.post(key, k.body, "/api/v1/commands");
        EXPECT_EQ(r.status, k.status) << r.body;
        if (k.status != 202) {
            EXPECT_TRUE(namesIn(s.folder("UKasu")).empty());
            EXPECT_EQ(s.get("/api/v1/commands/" + key).status, 404);
            continue;
        }
        EXPECT_EQ(field(r.body, "state"), "queued");
        s.run(3000);
        const HttpReply got = s.get("/api/v1/commands/" + key);
        EXPECT_EQ(field(got.body, "state"), k.state) << got.body;
        EXPECT_NE(field(got.body, "errors").find(k.error), std::string::npos) << got.body;
        EXPECT_EQ(s.get("/api/v1/receipts/" + key).status, 404) << "a command's key is not a receipt's";
    }
    EXPECT_TRUE(namesIn(s.folder("UKasu")).empty());
    EXPECT_EQ(s.printed(), 0);
    EXPECT_EQ(s.sim.journal().ofKind("drawer").size(), 1u);
}

// The file of a command that still waits is not replaced by another post.
TEST(ApiCommands, ACommandFileWaitingIsNotReplaced) {
    ApiShop s;
    s.app().Form1.Timer.setEnabled(false);
    ASSERT_EQ(s.post("one", R"({"name":"OF.sys","content":"1"})", "/api/v1/commands").status, 202);
    EXPECT_EQ(s.post("two", R"({"name":"OF.sys","content":"2"})", "/api/v1/commands").status, 409);
    EXPECT_EQ(read(s.folder("UKasu") / "OF.sys"), "1");
}

// The token guards every /api/ request: without it nothing is done; the page
// itself holds no data and needs none. A browser page of another origin is
// refused unless it is the one allowed.
TEST(ApiAccess, WithATokenEveryApiRequestNeedsIt) {
    ApiShop s({"s3cret", "http://kasa.example"});
    const std::pair<std::string, std::string> keyHeader{"idempotency-key", "k"};
    const char* const wrong[] = {nullptr, "", "Bearer", "Bearer ", "Bearer s3cre", "Bearer s3cret2", "bearer s3cret",
                                 "Basic s3cret", "s3cret"};
    const HttpRequest requests[] = {
        request("POST", "/api/v1/receipts", receipt({kHleb})),
        request("POST", "/api/v1/commands", R"({"name":"OF.sys","content":""})"),
        request("GET", "/api/v1/status"),
        request("GET", "/api/v1/receipts/k"),
        request("GET", "/api/v1/questions"),
        request("POST", "/api/v1/questions/1", R"({"button":1})"),
        request("POST", "/api/v1/console", R"({"line":"click BtnStart1"})"),
        request("GET", "/api/v1/log"),
    };
    for (HttpRequest r : requests) {
        r.headers.insert(keyHeader);
        for (const char* auth : wrong) {
            SCOPED_TRACE(r.method + " " + r.path + " with " + (auth ? auth : "no Authorization"));
            HttpRequest q = r;
            if (auth) q.headers["authorization"] = auth;
            const HttpReply a = s.call(q);
            EXPECT_EQ(a.status, 401) << a.body;
        }
    }
    EXPECT_TRUE(namesIn(s.folder("Bon")).empty());
    EXPECT_TRUE(namesIn(s.folder("UKasu")).empty());
    EXPECT_TRUE(s.app().Form1.Running) << "the console line was not run";

    const HttpReply page = s.call(request("GET", "/"));
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.contentType.rfind("text/html", 0), 0u);
    EXPECT_EQ(page.body.find("http://"), std::string::npos) << "nothing loaded from elsewhere";
    EXPECT_EQ(page.body.find("https://"), std::string::npos);

    const std::map<std::string, std::string> good{{"authorization", "Bearer s3cret"}, {"idempotency-key", "k"}};
    EXPECT_EQ(s.call(request("POST", "/api/v1/receipts", receipt({kHleb}), good)).status, 202);
    EXPECT_EQ(s.call(request("GET", "/api/v1/receipts/k", "", good)).status, 200);

    struct Origin {
        const char* origin;
        int status;
        bool allowHeader;
    };
    const Origin origins[] = {{"http://evil.example", 403, false},
                              {"http://kasa.example", 202, true},
                              {"http://127.0.0.1:8417", 202, false}};
    for (const Origin& o : origins) {
        SCOPED_TRACE(o.origin);
        auto h = good;
        h["origin"] = o.origin;
        h["host"] = "127.0.0.1:8417";
        h["idempotency-key"] = std::string("o") + std::to_string(o.status) + (o.allowHeader ? "a" : "");
        const HttpReply a = s.call(request("POST", "/api/v1/receipts", receipt({kHleb, kHleb}), h));
        EXPECT_EQ(a.status, o.status) << a.body;
        const bool allowed = std::any_of(a.headers.begin(), a.headers.end(), [](const auto& p) {
            return p.first == "Access-Control-Allow-Origin";
        });
        EXPECT_EQ(allowed, o.allowHeader);
    }
    EXPECT_EQ(namesIn(s.folder("Bon")).size(), 3u) << "the refused origin wrote nothing";
}

// The waiting question is read and answered over HTTP as the operator would:
// the dialog closes with that button, the first answer wins, a bad button or
// a question no longer waiting is refused. The question here is the one a
// restart asks about a receipt it may have printed.
TEST(ApiQuestions, TheWaitingQuestionIsAnsweredFromOutside) {
    struct Case {
        int button;
        const char* state;
        int printed;
        const char* where;
    };
    const Case cases[] = {
        {1, "printed", 0, "Arhiva/10-12-2026/00001.0.bon"},  // Odstampan
        {2, "interrupted", 0, "IzKase/00001.err"},           // Greska
        {3, "printed", 1, "Arhiva/10-12-2026/00001.1.bon"},  // Ponovo
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.button);
        ApiShop s;
        s.app().Form1.Timer.setEnabled(false);
        ASSERT_EQ(s.post("q", receipt({kHleb})).status, 202);
        ReceiptRecord(s.dir.path / "RacunUToku.dat").sent(s.folder("Bon") / "00001.bon", {"00001.bon", 0, 0, 0, 3, false, 7});
        int shown = 0;
        s.op.whileShown = [&] {
            ++shown;
            const HttpReply q = s.get("/api/v1/questions");
            ASSERT_EQ(q.status, 200);
            EXPECT_EQ(field(q.body, "title"), "Prekinut racun");
            EXPECT_EQ(field(q.body, "buttons"), R"(["Odstampan","Greska","Ponovo"])");
            const std::string id = field(q.body, "id");
            EXPECT_EQ(field(s.get("/api/v1/status").body, "title"), "Prekinut racun");
            const auto answer = [&](const std::string& to, const std::string& body) {
                return s.call(request("POST", "/api/v1/questions/" + to, body)).status;
            };
            struct Bad {
                std::string id, body;
                int status;
            };
            const long long n = std::stoll(id);
            const Bad bad[] = {
                {id, R"({"button":0})", 400},
                {id, R"({"button":-1})", 400},
                {id, R"({"button":4})", 400},
                {id, R"({"button":4294967297})", 400},
                {id, R"({"button":"1"})", 400},
                {id, "1", 400},
                {id, R"({"button":1,"button":2})", 400},
                {std::to_string(n + 1), R"({"button":1})", 409},
                {std::to_string(n + 4294967296LL), R"({"button":1})", 409},
            };
            for (const Bad& b : bad) EXPECT_EQ(answer(b.id, b.body), b.status) << b.id << " " << b.body;
            EXPECT_EQ(answer(id, "{\"button\":" + std::to_string(k.button) + "}"), 200);
            EXPECT_EQ(answer(id, R"({"button":1})"), 409) << "the first answer wins";
            EXPECT_EQ(s.get("/api/v1/questions").body, "[]");
        };
        s.op.answers = {3};  // what the operator would have pressed: the HTTP answer overrides it
        s.app().Form1.Timer.setEnabled(true);
        s.run(3000);
        s.op.whileShown = nullptr;
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(s.op.closedFromOutside, 1) << "the dialog was closed";
        EXPECT_EQ(s.printed(), k.printed);
        EXPECT_TRUE(fs::exists(s.folder(k.where))) << k.where;
        EXPECT_EQ(field(s.get("/api/v1/receipts/q").body, "state"), k.state);
        EXPECT_EQ(s.get("/api/v1/questions").body, "[]");
        EXPECT_EQ(field(s.get("/api/v1/status").body, "question"), "null");
    }
}

TEST(ApiConsole, ALineRunsAsTheHeadlessConsoleRunsIt) {
    ApiShop s;
    struct Case {
        const char* body;
        int status;
        std::string output;  // "*" followed by a piece: the output holds it
    };
    const Case cases[] = {
        {R"({"line":"dance BtnStart"})", 200, "? dance BtnStart: nepoznata komanda\n"},
        {R"({"line":"show TForm1"})", 200, "*BtnStart1 enabled visible \"Stop\""},
        {R"({"line":"click BtnStart1"})", 200, ""},
        {R"({"line":"show TForm1"})", 200, "*BtnStart enabled visible \"Start\""},
        {R"({"line":5})", 400, ""},
        {R"({"lines":"show TForm1"})", 400, ""},
        {"show TForm1", 400, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.body);
        const HttpReply r = s.call(request("POST", "/api/v1/console", k.body));
        EXPECT_EQ(r.status, k.status) << r.body;
        if (k.status != 200) continue;
        const std::string out = field(r.body, "output");
        if (!k.output.empty() && k.output[0] == '*') EXPECT_NE(out.find(k.output.substr(1)), std::string::npos) << out;
        else EXPECT_EQ(out, k.output);
    }
    EXPECT_FALSE(s.app().Form1.Running) << "the click stopped the bridge";
    EXPECT_EQ(s.call(request("GET", "/api/v1/console")).status, 405);
    EXPECT_EQ(s.call(request("GET", "/api/v1/nothing")).status, 404);
}

// A restart: the keys are still there, and a file that reached its end while
// no interface listened is settled from the folders at the first request.
TEST(ApiRestart, KeysSurviveAndFilesMovedMeanwhileAreSettled) {
    struct Case {
        const char* what;
        std::string body;
        std::function<void(ApiShop&)> meanwhile;
        const char* state;
        const char* number;
        const char* archive;  // below the working folder; "" for null
        const char* error;    // a piece of the errors
    };
    const Case cases[] = {
        {"printed", receipt({kHleb}), [](ApiShop& s) { s.run(3000); }, "printed", "1", "Arhiva/10-12-2026/00001.1.bon", ""},
        {"refused", "garbage\r\n", [](ApiShop& s) { s.run(3000); }, "refused", "null", "IzKase/00001.err", "\""},
        {"interrupted",
         receipt({kHleb}),
         [](ApiShop& s) {
             ReceiptRecord(s.dir.path / "RacunUToku.dat").sent(s.folder("Bon") / "00001.bon", {"00001.bon", 0, 0, 0, 3, false, 7});
             s.op.answers = {2};  // Greska
             s.run(3000);
         },
         "interrupted", "null", "IzKase/00001.err", "prekinut"},
        {"gone without a trace", receipt({kHleb}), [](ApiShop& s) { fs::remove(s.folder("Bon") / "00001.bon"); },
         "interrupted", "null", "", ""},
        {"still waiting", receipt({kHleb}), [](ApiShop&) {}, "queued", "null", "", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ApiShop s;
        s.app().Form1.Timer.setEnabled(false);
        ASSERT_EQ(s.post("kept", k.body).status, 202);
        s.api.reset();
        s.app().Form1.Timer.setEnabled(true);
        k.meanwhile(s);
        s.app().Form1.Timer.setEnabled(false);
        s.open();
        const HttpReply r = s.get("/api/v1/receipts/kept");
        ASSERT_EQ(r.status, 200) << r.body;
        EXPECT_EQ(field(r.body, "state"), k.state) << r.body;
        EXPECT_EQ(field(r.body, "number"), k.number);
        EXPECT_EQ(field(r.body, "archive"), *k.archive ? (s.dir.path / k.archive).string() : "null");
        EXPECT_NE(field(r.body, "errors").find(k.error), std::string::npos) << r.body;
        EXPECT_EQ(s.post("kept", k.body).status, 200) << "the same key and body: the same record";
        EXPECT_EQ(s.post("kept", k.body + " ").status, 409);
        EXPECT_EQ(s.get("/api/v1/receipts/kept").body, r.body);
    }
}

// Requests are read as flat objects of strings, whole numbers, true, false
// and null; anything else is refused as a whole.
TEST(ApiJson, FlatObjectsAreReadAndEverythingElseRefused) {
    struct Case {
        std::string text;
        bool ok;
        const char* key = "";
        json::Value::Kind kind = json::Value::Null;
        std::string textValue = "";
        long long number = 0;
    };
    const Case cases[] = {
        {"{}", true},
        {" \r\n\t{ } \n", true},
        {R"({"a":"b"})", true, "a", json::Value::String, "b"},
        {R"({"a" : -42 })", true, "a", json::Value::Number, "", -42},
        {R"({"a":0})", true, "a", json::Value::Number, "", 0},
        {R"({"a":999999999999999})", true, "a", json::Value::Number, "", 999999999999999LL},
        {R"({"a":true})", true, "a", json::Value::Bool, "", 1},
        {R"({"a":false})", true, "a", json::Value::Bool, "", 0},
        {R"({"a":null})", true, "a", json::Value::Null},
        {R"({"a":"\"\\\/\b\f\n\r\t"})", true, "a", json::Value::String, "\"\\/\b\f\n\r\t"},
        {R"({"a":"\u00e9\u0416"})", true, "a", json::Value::String, "\xC3\xA9\xD0\x96"},
        {R"({"a":"\ud83d\ude00"})", true, "a", json::Value::String, "\xF0\x9F\x98\x80"},
        {R"({"a":"\u0000"})", true, "a", json::Value::String, std::string(1, '\0')},
        {"{\"a\":\"\xD0\x96\xF0\x9F\x98\x80\"}", true, "a", json::Value::String, "\xD0\x96\xF0\x9F\x98\x80"},
        {"", false},
        {"[]", false},
        {"\"a\"", false},
        {"{", false},
        {R"({"a":1)", false},
        {R"({"a":1,})", false},
        {R"({,})", false},
        {R"({"a"})", false},
        {R"({a:1})", false},
        {R"({'a':1})", false},
        {R"({"a":1}{})", false},
        {R"({"a":1} x)", false},
        {std::string("{\"a\":1}\0", 8), false},
        {R"({"a":1,"a":1})", false},
        {R"({"a":{}})", false},
        {R"({"a":[1]})", false},
        {R"({"a":1.5})", false},
        {R"({"a":1e3})", false},
        {R"({"a":01})", false},
        {R"({"a":+1})", false},
        {R"({"a":-})", false},
        {R"({"a":1234567890123456})", false},
        {R"({"a":tru})", false},
        {R"({"a":nulls})", false},
        {R"({"a":"\x"})", false},
        {R"({"a":"\u12"})", false},
        {R"({"a":"\u12G4"})", false},
        {R"({"a":"\ud83d"})", false},
        {R"({"a":"\ud83d\u0041"})", false},
        {R"({"a":"\ud83d\ud83d"})", false},
        {R"({"a":"\ude00"})", false},
        {"{\"a\":\"tab\there\"}", false},
        {"{\"a\":\"\x01\"}", false},
        {"{\"a\":\"unterminated}", false},
        {"{\"a\":\"\xFF\"}", false},
        {"{\"a\":\"\xC0\xAF\"}", false},
        {"{\"a\":\"\xE0\x80\xAF\"}", false},
        {"{\"a\":\"\xED\xA0\x80\"}", false},
        {"{\"a\":\"\xF4\x90\x80\x80\"}", false},
        {"{\"a\":\"\xF8\x88\x80\x80\x80\"}", false},
        {"{\"a\":\"\xD0\"}", false},
        {"\xEF\xBB\xBF{}", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::PrintToString(k.text));
        const auto o = json::parseFlatObject(k.text);
        ASSERT_EQ(o.has_value(), k.ok);
        if (!o || !*k.key) continue;
        ASSERT_EQ(o->size(), 1u);
        const json::Value& v = o->at(k.key);
        EXPECT_EQ(v.kind, k.kind);
        EXPECT_EQ(v.text, k.textValue);
        EXPECT_EQ(v.number, k.number);
    }
    const auto two = json::parseFlatObject(R"({"name":"OF.sys","content":"a\r\nb"})");
    ASSERT_TRUE(two);
    EXPECT_EQ(two->at("content").text, "a\r\nb");
}

// Strings written into answers are always valid JSON in UTF-8: quotes,
// backslashes and control bytes escaped, every byte that is not part of a
// well-formed UTF-8 sequence replaced by U+FFFD.
TEST(ApiJson, StringsAreEscapedAndKeptValidUtf8) {
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"", "\"\""},
        {"a\"b\\c/", "\"a\\\"b\\\\c/\""},
        {std::string("\0\x01\x1f\n\r\t", 6), "\"\\u0000\\u0001\\u001f\\u000a\\u000d\\u0009\""},
        {"\x7f", "\"\x7f\""},
        {"\xD0\x96\xE2\x82\xAC\xF0\x9F\x98\x80", "\"\xD0\x96\xE2\x82\xAC\xF0\x9F\x98\x80\""},
        {"\xEF\xBF\xBF\xF4\x8F\xBF\xBF", "\"\xEF\xBF\xBF\xF4\x8F\xBF\xBF\""},
        {"a\xFF" "b", "\"a" + r + "b\""},
        {"\x80", "\"" + r + "\""},
        {"\xC0\xAF", "\"" + r + r + "\""},
        {"\xC1\xBF", "\"" + r + r + "\""},
        {"\xE0\x80\xAF", "\"" + r + r + r + "\""},
        {"\xE0\x9F\xBF", "\"" + r + r + r + "\""},
        {"\xED\xA0\x80", "\"" + r + r + r + "\""},
        {"\xED\xBF\xBF", "\"" + r + r + r + "\""},
        {"\xF0\x8F\xBF\xBF", "\"" + r + r + r + r + "\""},
        {"\xF4\x90\x80\x80", "\"" + r + r + r + r + "\""},
        {"\xF5\x80\x80\x80", "\"" + r + r + r + r + "\""},
        {"\xE2\x82", "\"" + r + r + "\""},
        {"\xE2\x82" "a", "\"" + r + r + "a\""},
        {"\xF0\x9F\x98", "\"" + r + r + r + "\""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::PrintToString(k.in));
        EXPECT_EQ(json::str(k.in), k.out);
        // What it writes reads back as what it meant.
        const auto back = json::parseFlatObject("{\"v\":" + json::str(k.in) + "}");
        ASSERT_TRUE(back);
    }
    EXPECT_EQ(json::object({{"a\n", json::num(-3)}, {"b", json::array({json::null, json::boolean(true)})}}),
              "{\"a\\u000a\":-3,\"b\":[null,true]}");
}

TEST(ApiKeys, KeysAndTokensAreCheckedExactly) {
    struct KeyCase {
        std::string key;
        bool ok;
    };
    const KeyCase keys[] = {
        {"a", true}, {"AZaz09_-", true}, {std::string(64, 'x'), true}, {"", false}, {std::string(65, 'x'), false},
        {"a b", false}, {"a.b", false}, {"a/b", false}, {"a+b", false}, {"\xC3\xA9", false},
    };
    for (const KeyCase& k : keys) EXPECT_EQ(validKey(k.key), k.ok) << ::testing::PrintToString(k.key);
    EXPECT_FALSE(validKey(std::string("a\0b", 3)));

    struct TokenCase {
        std::string header;
        bool ok;
    };
    const TokenCase tokens[] = {
        {"Bearer t0k", true}, {"Bearer t0", false}, {"Bearer t0kk", false}, {"Bearer t0K", false},
        {"bearer t0k", false}, {"Bearer  t0k", false}, {"t0k", false}, {"", false},
        {std::string("Bearer t0k\0", 11), false},
    };
    for (const TokenCase& t : tokens) EXPECT_EQ(tokenMatches(t.header, "t0k"), t.ok) << ::testing::PrintToString(t.header);
}

}  // namespace kestora::test
