// The command line as a person types it: help and version on standard
// output with success; a bad option or value named on standard error.
#include <gtest/gtest.h>

#include <cstdlib>

#include "process.h"

namespace kestora::test {
namespace {

TEST(CommandLine, HelpVersionAndWhatIsWrongWithALine) {
    const struct {
        std::vector<std::string> args;
        int exit;
        const char* says;
    } cases[] = {
        {{"--help"}, 0, "--headless        no windows"},
        {{"--version"}, 0, "kestora 3."},
        {{"--bogus"}, 2, "kestora: unknown option --bogus"},
        {{"--model", "9"}, 2, "kestora: --model takes 1 to 5, not 9"},
        {{"--workdir"}, 2, "kestora: --workdir needs a value"},
        {{"--model", "2"}, 2, "kestora: --model is for --demo"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv{KESTORA_BIN};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        Process p(argv, true);
        EXPECT_EQ(p.wait(), c.exit) << c.args[0];
        p.waitFor("\x01", 200);
        EXPECT_NE(p.output.find(c.says), std::string::npos) << c.args[0] << ": " << p.output;
    }
}

// The desktop entry's folder: ~/.local/share/kestora (or under
// XDG_DATA_HOME), made when missing, never the folder it was started in.
TEST(CommandLine, TheUserFolderIsMadeUnderTheDataHome) {
    char tmpl[] = "/tmp/kestora-home-XXXXXX";
    const std::filesystem::path home = ::mkdtemp(tmpl);
    const char* saved = std::getenv("HOME");
    const std::string keep = saved ? saved : "";
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
    Process p({KESTORA_BIN, "--user-folder", "--support-bundle", (home / "b.tar.gz").string()}, true);
    if (saved) ::setenv("HOME", keep.c_str(), 1);
    EXPECT_EQ(p.wait(), 0);
    EXPECT_TRUE(std::filesystem::is_directory(home / ".local" / "share" / "kestora"));
    std::filesystem::remove_all(home);
}

// Without a display and without --headless the program says what to do
// instead of aborting inside Qt.
TEST(CommandLine, NoDisplayIsSaid) {
    const char* saved = std::getenv("QT_QPA_PLATFORM");
    const std::string keep = saved ? saved : "";
    ::unsetenv("QT_QPA_PLATFORM");
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    Process p({KESTORA_BIN, "--workdir", "/tmp"}, true);
    if (saved) ::setenv("QT_QPA_PLATFORM", keep.c_str(), 1);
    EXPECT_EQ(p.wait(), 2);
    p.waitFor("\x01", 200);
    EXPECT_NE(p.output.find("no display"), std::string::npos) << p.output;
    EXPECT_NE(p.output.find("--headless"), std::string::npos);
}

}  // namespace
}  // namespace kestora::test

#include "articles/article_table.h"
#include "shop_folder.h"

namespace kestora::test {
namespace {

// A service's first run: the device's articles read into artikli.dat by
// the articles window's conversation, headless, and the program ends.
TEST(CommandLine, ReadArticlesFillsTheTableAndEnds) {
    for (const int model : {4, 1}) {
        SCOPED_TRACE(model);
        Shop shop(model, {{5, "HLEB", 4500, 2, "8600000000011"}, {9, "MLEKO", 12999, 1, "8600000000028"}});
        Process p({KESTORA_BIN, "--read-articles", "--no-set-clock", "--workdir", shop.dir.string()}, true);
        p.closeInput();
        // The device logs every frame: its pipe is read meanwhile, or it would stop answering.
        ASSERT_TRUE(waitUntil([&] {
            shop.device->waitFor("\x01", 10);
            return p.waitFor("artikli.dat\n", 10);
        }, 90000)) << p.output;
        EXPECT_EQ(p.wait(), 0) << p.output;
        EXPECT_NE(p.output.find("kestora: 2 articles in " + (shop.dir / "artikli.dat").string()), std::string::npos)
            << p.output;
        ArticleTable t;
        t.load(shop.dir / "artikli.dat");
        EXPECT_EQ(t.count(), 2u);
        EXPECT_TRUE(t.findKey(9));
    }
}

}  // namespace
}  // namespace kestora::test
