#pragma once
// Moving processed files out of the input folders: into the day's archive
// folder when carried out, into the error folder with a description when
// refused; and the receipt-folder operations of Start.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "base/metrics.h"
#include "base/operator.h"
#include "base/settings.h"
#include "base/traffic_log.h"
#include "intake/pending_moves.h"

namespace kestora {

// Deletes every entry of the folder that can be deleted; sub-folders and
// files that cannot be removed are left.
// A printed receipt that waits for its move (keep) is never deleted.
void ObrisiSadrzajBonFoldera(const std::string& folder, const std::function<bool(const std::string&)>& keep = {});
// True when the folder holds no entry at all but those kept (a missing
// folder counts as empty).
bool IsEmpty(const std::string& folder, const std::function<bool(const std::string&)>& keep = {});

// The target names.
std::string datedFolderName(int year, int month, int day);  // "5-3-2009"
std::string vireoName(const std::string& name, long long receiptNumber);  // first5.N.bon
std::string errName(const std::string& name, bool receipt);                 // first5.err / first2.err
std::string opisName(const std::string& name, bool receipt);                // first5.opis / name.opis (cut to fit)

// What became of a file the bridge is done with.
struct MoveOutcome {
    bool fromReceipts = true;
    std::string name;
    bool toErrors = false;
    bool held = false;          // not moved yet: its folder cannot be written
    bool interrupted = false;   // a receipt whose printing was cut off by a stop
    long long number = -1;      // the device's receipt number, where it gave one
    std::string placed;         // where it is now
    std::string description;    // for the error folder
};

class FileMoves {
public:
    // frameSeq: the sequence byte of the moment, which names a file set
    // aside when its target cannot be replaced.
    FileMoves(const Settings& settings, Clock& clock, Operator& op, PendingMoves& pending,
              std::function<std::uint32_t()> frameSeq)
        : settings_(settings), clock_(clock), op_(op), pending_(pending), frameSeq_(std::move(frameSeq)) {}

    // Archives a carried-out file from the receipt folder (1) or the command folder (0).
    void Prebaci(const std::string& name, int fromReceipts);
    // Archives a printed receipt under the receipt number the device reported.
    void PrebaciVireo(const std::string& name, int fromReceipts, long long receiptNumber);
    // Writes the description file (each carriage return of description
    // starts a line) and moves the file to the error folder.
    // interrupted: a receipt whose printing a stop cut off.
    void PrebaciGreska(const std::string& name, int isReceipt, const std::string& description,
                       bool interrupted = false);

    // A file that could not be moved is kept out of intake and its move
    // tried again here (on each tick of intake: a folder event, the
    // watcher's safety net, or the polling) until it is done.
    void retryPending();
    // The file waits for its move: intake never takes it again.
    bool held(bool fromReceipts, const std::string& name) const { return pending_.holds(fromReceipts, name); }

    // A receipt is settled: it left the receipt folder, or its move is
    // kept as pending on disk.
    std::function<void(const std::string&)> onReceiptSettled;
    // Every file moved out of an input folder, or held for a later move.
    std::function<void(const MoveOutcome&)> onMoved;
    TrafficLog* log = nullptr;
    Metrics* metrics = nullptr;

private:
    void count(const PendingMove& m);
    // One try of a move: true when done; else why says what failed.
    bool attempt(const PendingMove& m, std::filesystem::path& placed, std::string& why);
    std::filesystem::path targetFolder(const PendingMove& m) const;
    // Moves source to target: rename; else delete the target and rename;
    // else rename to target + "." + FrameSeq.
    bool moveTo(const std::filesystem::path& source, const std::filesystem::path& target, std::filesystem::path& placed,
                std::string& why);
    void move(const PendingMove& m);
    void keepForLater(const PendingMove& m, const std::filesystem::path& where, const std::string& why);
    void recreateInputFolders();
    void settled(const PendingMove& m, const std::filesystem::path& placed);
    void tell(const PendingMove& m, const std::filesystem::path& placed, bool held);
    void reportNotMoved(const std::string& name, const std::filesystem::path& to);
    std::filesystem::path inputFolder(int fromReceipts) const;
    std::filesystem::path todaysArchive() const;
    const Settings& settings_;
    Clock& clock_;
    Operator& op_;
    PendingMoves& pending_;
    std::function<std::uint32_t()> frameSeq_;
};

}  // namespace kestora
