// The real kestora with its windows (offscreen) against the demo's device,
// told to end as the desktop tells it at logout: it ends with exit code 0,
// the main window's closing question answered "Ne" without anyone there.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "process.h"

namespace kestora::test {

namespace fs = std::filesystem;

struct WindowSignal {
    int model;
    int signo;
    bool asksOnClosing;  // the model's closing asks whether to leave the printer mode
};

void PrintTo(const WindowSignal& c, std::ostream* os) { *os << "model " << c.model << ", signal " << c.signo; }

struct WindowSignalE2eTest : ::testing::TestWithParam<WindowSignal> {
    fs::path dir;
    void SetUp() override {
        char tmpl[] = "/tmp/kestora-e2e-XXXXXX";
        dir = ::mkdtemp(tmpl);
    }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_P(WindowSignalE2eTest, EndsWithExitCodeZero) {
    const WindowSignal& c = GetParam();
    Process p({"/usr/bin/env", "QT_QPA_PLATFORM=offscreen", "HOME=" + dir.string(), KESTORA_BIN, "--demo", "--model",
               std::to_string(c.model), "--workdir", dir.string()},
              true);
    // At work: the demo's device has printed a receipt.
    ASSERT_TRUE(p.waitFor("TOTAL", 10000)) << p.output;
    p.signal(c.signo);
    EXPECT_EQ(p.wait(10000), 0) << p.output;
    const std::string log = slurp(dir / "kestora-demo" / "kestora.log");
    EXPECT_EQ(log.find("question \"Potvrda!\" answered: Ne") != std::string::npos, c.asksOnClosing) << log;
    EXPECT_EQ(log.find("answered: Da"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Models, WindowSignalE2eTest,
                         ::testing::Values(WindowSignal{5, SIGTERM, true}, WindowSignal{1, SIGINT, false}),
                         [](const auto& info) {
                             return "Model" + std::to_string(info.param.model) +
                                    (info.param.signo == SIGTERM ? "Sigterm" : "Sigint");
                         });

}  // namespace kestora::test
