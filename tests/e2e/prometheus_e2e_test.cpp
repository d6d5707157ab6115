// A real Prometheus (Debian's) on loopback scraping two bridges against the
// simulator: both seen up, a printed receipt counted, a device unplugged
// seen as its link down; and promtool accepts what the bridges expose.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "http_client.h"
#include "process.h"
#include "shop_folder.h"

namespace kestora::test {
namespace {

namespace fs = std::filesystem;

// The value of a query's one result for the bridge on port, or "" when none.
std::string valueFor(const std::string& body, int port) {
    const std::string instance = "\"instance\":\"127.0.0.1:" + std::to_string(port) + "\"";
    const auto at = body.find(instance);
    if (at == std::string::npos) return "";
    const auto value = body.find("\"value\":[", at);
    if (value == std::string::npos) return "";
    const auto quote = body.find('"', body.find(',', value) + 1);
    return body.substr(quote + 1, body.find('"', quote + 1) - quote - 1);
}

TEST(Prometheus, ScrapesTwoBridgesAndSeesAReceiptAndALostLink) {
    Shop one(1), two(1);
    Bridge a(one.dir), b(two.dir);
    ASSERT_NE(a.port, 0) << a.process.output;
    ASSERT_NE(b.port, 0) << b.process.output;
    a.process.closeInput();
    b.process.closeInput();

    const fs::path dir = one.dir / "prometheus";
    fs::create_directories(dir / "data");
    std::ofstream(dir / "prometheus.yml") << "global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\n"
                                          << "scrape_configs:\n  - job_name: kestora\n    static_configs:\n"
                                          << "      - targets: ['127.0.0.1:" << a.port << "', '127.0.0.1:" << b.port << "']\n";
    const int port = 40000 + ::getpid() % 20000;
    Process prometheus({"/usr/bin/prometheus", "--config.file=" + (dir / "prometheus.yml").string(),
                        "--storage.tsdb.path=" + (dir / "data").string(),
                        "--web.listen-address=127.0.0.1:" + std::to_string(port)},
                       true);
    const auto query = [&](const std::string& q) {
        std::string encoded;
        for (const char c : q) encoded += std::isalnum(static_cast<unsigned char>(c)) || c == '_' ? std::string(1, c) : [&] {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
            return std::string(hex);
        }();
        return http(port, "GET", "/api/v1/query?query=" + encoded, "", {}, 3000).body;
    };
    const auto until = [&](const std::string& q, int bridgePort, const std::string& want) {
        return waitUntil([&] {
            prometheus.waitFor("\x01", 10);
            return valueFor(query(q), bridgePort) == want;
        }, 30000);
    };
    EXPECT_TRUE(until("kestora_up", a.port, "1")) << query("kestora_up") << prometheus.output;
    EXPECT_TRUE(until("kestora_up", b.port, "1")) << query("kestora_up");

    dropReceipt(one.dir, "00017.bon");
    EXPECT_TRUE(until("kestora_receipts_total{outcome=\"printed\"}", a.port, "1"))
        << query("kestora_receipts_total");
    EXPECT_TRUE(until("kestora_receipts_total{outcome=\"printed\"}", b.port, "0"));

    // The second till's device goes away: its link is down, the first's is up.
    two.stopDevice();
    EXPECT_TRUE(until("kestora_device_link_up", b.port, "0")) << query("kestora_device_link_up");
    EXPECT_EQ(valueFor(query("kestora_device_link_up"), a.port), "1");

    // What a bridge exposes passes promtool's lint.
    const fs::path scraped = dir / "scraped.txt";
    std::ofstream(scraped) << http(a.port, "GET", "/metrics").body;
    EXPECT_EQ(std::system(("promtool check metrics < " + scraped.string()).c_str()), 0) << slurp(scraped);

    prometheus.signal(SIGTERM);
    prometheus.wait();
    for (Bridge* x : {&a, &b}) {
        x->process.signal(SIGTERM);
        EXPECT_EQ(x->process.wait(), 0);
    }
}

}  // namespace
}  // namespace kestora::test
