// A damaged Konfiguracija.dat is named at activation, on standard error and
// in the traffic log, and the bridge runs on what it could read.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>

#include "fakes.h"

namespace kestora::test {

namespace {

// Every "{dir}" in text becomes the working folder.
std::string inDir(std::string text, const std::filesystem::path& dir) {
    // Each match is replaced in place, 5 being the length of "{dir}", and the next search starts
    // at the inserted path, so text with no "{dir}" comes back as it was.
    for (auto at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}", at))
        text.replace(at, 5, dir.string());
    return text;
}

// A whole configuration over the working folder's four folders; key, when
// given, carries value instead.
std::string sound(const std::string& key = "", const std::string& value = "") {
    const std::pair<std::string, std::string> lines[] = {
        {"Bon", "{dir}/Bon"}, {"Komanda", "{dir}/UKasu"}, {"Greska", "{dir}/IzKase"}, {"Arhiva", "{dir}/Arhiva"},
        {"Duzina", "33"},     {"Port", "1"},              {"Model", "1"},            {"IBFM", "123456"},
        {"Konekcija", "0"},   {"IP", ""},                 {"Zaokruzi", "0"},         {"Tray", "0"},
        {"IsprazniBonFolder", "1"}};
    std::string text = "[Konfiguracija]\n";
    // Only an exact, case-sensitive key match takes the given value, so the default empty key
    // leaves all thirteen lines at their sound values.
    for (const auto& [k, v] : lines) text += k + "=" + (k == key ? value : v) + "\n";
    return text;
}

// The sound file as a copy cut short just after the first `end` would leave it.
std::string cutAfter(const std::string& end) {
    const std::string text = sound();
    // For "Mod" the first match is inside "Model=1", so the copy ends in "Mod" with no newline;
    // for "Model=" it ends with the key and no value.
    return text.substr(0, text.find(end) + end.size());
}

std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    // Binary mode keeps the bytes as written, so the configuration and the log compare exactly; a
    // file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(ConfigFaults, EachDamageIsNamedWithItsFileKeyValueOrPath) {
    struct Case {
        const char* what;
        std::optional<std::string> file;  // nullopt: no Konfiguracija.dat
        std::vector<std::string> said;    // each held by one line ({file}: the configuration's path)
        int model;                        // the model that runs
    };
    const std::string file = "{dir}/Konfiguracija.dat";
    // Damage to a key other than Model keeps the file's Model=1 running; a bad Model value, an
    // empty file, no file or no section fall back to model 4.
    const Case cases[] = {
        {"sound", sound(), {}, 1},
        {"byte-order mark", "\xEF\xBB\xBF" + sound("Model", "2"), {}, 2},
        {"cut inside the Model key", cutAfter("Mod"),
         {file + " line 8: \"Mod\" is not read: the file ends in the middle of it",
          file + ": [Konfiguracija] has no Model, IBFM, Konekcija, IP, Zaokruzi, Tray, IsprazniBonFolder: the built-in "
                 "values are used"},
         4},
        {"cut after the Model key", cutAfter("Model="),
         {file + ": [Konfiguracija] Model= is not used: expected a whole number from 1 to 5"}, 4},
        {"a model's name", sound("Model", "VIREO"),
         {file + ": [Konfiguracija] Model=VIREO is not used: expected a whole number from 1 to 5 (1 Vireo, 2 Ostra, "
                 "3 Ostra(Novi), 4 Orvo Tavor, 5 Belvia)"},
         4},
        {"an unknown model", sound("Model", "9"), {file + ": [Konfiguracija] Model=9 is not used: expected a whole number from 1 to 5"}, 4},
        {"letters in a length", sound("Duzina", "3x"), {file + ": [Konfiguracija] Duzina=3x is not used: expected a whole number"}, 1},
        {"a port's name", sound("Port", "COM2"),
         {file + ": [Konfiguracija] Port=COM2 is not used: expected a whole number from 1 to 8 (COM1 to COM8)"}, 1},
        {"a connection out of range", sound("Konekcija", "2"),
         {file + ": [Konfiguracija] Konekcija=2 is not used: expected 0 or 1 (0 serial, 1 TCP/IP)"}, 1},
        {"a missing folder", sound("Bon", "{dir}/Nema"), {"receipt folder Bon={dir}/Nema does not exist"}, 1},
        {"a file for a folder", sound("Arhiva", "{dir}/spis"), {"archive folder Arhiva={dir}/spis is not a folder"}, 1},
        {"empty", "", {file + " is empty: the built-in defaults are used"}, 4},
        {"no file", std::nullopt, {"no Konfiguracija.dat in {dir}: the built-in defaults are used (model 4 Orvo Tavor, COM2, "}, 4},
        {"no section", "[Portovi]\nCOM1=/dev/ttyUSB0\n", {file + " has no [Konfiguracija] section: the built-in defaults are used"}, 4},
        {"a key before any section", "Model=2\n" + sound(),
         {file + " line 1: \"Model=2\" is not read: it is neither a [section] nor a key=value under one"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        // Every case gets a fresh bench with the four folders the sound file names, so only its
        // own damage is reported; "spis" is made a plain file for the Arhiva case.
        for (const char* f : {"Bon", "UKasu", "IzKase", "Arhiva"}) std::filesystem::create_directories(b.folder(f));
        std::ofstream(b.folder("spis")) << "not a folder";
        const auto path = b.dir.path / kConfigFileName;
        // The expanded text is kept so the test can check afterwards that activation left the
        // file's bytes unchanged.
        const std::string written = c.file ? inDir(*c.file, b.dir.path) : "";
        if (c.file) b.writeConfig(written);
        b.activate();

        const std::string log = readAll(b.dir.path / kTrafficLogFileName);
        // Each fragment is matched as a substring of some operator note and of the traffic log, so
        // the no-file fragment, which ends in "COM2, ", pins only the start of that note.
        for (const std::string& fragment : c.said) {
            const std::string line = inDir(fragment, b.dir.path);
            const auto& notes = b.op.notes;
            EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), [&](const std::string& n) { return n.find(line) != std::string::npos; }))
                << "not said: " << line << "\nsaid: " << ::testing::PrintToString(notes);
            EXPECT_NE(log.find(line), std::string::npos) << "not in the log: " << line;
        }
        // An empty list of expected fragments means activation must say nothing, as for the sound
        // file and the one with a byte-order mark.
        if (c.said.empty()) {
            EXPECT_TRUE(b.op.notes.empty()) << ::testing::PrintToString(b.op.notes);
        }
        EXPECT_EQ(b.app().Form1.Model, c.model);
        // Reading never writes the file, nor makes one.
        EXPECT_EQ(std::filesystem::exists(path), c.file.has_value());
        if (c.file) {
            EXPECT_EQ(readAll(path), written);
        }
    }
}

// Port=2 in the file and the built-in port are both COM2, so the two runs differ only in whether
// the note blames the missing file.
TEST(ConfigFaults, APortThatFailsWithoutTheFileIsSaidToBeTheBuiltInOne) {
    for (const bool file : {false, true}) {
        SCOPED_TRACE(file ? "with the file" : "without the file");
        Bench b;
        if (file) b.writeConfig("[Konfiguracija]\nPort=2\n");
        b.serial.failOpen = true;
        b.activate();
        const std::string line = "the port COM2 is /dev/ttyS1 by default: there is no Konfiguracija.dat in " + b.dir.path.string();
        const auto& notes = b.op.notes;
        // Comparing find with 0 requires the note to begin with the line, not merely contain it.
        const bool said = std::any_of(notes.begin(), notes.end(), [&](const std::string& n) { return n.find(line) == 0; });
        EXPECT_EQ(said, !file) << ::testing::PrintToString(notes);
        // The open fails in both runs, but the first attempt is still recorded and goes to
        // /dev/ttyS1 either way.
        EXPECT_EQ(b.serial.opens.at(0), "/dev/ttyS1");
    }
}

}  // namespace kestora::test
