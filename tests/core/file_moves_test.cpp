/*
 * Tests how intake files leave their folders: emptying the receipt folder, building archive, error
 * and description names, and moving receipts and command files into the day's archive folder or
 * the error folder. MovesTest runs a full App on fake ports with a fixed clock and frame sequence.
 * The expected folder and fallback names follow from those values. Failures show up as operator
 * dialogs recorded by the fake, and files that cannot move are held and retried.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "sender_probe.h"
#include "fakes.h"
#include "intake/file_moves.h"

namespace kestora::test {

// Regular files of any extension, hidden ones included, are deleted. Folders stay, whether empty
// or nested, and IsEmpty counts them as entries.
TEST(ReceiptFolder, EmptyingDeletesEveryFileAndLeavesSubFolders) {
    TempDir d;
    for (const char* n : {"a.bon", "b.BON", "c.txt", ".hidden"}) std::ofstream(d.path / n) << "x";
    std::filesystem::create_directories(d.path / "sub" / "deeper");
    std::filesystem::create_directories(d.path / "empty");
    EXPECT_FALSE(IsEmpty(d.path.string()));
    ObrisiSadrzajBonFoldera(d.path.string());
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(d.path)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"empty", "sub"}));
    EXPECT_FALSE(IsEmpty(d.path.string()));  // a sub-folder is an entry
    std::filesystem::remove_all(d.path / "sub");
    std::filesystem::remove_all(d.path / "empty");
    EXPECT_TRUE(IsEmpty(d.path.string()));
}

}  // namespace kestora::test

namespace kestora::test {

namespace fs = std::filesystem;

// Binary mode, so line ends such as \r\n are compared exactly as written.
static std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(FileNames, TargetNames) {
    // The day folder is day-month-year with no zero padding.
    EXPECT_EQ(datedFolderName(2009, 3, 5), "5-3-2009");
    EXPECT_EQ(datedFolderName(2026, 12, 10), "10-12-2026");
    // A receipt name keeps its first five characters, then gets the number and .bon; "00017.bon"
    // with 123 gives "00017.123.bon".
    EXPECT_EQ(vireoName("00017.bon", 123), "00017.123.bon");
    EXPECT_EQ(vireoName("00017.bon", 0), "00017.0.bon");
    EXPECT_EQ(errName("00017.bon", true), "00017.err");
    EXPECT_EQ(opisName("00017.bon", true), "00017.opis");
    // With false, as for a command file, the error name keeps two characters, "AIB.sys" becomes
    // "AI.err", and the description keeps the whole name. A receipt name shorter than five
    // characters is kept whole.
    EXPECT_EQ(errName("AIB.sys", false), "AI.err");
    EXPECT_EQ(opisName("AIB.sys", false), "AIB.sys.opis");
    EXPECT_EQ(errName("a.b", true), "a.b.err");  // shorter than five
}

TEST(FileNames, NamesAreCutByCharactersNotBytes) {
    struct Case {
        const char* what;
        std::string name, archived, error, description;
    };
    // Five characters, not five bytes: "Račun" is six bytes because č takes two. A stray byte
    // counts as one character. A name ending in a cut-off lead byte has only four characters, so
    // it is kept whole.
    const Case cases[] = {
        {"a Latin name with a two-byte letter", "Račun br 5.bon", "Račun.7.bon", "Račun.err", "Račun.opis"},
        {"an all-Cyrillic name", "Рачун 12.bon", "Рачун.7.bon", "Рачун.err", "Рачун.opis"},
        {"a byte that begins no character counts as one", "ab\xff\xfe" "cd.bon", "ab\xff\xfe" "c.7.bon",
         "ab\xff\xfe" "c.err", "ab\xff\xfe" "c.opis"},
        {"a character the name's end cuts off", "abc\xd0", "abc\xd0.7.bon", "abc\xd0.err", "abc\xd0.opis"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(vireoName(c.name, 7), c.archived);
        EXPECT_EQ(errName(c.name, true), c.error);
        EXPECT_EQ(opisName(c.name, true), c.description);
    }
    EXPECT_EQ(errName("ШЛ.sys", false), "ШЛ.err") << "a command file keeps two characters";
}

struct MovesTest : ::testing::Test {
    Bench b;
    App& app() { return b.app(); }
    void SetUp() override {
        b.writeWorkingConfig();
        b.activate();
        b.op.shown.clear();
        // Fixes the date so the day folder is "5-3-2009".
        b.clock.current = {2009, 3, 5, 10, 0, 0, 0};
        // Sets the frame sequence to 41, the suffix a move adds when its target cannot be replaced
        // (see "00017.bon.41" below).
        SenderProbe::FrameSeq(app().sender) = 41;
    }
    fs::path put(const char* folder, const std::string& name, const std::string& body = "data") {
        const fs::path p = b.folder(folder) / name;
        std::ofstream(p, std::ios::binary) << body;
        return p;
    }
};

TEST_F(MovesTest, ArchivesIntoTheDaysFolder) {
    put("Bon", "00017.bon", "r1");
    put("UKasu", "OF.sys");
    put("Bon", "00018.bon", "r2");
    // The second argument picks the source folder: 1 is Bon for receipts and 0 is UKasu for
    // command files.
    app().moves.Prebaci("00017.bon", 1);
    app().moves.Prebaci("OF.sys", 0);
    app().moves.PrebaciVireo("00018.bon", 1, 123);
    const fs::path day = b.folder("Arhiva") / "5-3-2009";
    EXPECT_EQ(slurp(day / "00017.bon"), "r1");
    EXPECT_TRUE(fs::exists(day / "OF.sys"));
    EXPECT_EQ(slurp(day / "00018.123.bon"), "r2");
    EXPECT_TRUE(IsEmpty(b.folder("Bon").string()));
    EXPECT_TRUE(b.op.shown.empty());
}

TEST_F(MovesTest, NamesKeepTheirFirstFiveCharactersInTheArchiveAndErrorFolders) {
    put("Bon", "Račun br 5.bon", "latin");
    put("Bon", "Рачун 12.bon", "cyrillic");
    app().moves.PrebaciVireo("Račun br 5.bon", 1, 9);
    app().moves.PrebaciGreska("Рачун 12.bon", 1, "");
    EXPECT_EQ(slurp(b.folder("Arhiva") / "5-3-2009" / "Račun.9.bon"), "latin");
    EXPECT_EQ(slurp(b.folder("IzKase") / "Рачун.err"), "cyrillic");
    EXPECT_TRUE(fs::exists(b.folder("IzKase") / "Рачун.opis"));
    EXPECT_TRUE(b.op.shown.empty());
}

TEST_F(MovesTest, MovingAFileThatIsGoneKeepsTheArchivedOne) {
    put("Bon", "00017.bon", "printed");
    app().moves.Prebaci("00017.bon", 1);
    const fs::path archived = b.folder("Arhiva") / "5-3-2009" / "00017.bon";
    ASSERT_EQ(slurp(archived), "printed");
    b.op.shown.clear();
    // The source is gone, so the move fails. The archived copy must survive and one dialog reports
    // it.
    app().moves.Prebaci("00017.bon", 1);  // a second move of the same name
    EXPECT_EQ(slurp(archived), "printed");
    ASSERT_EQ(b.op.shown.size(), 1u);
    // rfind with position 0 tests that the text starts with the prefix.
    EXPECT_EQ(b.op.shown[0].text.rfind("Datoteka 00017.bon nije premestena", 0), 0u);
}

TEST_F(MovesTest, RefusedFilesGetTheirDescription) {
    put("Bon", "00017.bon");
    app().receipt.ErrorText = "\rLinija 2: los format\rSuma placanja nije dobra";
    // takeErrorText turns each \r-separated message into a \r\n line, including the leading empty
    // one, and clears ErrorText after taking it.
    app().moves.PrebaciGreska("00017.bon", 1, app().receipt.takeErrorText(""));
    EXPECT_EQ(slurp(b.folder("IzKase") / "00017.opis"), "\r\nLinija 2: los format\r\nSuma placanja nije dobra\r\n");
    EXPECT_TRUE(fs::exists(b.folder("IzKase") / "00017.err"));
    EXPECT_TRUE(app().receipt.ErrorText.empty());

    // A command file with no message: one empty line.
    put("UKasu", "AIB.sys");
    app().moves.PrebaciGreska("AIB.sys", 0, "");
    EXPECT_EQ(slurp(b.folder("IzKase") / "AIB.sys.opis"), "\r\n");
    EXPECT_TRUE(fs::exists(b.folder("IzKase") / "AI.err"));

    // A second receipt with the same first five characters replaces both.
    put("Bon", "00017b.bon", "second");
    app().receipt.ErrorText = "\rdruga";
    // "00017b.bon" shares "00017" with the first receipt, so its .err and .opis overwrite the
    // earlier pair.
    app().moves.PrebaciGreska("00017b.bon", 1, app().receipt.takeErrorText(""));
    EXPECT_EQ(slurp(b.folder("IzKase") / "00017.opis"), "\r\ndruga\r\n");
    EXPECT_EQ(slurp(b.folder("IzKase") / "00017.err"), "second");
    EXPECT_TRUE(b.op.shown.empty());
}

TEST_F(MovesTest, TargetThatCannotBeReplacedGetsTheSequenceNumber) {
    const fs::path day = b.folder("Arhiva") / "5-3-2009";
    // A non-empty folder at the target name cannot be removed, so the file is stored under the
    // name plus the frame sequence.
    fs::create_directories(day / "00017.bon" / "inside");  // a non-empty folder cannot be deleted
    put("Bon", "00017.bon", "r1");
    app().moves.Prebaci("00017.bon", 1);
    EXPECT_EQ(slurp(day / "00017.bon.41"), "r1");
    EXPECT_TRUE(b.op.shown.empty());

    // An empty folder in the way is deleted and replaced.
    fs::create_directories(day / "00020.bon");
    put("Bon", "00020.bon", "r2");
    app().moves.Prebaci("00020.bon", 1);
    EXPECT_EQ(slurp(day / "00020.bon"), "r2");
}

TEST_F(MovesTest, AFileThatCannotMoveStaysAndTheOperatorIsTold) {
    const fs::path day = b.folder("Arhiva") / "5-3-2009";
    fs::create_directories(day / "00017.bon" / "inside");
    fs::create_directories(day / "00017.bon.41" / "inside");
    put("Bon", "00017.bon", "r1");
    // Both the name and its sequenced fallback are blocked, so the file stays in Bon, one "Greska"
    // dialog names the target folder, and the file is marked held so that intake does not take it
    // again.
    app().moves.Prebaci("00017.bon", 1);
    EXPECT_EQ(slurp(b.folder("Bon") / "00017.bon"), "r1");
    ASSERT_EQ(b.op.shown.size(), 1u);
    EXPECT_EQ(b.op.shown[0].title, "Greska");
    EXPECT_EQ(b.op.shown[0].text, "Datoteka 00017.bon nije premestena u " + day.string() + "!");
    EXPECT_TRUE(app().moves.held(true, "00017.bon")) << "never taken again";

    // No archive folder either: still held, and the folder's fault is not
    // told twice; the move goes through once the archive is back.
    fs::remove_all(b.folder("Arhiva"));
    // While the file is already held, a failing move adds no second dialog.
    app().moves.Prebaci("00017.bon", 1);
    EXPECT_TRUE(fs::exists(b.folder("Bon") / "00017.bon"));
    EXPECT_EQ(b.op.shown.size(), 1u);
    fs::create_directories(b.folder("Arhiva"));
    // retryPending moves held files once the archive exists again. The day folder inside it is
    // made by the move itself, and the hold is released.
    app().moves.retryPending();
    EXPECT_EQ(slurp(day / "00017.bon"), "r1");
    EXPECT_FALSE(app().moves.held(true, "00017.bon"));
}

TEST_F(MovesTest, NamesCannotLeaveTheFolders) {
    put("Bon", "x.bon");
    // Names with a parent step, a separator or no text are ignored by both moves, so nothing is
    // written outside the folders.
    for (const char* bad : {"../x.bon", "..", "sub/x.bon", ""}) {
        app().moves.Prebaci(bad, 1);
        app().moves.PrebaciGreska(bad, 1, "");
    }
    EXPECT_TRUE(fs::exists(b.folder("Bon") / "x.bon"));
    EXPECT_FALSE(fs::exists(b.folder("Arhiva") / "x.bon"));
    EXPECT_FALSE(fs::exists(b.dir.path / "x.bon"));
    EXPECT_FALSE(fs::exists(b.folder("Arhiva") / "5-3-2009" / "x.bon"));
}

TEST_F(MovesTest, InputFoldersAreMadeAgain) {
    put("UKasu", "OF.sys");
    fs::remove_all(b.folder("Bon"));
    // The missing Bon folder is made again during a move from UKasu, without a dialog.
    app().moves.Prebaci("OF.sys", 0);
    EXPECT_TRUE(fs::is_directory(b.folder("Bon")));
    EXPECT_TRUE(b.op.shown.empty());

    // A folder whose parent is gone cannot be made again.
    app().FrmKonf.EdtTraceToCam.text = (b.dir.path / "gone" / "UKasu").string();
    app().moves.Prebaci("none.sys", 0);
    ASSERT_FALSE(b.op.shown.empty());
    EXPECT_EQ(b.op.shown.back().text, "Proverite ulazne direktorijume!");
}

}  // namespace kestora::test
