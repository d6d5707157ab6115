#pragma once
// What the conversations share at their ends: the operator's texts for a
// refusal and a silence, and the ways a file's conversation finishes.
#include "base/main_window.h"
#include "base/operator.h"
#include "link/sender.h"

namespace kestora {

inline constexpr const char* kCommandError =
    "Doslo je do greske prilikom izvrsavanje komande.Izaberite neku opciju za nastavak rada.";
inline constexpr const char* kBreak = "Doslo je do prekida u kominikaciji.Izaberite neku opciju za nastavak rada.";
inline constexpr const char* kSaleFailed = "\rGreska prilikom prodaje artikla!";

// "Nastavi" goes on with the next file, "Zaustavi" stops the bridge.
inline void resumeOrStop(MainWindow& main, int choice) {
    if (choice == kNastavi) main.ResumeIntake();
    else main.StopIntake();
}

// Waiting without resending: true once the usual number of silences has
// passed and the operator is to decide; otherwise the watchdog runs again.
inline bool waitedOut(Sender& sender) {
    if (!sender.countReceiptSilence()) return true;
    sender.arm();
    return false;
}

}  // namespace kestora
