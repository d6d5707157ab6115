// The HTTP interface of the real bridge (--http 127.0.0.1:0) against
// kestora-sim: a receipt posted with a key is printed once however often it
// is posted and across a kill, the refusals, and the waiting question
// answered over HTTP.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "http_client.h"
#include "process.h"
#include "shop_folder.h"

namespace kestora::test {
namespace {

namespace fs = std::filesystem;

std::string keyHeader(const std::string& key) { return "Idempotency-Key: " + key; }

// The rendered value of one member of an answer ("printed" for a string).
std::string member(const std::string& body, const std::string& name) {
    const std::string tag = "\"" + name + "\":";
    const auto at = body.find(tag);
    if (at == std::string::npos) return "<missing>";
    const std::size_t from = at + tag.size();
    if (body[from] == '"') return body.substr(from + 1, body.find('"', from + 1) - from - 1);
    return body.substr(from, body.find_first_of(",}", from) - from);
}

int receiptsIn(const fs::path& dir) { return occurrences(slurp(dir / "journal.txt"), "receipt "); }

}  // namespace

// Posted twice under one key before and after its print: one file, one
// print, and every answer names the same record. A long poll right after the
// post holds its answer until the receipt is printed.
TEST(HttpEndToEnd, AReceiptPostedTwiceWithOneKeyIsPrintedOnce) {
    Shop shop(1);
    Bridge bridge(shop.dir);
    ASSERT_NE(bridge.port, 0) << bridge.process.output;
    const Reply first = http(bridge.port, "POST", "/api/v1/receipts", kReceipt, {keyHeader("sale-1")});
    ASSERT_EQ(first.status, 202) << first.head << first.body;
    EXPECT_NE(first.head.find("Location: /api/v1/receipts/sale-1"), std::string::npos) << first.head;
    const std::string name = member(first.body, "name");
    const Reply again = http(bridge.port, "POST", "/api/v1/receipts", kReceipt, {keyHeader("sale-1")});
    EXPECT_EQ(member(again.body, "name"), name) << again.body;

    const auto asked = std::chrono::steady_clock::now();
    const Reply polled = http(bridge.port, "GET", "/api/v1/receipts/sale-1?wait=10");
    const auto took = std::chrono::steady_clock::now() - asked;
    ASSERT_EQ(polled.status, 200) << polled.body;
    EXPECT_EQ(member(polled.body, "state"), "printed") << polled.body << bridge.process.output;
    EXPECT_LT(took, std::chrono::seconds(10)) << "answered when printed, not at the end of its wait";
    EXPECT_EQ(member(polled.body, "number"), "1");

    const Reply late = http(bridge.port, "POST", "/api/v1/receipts", kReceipt, {keyHeader("sale-1")});
    EXPECT_EQ(late.status, 200);
    EXPECT_EQ(late.body, polled.body) << "both answers agree";
    bridge.process.waitFor("\x01", 1000);  // a second print would have begun by now
    EXPECT_EQ(receiptsIn(shop.dir), 1) << slurp(shop.dir / "journal.txt");
    EXPECT_TRUE(fs::is_empty(shop.dir / "Bon"));
    const Reply status = http(bridge.port, "GET", "/api/v1/status");
    EXPECT_EQ(member(status.body, "printed"), "1") << status.body;
    EXPECT_EQ(member(status.body, "state"), "open") << status.body;
}

// Killed once the device has printed, before or after the file was archived:
// started again, the key still answers with a final state and the receipt is
// not printed a second time. Killed before the archive, the restart asks
// about the receipt and, with nobody to answer, sends it to the error folder:
// interrupted (or printed, if the kill came late).
TEST(HttpEndToEnd, AKeyAnswersAfterTheBridgeWasKilledAndItsReceiptIsNotPrintedAgain) {
    struct Case {
        const char* what;
        bool waitForTheArchive;
        std::vector<std::string> states;
    };
    const Case cases[] = {
        {"killed once printed", false, {"interrupted", "printed"}},
        {"killed once archived", true, {"printed"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Shop shop(1);
        {
            Bridge bridge(shop.dir);
            ASSERT_NE(bridge.port, 0) << bridge.process.output;
            ASSERT_EQ(http(bridge.port, "POST", "/api/v1/receipts", kReceipt, {keyHeader("killed")}).status, 202);
            ASSERT_TRUE(waitUntil([&] {
                return receiptsIn(shop.dir) == 1 && (!k.waitForTheArchive || fs::is_empty(shop.dir / "Bon"));
            })) << bridge.process.output;
            bridge.process.signal(SIGKILL);
            bridge.process.wait();
        }
        Bridge again(shop.dir);
        again.process.closeInput();
        ASSERT_NE(again.port, 0) << again.process.output;
        const Reply r = http(again.port, "GET", "/api/v1/receipts/killed?wait=20");
        ASSERT_EQ(r.status, 200) << r.body;
        const std::string state = member(r.body, "state");
        EXPECT_NE(std::find(k.states.begin(), k.states.end(), state), k.states.end()) << r.body << again.process.output;
        if (state == "printed") {
            EXPECT_EQ(member(r.body, "number"), "1") << r.body;
        }
        EXPECT_TRUE(fs::is_empty(shop.dir / "Bon"));
        EXPECT_EQ(http(again.port, "POST", "/api/v1/receipts", kReceipt, {keyHeader("killed")}).body, r.body)
            << "posted again after the restart: the same record";
        again.process.waitFor("\x01", 1000);  // a second print would have begun by now
        EXPECT_EQ(receiptsIn(shop.dir), 1) << slurp(shop.dir / "journal.txt");
    }
}

// With HttpToken set every /api/ request needs it; with it, a bad key, an
// oversized body and a key reused for other bytes are refused. None of them
// writes a file.
TEST(HttpEndToEnd, RequestsTheBridgeRefuses) {
    Shop shop(1);
    // Into [Konfiguracija], ahead of [Portovi].
    const std::string config = slurp(shop.dir / "Konfiguracija.dat");
    std::ofstream(shop.dir / "Konfiguracija.dat") << "[Konfiguracija]\nHttpToken=t0k-3n\n" << config.substr(config.find('\n') + 1);
    Bridge bridge(shop.dir);
    ASSERT_NE(bridge.port, 0) << bridge.process.output;
    const std::string auth = "Authorization: Bearer t0k-3n";
    struct Case {
        const char* what;
        std::string body;
        std::vector<std::string> headers;
        int status;
    };
    const Case cases[] = {
        {"no token", kReceipt, {keyHeader("a")}, 401},
        {"a wrong token", kReceipt, {keyHeader("a"), "Authorization: Bearer t0k"}, 401},
        {"no key", kReceipt, {auth}, 400},
        {"a bad key", kReceipt, {auth, keyHeader("a;b")}, 400},
        {"over 1 MiB", std::string((1u << 20) + 1, '1'), {auth, keyHeader("big")}, 413},
        {"the key's first use", kReceipt, {auth, keyHeader("a")}, 202},
        {"the key again for other bytes", std::string(kReceipt) + "\r\n", {auth, keyHeader("a")}, 409},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const Reply r = http(bridge.port, "POST", "/api/v1/receipts", k.body, k.headers);
        EXPECT_EQ(r.status, k.status) << r.head << r.body;
        if (k.status != 202) {
            EXPECT_NE(member(r.body, "error"), "<missing>") << r.body;
        }
    }
    EXPECT_EQ(http(bridge.port, "GET", "/api/v1/status").status, 401);
    EXPECT_EQ(http(bridge.port, "GET", "/api/v1/status", "", {auth}).status, 200);
    const Reply page = http(bridge.port, "GET", "/");
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.head.find("text/html"), std::string::npos);
    const Reply done = http(bridge.port, "GET", "/api/v1/receipts/a?wait=10", "", {auth});
    EXPECT_EQ(member(done.body, "state"), "printed") << done.body;
    EXPECT_EQ(http(bridge.port, "GET", "/api/v1/receipts/big", "", {auth}).status, 404);
    EXPECT_EQ(receiptsIn(shop.dir), 1);
    EXPECT_TRUE(fs::is_empty(shop.dir / "IzKase")) << "nothing refused was written";
}

// A console line that opens a window is answered as the headless console
// prints it (nothing) while the window stays open; the window then takes
// lines from HTTP and from standard input alike until it is closed.
TEST(HttpEndToEnd, AConsoleLineThatOpensAWindowIsAnswered) {
    Shop shop(1);
    Bridge bridge(shop.dir);
    ASSERT_NE(bridge.port, 0) << bridge.process.output;
    const auto line = [&](const std::string& text) {
        return http(bridge.port, "POST", "/api/v1/console", "{\"line\":\"" + text + "\"}");
    };
    EXPECT_EQ(line("click BtnStart1").body, R"({"output":""})");
    const Reply opened = line("click BitBtn1");
    EXPECT_EQ(opened.status, 200) << opened.head;
    EXPECT_EQ(opened.body, R"({"output":""})");
    EXPECT_TRUE(line("show TfrmArt").has("BtnKasaRead enabled visible"));
    bridge.process.write("show TfrmArt\n");
    EXPECT_TRUE(bridge.process.waitFor("BtnKasaRead enabled visible", 5000)) << bridge.process.output;
    EXPECT_EQ(line("close TfrmArt").body, R"({"output":""})");
    EXPECT_TRUE(line("show TForm1").has(R"(BitBtn1 enabled visible \"Azuriranje\")"));
    EXPECT_TRUE(line("close TfrmArt").has("nije otvoren")) << "closed";
    bridge.process.signal(SIGTERM);
    EXPECT_EQ(bridge.process.wait(), 0) << bridge.process.output;
}

// A key file that is not a database costs the HTTP server, said once, and
// the bridge goes on printing what the folder brings.
TEST(HttpEndToEnd, ADamagedKeyFileLeavesTheBridgeRunning) {
    Shop shop(1);
    std::ofstream(shop.dir / "kestora-api.db") << std::string(200, 'x');
    Process kestora({KESTORA_BIN, "--headless", "--no-set-clock", "--workdir", shop.dir.string(), "--http", "127.0.0.1:0"},
                    true);
    ASSERT_TRUE(kestora.waitFor("the HTTP server stays off", 15000)) << kestora.output;
    dropReceipt(shop.dir, "00017.bon");
    EXPECT_TRUE(waitUntilGone(kestora, shop.dir / "Bon" / "00017.bon")) << kestora.output;
    EXPECT_EQ(receiptsIn(shop.dir), 1);
    kestora.signal(SIGTERM);
    EXPECT_EQ(kestora.wait(), 0) << kestora.output;
}

// A message the console opened is answered over HTTP: the headless dialog
// closes with that button and the console goes on.
TEST(HttpEndToEnd, AQuestionAnsweredOverHttpClosesTheDialog) {
    Shop shop(4);
    Bridge bridge(shop.dir);
    ASSERT_NE(bridge.port, 0) << bridge.process.output;
    Process& kestora = bridge.process;
    // Started: the printer's idle answer to the status request has come.
    ASSERT_TRUE(shop.device->waitFor(" 23 10 FF 01 00 00 00 00 0D ", 10000)) << shop.device->output;
    ::usleep(300000);  // the answer on its way through the link
    EXPECT_EQ(http(bridge.port, "GET", "/api/v1/questions").body, "[]");
    // Stopped, and the printer's answer to that is in: any answer of the
    // printer closes a message that waits.
    kestora.write("click BtnStart1\nclick BtnIzvestaji\n");
    ASSERT_TRUE(waitUntil([&] { return occurrences(slurp(shop.dir / "kestora.log"), "answer accepted") >= 2; }))
        << slurp(shop.dir / "kestora.log");
    kestora.write("set EdtOd 2\nset EdtDo 20\nclick BtnOdeljenja\n");
    const std::string message = "Vrednost parametra mora biti izmedju 1 i 16!\n[1] U redu  [2] Otkaz\nIzbor:\n";
    ASSERT_TRUE(kestora.waitFor(message, 10000)) << kestora.output;

    const Reply q = http(bridge.port, "GET", "/api/v1/questions");
    ASSERT_EQ(q.status, 200);
    EXPECT_NE(q.body.find(R"("text":"Vrednost parametra mora biti izmedju 1 i 16!")"), std::string::npos) << q.body;
    EXPECT_NE(q.body.find(R"("buttons":["U redu","Otkaz"])"), std::string::npos) << q.body;
    const std::string id = member(q.body, "id");
    EXPECT_EQ(http(bridge.port, "POST", "/api/v1/questions/" + id, R"({"button":3})").status, 400);
    const Reply answered = http(bridge.port, "POST", "/api/v1/questions/" + id, R"({"button":2})");
    EXPECT_EQ(answered.status, 200) << answered.body;
    ASSERT_TRUE(kestora.waitFor("(zatvoreno)\n", 5000, kestora.output.find(message))) << kestora.output;
    EXPECT_EQ(http(bridge.port, "POST", "/api/v1/questions/" + id, R"({"button":1})").status, 409);
    EXPECT_EQ(http(bridge.port, "GET", "/api/v1/questions").body, "[]");

    // The console goes on: a good range prints the report.
    kestora.write("set EdtDo 9\nclick BtnOdeljenja\n");
    EXPECT_TRUE(waitUntil([&] { return slurp(shop.dir / "journal.txt").find("report 4\n  FROM 2 TO 9\n") != std::string::npos; }))
        << slurp(shop.dir / "journal.txt") << kestora.output;
    const std::string log = slurp(shop.dir / "kestora.log");
    EXPECT_NE(log.find("answered by HTTP"), std::string::npos) << log;
    EXPECT_NE(log.find("answered: Otkaz"), std::string::npos) << log;
    kestora.signal(SIGTERM);
    EXPECT_EQ(kestora.wait(), 0) << kestora.output;
}

}  // namespace kestora::test
