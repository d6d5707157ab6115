#pragma once
// The command files (*.sys): their names, which models take them, the
// refusal each other model's file gets, and reading their lines.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kestora {

enum class Cmd { OF, IK, PD1, PD2, PD0, FT, DI, PS, PI, AI, AIB, OI, KI };

struct CommandRow {
    const char* name;
    Cmd cmd;
    bool (*allowed)(int model);
    const char* refusal;
};

// The row of a command file name in any letter case; nullptr when unknown.
const CommandRow* findCommand(const std::string& name);

// The file's content; after a failed open a second try after the pause.
std::optional<std::string> readWithRetry(const std::filesystem::path& file, const std::function<void(int)>& pause);

}  // namespace kestora
