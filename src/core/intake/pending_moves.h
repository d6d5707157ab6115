#pragma once
// Files the bridge is done with that could not be moved out of their input
// folder (the archive or the error folder broken or not writable). Kept on
// disk: a printed receipt stays known as printed, under its number, across
// a restart, so intake never takes it again; the move is tried again until
// it succeeds.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace kestora {

inline constexpr const char* kPendingMovesFileName = "NepremesteniFajlovi.dat";

struct PendingMove {
    bool fromReceipts = true;   // the receipt folder, else the command folder
    std::string name;           // its name there
    std::uintmax_t size = 0;    // as it was when it was done with
    long long modified = 0;     // its modification time, in seconds
    bool toErrors = false;      // the error folder, else the day's archive
    std::string target;         // the archive name (a receipt's carries its number)
    long long number = -1;      // the device's receipt number, where it gave one
    std::string description;    // for the error folder
    bool interrupted = false;   // a receipt whose printing a stop cut off
};

class PendingMoves {
public:
    explicit PendingMoves(std::filesystem::path file) : file_(std::move(file)) { load(); }

    // A move that failed; the file's size and time are read now. False
    // (with ec) when the list could not be written.
    bool add(PendingMove move, const std::filesystem::path& source, std::error_code& ec);
    void remove(bool fromReceipts, const std::string& name);
    bool holds(bool fromReceipts, const std::string& name) const;
    // The entry, while its file is still the one that was done with.
    bool stillThere(const PendingMove& m, const std::filesystem::path& source) const;
    const std::vector<PendingMove>& all() const { return moves_; }
    bool empty() const { return moves_.empty(); }

private:
    void load();
    bool save(std::error_code& ec) const;
    std::filesystem::path file_;
    std::vector<PendingMove> moves_;
};

}  // namespace kestora
