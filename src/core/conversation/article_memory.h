#pragma once
// The device's article memory from the articles window (and "IK.sys"):
// read, write the table, write all, empty, and model 2's article mode. The
// window's buttons start the loops; the dispatcher hands each answer here
// while a mode flag is set. Built so far: the state the loops share with
// the rest of the bridge (the mode flags and their counter), the window's
// buttons coming back when a frame is given up, and the printer's error
// dialog of an article operation.
#include <cstdint>

#include "articles/art_form.h"
#include "base/operator.h"
#include "link/answer.h"
#include "link/sender.h"

namespace kestora {

class ArticleMemory {
public:
    ArticleMemory(ArtForm& window, Operator& op, Sender& sender) : window_(window), op_(op), sender_(sender) {}

    std::uint8_t ArtDeviceReady = 0, ArtWriteMode = 0, ArtWriteAllMode = 0, ArtEmptyMode = 0, ArtReadMode = 0,
                 ArtEmptyProbe = 0;
    // Write-all has passed the table's end and writes empty articles.
    int FillEmpty = 0;
    // The article number being read or last written.
    int Step = 0;

    void resetModes() { ArtWriteMode = ArtWriteAllMode = ArtEmptyMode = ArtReadMode = ArtEmptyProbe = 0; }
    void reset() {
        resetModes();
        ArtDeviceReady = 0;
        FillEmpty = 0;
        Step = 0;
    }
    // A write loop or the emptying holds the device's article writes, so a
    // write answer is not the receipt's article check.
    bool writing() const { return ArtEmptyMode || ArtWriteAllMode || ArtWriteMode; }
    // Another conversation took over the printer: the write loops stop.
    void stopWriting() { ArtWriteMode = ArtWriteAllMode = ArtEmptyMode = 0; }
    // A service frame was given up: the window's buttons come back.
    void givenUp() { window_.enableActionButtons(); }
    // The printer refused an article operation (or the rewrite of an
    // article during a receipt): the operation ends with the error.
    void printerError(const AnswerView& a);

private:
    ArtForm& window_;
    Operator& op_;
    Sender& sender_;
};

}  // namespace kestora
