#pragma once
// The receipt being handled, handed from the folder watcher to the
// conversations and the file moves: its file, its lines, the faults found so
// far, the line whose answer is awaited, and where it stands.
#include <string>

#include "intake/receipt_file.h"

namespace kestora {

struct ReceiptInWork {
    std::string BonFileName;
    ReceiptTable ReceiptLines{};
    // What went wrong with the receipt while it was sent (a sale the
    // printer refused, ...): each a carriage return and a message, the start
    // of its description should it go to the error folder.
    std::string ErrorText;
    // Index into ReceiptLines of the line whose answer is awaited; 0 is the
    // header. The printer's status and free-text operations set it to 1.
    int Step = 0;
    // Taken and in conversation with the device / its frames are going out.
    bool ReceiptActive = false;
    bool ReceiptSending = false;

    // The receipt's description for the error folder: its notes, then last.
    // The notes start again empty.
    std::string takeErrorText(const std::string& last) {
        std::string text = ErrorText + last;
        ErrorText.clear();
        return text;
    }

    racun& line() { return ReceiptLines[static_cast<std::size_t>(Step)]; }
    racun& line(int index) { return ReceiptLines[static_cast<std::size_t>(index)]; }
};

}  // namespace kestora
