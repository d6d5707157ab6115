/*
 * Reads and writes the settings record through an INI file. load starts from the built-in
 * defaults, checks the file, then lets each key present in the configuration section replace its
 * field. kFields ties each key to a text or number member with the range the configuration window
 * takes, and it drives load, check and save alike. check fills faults_ from found_ and ini_, which
 * load sets first. The port, date-format and traffic-log lookups read the ini_ kept from the last
 * load or save.
 */
#include "base/config.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "base/models.h"
#include "base/text.h"

namespace kestora {

// HOME is used when set and non-empty, then the password entry's home folder, and "/" when neither
// is there.
static std::string homeFolder() {
    if (const char* h = std::getenv("HOME"); h && *h) return h;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

ConfigRecord ConfigRecord::builtIn() {
    ConfigRecord r;
    const std::filesystem::path ulex = std::filesystem::path(homeFolder()) / "Ulex";
    r.Bon = (ulex / "Bon").string();
    r.Komanda = (ulex / "UKasu").string();
    r.Greska = (ulex / "IzKase").string();
    r.Arhiva = (ulex / "Arhiva").string();
    return r;
}

namespace {

// The record's fields in table order; each is a text or a number. A
// number's range is what the configuration window takes (hi < lo: any).
struct Field {
    const char* key;
    // Each kFields entry sets exactly one of text and number; load and save choose their branch by
    // which one is non-null.
    std::string ConfigRecord::*text;
    std::optional<int> ConfigRecord::*number;
    // The defaults, hi -1 below lo 0, mean any whole number is taken, as for Duzina.
    int lo = 0, hi = -1;
    const char* meaning = "";
};

constexpr Field kFields[] = {
    {"Bon", &ConfigRecord::Bon, nullptr},
    {"Komanda", &ConfigRecord::Komanda, nullptr},
    {"Greska", &ConfigRecord::Greska, nullptr},
    {"Arhiva", &ConfigRecord::Arhiva, nullptr},
    {"Duzina", nullptr, &ConfigRecord::Duzina},
    {"Port", nullptr, &ConfigRecord::Port, 1, 8, " (COM1 to COM8)"},
    {"Model", nullptr, &ConfigRecord::Model, 1, static_cast<int>(kModels.size())},
    {"IBFM", &ConfigRecord::IBFM, nullptr},
    {"Konekcija", nullptr, &ConfigRecord::Konekcija, 0, 1, " (0 serial, 1 TCP/IP)"},
    {"IP", &ConfigRecord::IP, nullptr},
    {"Zaokruzi", nullptr, &ConfigRecord::Zaokruzi, 0, 1},
    {"Tray", nullptr, &ConfigRecord::Tray, 0, 1},
    {"IsprazniBonFolder", nullptr, &ConfigRecord::IsprazniBonFolder, 1, 3, " (1 keep, 2 delete, 3 ask)"},
};

// A value that does not parse is never accepted. Port=9 fails its range of 1 to 8, while any
// parsed Duzina passes.
bool accepted(const Field& f, const std::optional<int>& v) { return v && (f.hi < f.lo || (*v >= f.lo && *v <= f.hi)); }

// "a whole number from 1 to 5 (1 Vireo, ...)": what a number key takes.
std::string expected(const Field& f) {
    if (f.hi < f.lo) return "a whole number";
    std::string e = f.lo == 0 && f.hi == 1 ? "0 or 1"
                                           : "a whole number from " + std::to_string(f.lo) + " to " + std::to_string(f.hi);
    // Model lists every entry of kModels in place of a fixed meaning. A 0-to-1 range reads "0 or
    // 1"; Port reads "a whole number from 1 to 8 (COM1 to COM8)".
    if (f.number != &ConfigRecord::Model) return e + f.meaning;
    for (const ModelInfo& m : kModels)
        e += (&m == &kModels.front() ? " (" : ", ") + std::to_string(m.model) + " " + std::string(m.name);
    return e + ")";
}

std::string joined(const std::vector<std::string>& words) {
    std::string out;
    // Joins with commas: {"IP", "Tray"} gives "IP, Tray".
    for (const auto& w : words) out += (out.empty() ? "" : ", ") + w;
    return out;
}

}  // namespace

ConfigRecord ConfigFile::load() {
    std::error_code ec;
    // An error while testing for the file counts as not found rather than throwing; found_ must be
    // set before check runs.
    found_ = std::filesystem::exists(path_, ec);
    ini_ = IniFile::load(path_);
    ConfigRecord r = ConfigRecord::builtIn();
    // The check runs on the built-in record before any key overwrites it, so the missing-file
    // message names the default model, port and folder.
    check(r);
    for (const auto& f : kFields) {
        const auto v = ini_.get(kConfigSection, f.key);
        if (!v) continue;
        if (f.text) r.*f.text = *v;
        else r.*f.number = parseInt(*v);
    }
    return r;
}

void ConfigFile::check(const ConfigRecord& builtIn) {
    faults_.clear();
    const std::string file = path_.string();
    const std::string section = "[" + std::string(kConfigSection) + "]";
    // A missing file, an empty file and a missing section each end the check with one message.
    // Stray lines are still listed before the missing-section message.
    if (!found_) {
        faults_.push_back("no " + std::string(kConfigFileName) + " in " + path_.parent_path().string() +
                          ": the built-in defaults are used (model " + std::to_string(*builtIn.Model) + " " +
                          std::string(modelInfo(*builtIn.Model).name) + ", COM" + std::to_string(*builtIn.Port) +
                          ", the folders under " + std::filesystem::path(builtIn.Bon).parent_path().string() + ")");
        return;
    }
    if (ini_.serialize().empty() && ini_.strays().empty()) {
        faults_.push_back(file + " is empty: the built-in defaults are used");
        return;
    }
    for (const auto& stray : ini_.strays())
        faults_.push_back(file + " line " + std::to_string(stray.number) + ": \"" + stray.text + "\" is not read: " +
                          (stray.unended ? "the file ends in the middle of it (cut off?)"
                                         : "it is neither a [section] nor a key=value under one"));
    if (!ini_.hasSection(kConfigSection)) {
        faults_.push_back(file + " has no " + section + " section: the built-in defaults are used");
        return;
    }
    std::vector<std::string> missing;
    for (const auto& f : kFields) {
        const auto v = ini_.get(kConfigSection, f.key);
        // Absent keys are gathered into one message, while each present number that is unreadable
        // or out of range gets its own.
        if (!v) missing.push_back(f.key);
        else if (f.number && !accepted(f, parseInt(*v)))
            faults_.push_back(file + ": " + section + " " + f.key + "=" + *v + " is not used: expected " + expected(f));
    }
    if (!missing.empty())
        faults_.push_back(file + ": " + section + " has no " + joined(missing) + ": the built-in " +
                          (missing.size() == 1 ? "value is" : "values are") + " used");
}

void ConfigFile::save(const ConfigRecord& r) {
    // Reloading from disk rather than reusing ini_ picks up what others wrote since load.
    IniFile ini = IniFile::load(path_);  // keep the sections and keys others wrote
    for (const auto& f : kFields) {
        if (f.text) ini.set(kConfigSection, f.key, r.*f.text);
        else ini.set(kConfigSection, f.key, (r.*f.number) ? std::to_string(*(r.*f.number)) : std::string());
    }
    ini.saveAtomically(path_);
    // ini_ and found_ now follow the file just written, so devicePathFor and the other lookups see
    // the new values.
    ini_ = std::move(ini);
    found_ = true;
}

std::string ConfigFile::devicePathFor(const std::string& portName) const {
    // A non-empty entry in the ports section wins. Otherwise COM3, in any case, becomes
    // /dev/ttyS2, and COM0, COMX or any other name passes through unchanged.
    if (auto mapped = ini_.get(kPortsSection, portName); mapped && !mapped->empty()) return *mapped;
    if (portName.size() > 3 && equalsIgnoreCase(portName.substr(0, 3), "COM"))
        if (auto n = parseInt(portName.substr(3)); n && *n >= 1) return "/dev/ttyS" + std::to_string(*n - 1);
    return portName;
}

std::string ConfigFile::dateFormat() const {
    return ini_.get(kConfigSection, "DatumFormat").value_or("");
}

// Logging stays on unless the value trims to "0"; an absent key counts as "1".
bool ConfigFile::trafficLog() const { return trim(ini_.get(kConfigSection, "Dnevnik").value_or("1")) != "0"; }

}  // namespace kestora
