// The real kestora on a damaged Konfiguracija.dat, and on none: standard
// error names what is wrong before anything else happens.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "process.h"

namespace kestora::test {

namespace fs = std::filesystem;

struct ConfigE2eTest : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        char tmpl[] = "/tmp/kestora-e2e-XXXXXX";
        dir = ::mkdtemp(tmpl);
        for (const char* f : {"UKasu", "IzKase", "Arhiva"}) fs::create_directories(dir / f);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Standard error and output together; HOME is the working folder, so the
    // built-in folders are none the machine happens to have.
    Process start() {
        return Process({"/usr/bin/env", "HOME=" + dir.string(), KESTORA_BIN, "--headless", "--no-set-clock", "--workdir",
                        dir.string()},
                       true);
    }
    static void stop(Process& p) {
        p.signal(SIGTERM);
        EXPECT_EQ(p.wait(), 0);
    }
};

TEST_F(ConfigE2eTest, AByteOrderMarkAModelByNameAndAMissingFolderAreNamed) {
    // Saved by a Windows editor; the receipt folder was never made, and the
    // device is a pseudo-terminal nobody answers on.
    const int pty = ::posix_openpt(O_RDWR | O_NOCTTY);
    ::grantpt(pty);
    ::unlockpt(pty);
    std::ofstream(dir / "Konfiguracija.dat")
        << "\xEF\xBB\xBF[Konfiguracija]\r\nBon=" << (dir / "Bon").string() << "\r\nKomanda=" << (dir / "UKasu").string()
        << "\r\nGreska=" << (dir / "IzKase").string() << "\r\nArhiva=" << (dir / "Arhiva").string()
        << "\r\nDuzina=33\r\nPort=3\r\nModel=VIREO\r\nIBFM=123456\r\nKonekcija=0\r\nIP=\r\nZaokruzi=0\r\nTray=0\r\n"
           "IsprazniBonFolder=1\r\n[Portovi]\r\nCOM3="
        << ::ptsname(pty) << "\r\n";
    Process p = start();
    const std::string file = (dir / "Konfiguracija.dat").string();
    ASSERT_TRUE(p.waitFor("Nisu nadjeni svi potrebni direktorijumi!!!")) << p.output;
    EXPECT_NE(p.output.find("kestora: " + file + ": [Konfiguracija] Model=VIREO is not used: expected a whole number "
                            "from 1 to 5 (1 Vireo, 2 Ostra, 3 Ostra(Novi), 4 Orvo Tavor, 5 Belvia)\n"),
              std::string::npos)
        << p.output;
    EXPECT_NE(p.output.find("kestora: receipt folder Bon=" + (dir / "Bon").string() + " does not exist\n"), std::string::npos)
        << p.output;
    // The mark hid nothing: the section's other keys were read.
    EXPECT_EQ(p.output.find("is not read"), std::string::npos) << p.output;
    EXPECT_EQ(p.output.find("has no"), std::string::npos) << p.output;
    stop(p);
    ::close(pty);
    EXPECT_NE(slurp(dir / "kestora.log").find("Model=VIREO is not used"), std::string::npos);
}

TEST_F(ConfigE2eTest, NoFileSaysTheBuiltInDefaultsAreUsed) {
    Process p = start();
    const std::string line = "kestora: no Konfiguracija.dat in " + dir.string() +
                             ": the built-in defaults are used (model 4 Orvo Tavor, COM2, the folders under " +
                             (dir / "Ulex").string() + ")\n";
    EXPECT_TRUE(p.waitFor(line)) << p.output;
    stop(p);
    EXPECT_FALSE(fs::exists(dir / "Konfiguracija.dat"));
}

}  // namespace kestora::test
