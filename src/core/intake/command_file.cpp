/*
 * Maps each command file name to its command, the check of which models may run it, and the text
 * shown when a model may not, and reads a command file's content. findCommand searches the table
 * in order, ignoring letter case. readWithRetry makes at most two attempts with a 300 pause
 * between them.
 */
#include "intake/command_file.h"

#include <fstream>
#include <sstream>

#include "base/models.h"
#include "base/text.h"

namespace kestora {

namespace {

// The checks take the model number and read its flags from modelInfo. anyModel accepts every
// model, which is why the IK.sys row carries an empty refusal.
bool drawerModels(int m) { return modelInfo(m).drawerCommand; }
bool anyModel(int) { return true; }
bool printerOnly(int m) { return modelInfo(m).printerCommands; }

// Names are compared whole, so AI.sys and AIB.sys never match each other's row.
const CommandRow kCommands[] = {
    {"OF.sys", Cmd::OF, drawerModels, "Komandu za otvaranje fioke moguce je koristiti samo kod kase Vireo i Belvia i stampaca Tavor!"},
    {"IK.sys", Cmd::IK, anyModel, ""},
    {"PD1.sys", Cmd::PD1, printerOnly, "Komandu za prikaz na displeju moguce je koristiti samo kod stampaca Orvo Tavor!"},
    {"PD2.sys", Cmd::PD2, printerOnly, "Komandu za prikaz na displeju moguce je koristiti samo kod stampaca Orvo Tavor!"},
    {"PD0.sys", Cmd::PD0, printerOnly, "Komandu za prikaz na displeju moguce je koristiti samo kod stampaca Orvo Tavor!"},
    {"FT.sys", Cmd::FT, printerOnly, "Komandu za stampanje slobodnog teksta moguce je koristiti samo kod stampaca Orvo Tavor!"},
    {"DI.sys", Cmd::DI, printerOnly, "Komandu za stampanje dnevnog izvestaja moguce je koristiti samo kod stampaca Orvo Tavor!"},
    {"PS.sys", Cmd::PS, printerOnly, "Komandu za stampanje preseka stanja moguce je koristiti samo kod stampaca Orvo Tavor!"},
    {"PI.sys", Cmd::PI, printerOnly, "Komandu za stampanje periodicnog izvestaja moguce je koristiti samo kod stampaca Orvo Tavor!"},
    {"AI.sys", Cmd::AI, printerOnly, "Komandu za stampanje izvestaja po artiklima moguce je koristiti samo kod stampaca Orvo Tavor!"},
    {"AIB.sys", Cmd::AIB, printerOnly, "Komandu za izvestaj po artiklima moguce je koristiti samo kod stampaca Orvo Tavor!"},
    {"OI.sys", Cmd::OI, printerOnly, "Komandu za stampanje izvestaja po odeljenjima moguce je koristiti samo kod stampaca Orvo Tavor!"},
    {"KI.sys", Cmd::KI, printerOnly, "Komandu za stampanje izvestaja po kasirima moguce je koristiti samo kod stampaca Orvo Tavor!"},
};

}  // namespace

const CommandRow* findCommand(const std::string& name) {
    for (const CommandRow& r : kCommands)
        if (equalsIgnoreCase(name, r.name)) return &r;
    return nullptr;
}

std::optional<std::string> readWithRetry(const std::filesystem::path& file, const std::function<void(int)>& pause) {
    // A failed open skips to the next attempt; after the second failure the result is nullopt.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt) pause(300);
        std::ifstream in(file, std::ios::binary);
        if (!in) continue;
        std::ostringstream content;
        content << in.rdbuf();
        // A read that leaves the stream bad discards what was read and tries again. An empty file
        // yields an empty string, not nullopt.
        if (!in.bad()) return content.str();
    }
    return std::nullopt;
}

}  // namespace kestora
