#pragma once
// Reading a printer's long answer: result, state, error word, the echoed
// command, and the fields of sale and status answers.
#include <cstdint>
#include <string>

#include "conversation/error_words.h"
#include "link/answer.h"

namespace kestora {

// Printer states that the conversation acts on.
inline constexpr int kPrinterIdle = 1, kPrinterOpen = 2, kPrinterPaying = 3, kPrinterPaid = 4, kPrinterTextOpen = 30,
                     kPrinterTextLines = 31, kPrinterBusy = 70;
// Echoed commands.
inline constexpr int kEchoLogin = 1, kEchoSale = 3, kEchoVoidItem = 4, kEchoTextLine = 5, kEchoTextEnd = 6,
                     kEchoTextBegin = 7, kEchoReport = 8, kEchoPayment = 9, kEchoEnd = 11, kEchoVoidReceipt = 12,
                     kEchoStatus = 0x0D, kEchoClearTotals = 18;
// The long answer codes the printer's answers carry; 0x22 answers a sale.
inline constexpr std::uint8_t kPrinterAnswer = 0x20, kPrinterSaleAnswer = 0x22, kPrinterStatusAnswer = 0x23,
                              kPrinterArticleAnswer = 0x25;

inline bool printerAnswerCode(std::uint8_t code) {
    return code == kPrinterAnswer || code == kPrinterSaleAnswer || code == kPrinterStatusAnswer ||
           code == kPrinterArticleAnswer;
}

// Waiting states: the status is asked for again after 5 s.
inline bool printerWaiting(int state) { return (state >= 10 && state <= 13) || (state >= 20 && state <= 22); }

class PrinterAnswer {
public:
    explicit PrinterAnswer(const AnswerView& a) : a_(a) {}
    // Frame byte n (0 is the start byte; a short answer's check and end
    // bytes count too, so the 16-byte answer's end byte is its byte 15);
    // bytes past the answer read as 0.
    int at(int n) const { return n >= 0 && n < a_.dataLength + 12 ? (a_.data - 9)[n] : 0; }
    bool done() const { return at(9) == 0xFF; }
    int state() const { return at(10); }
    int echo() const { return at(15); }
    bool status() const { return echo() == kEchoStatus; }
    bool saleAnswer() const { return a_.code == kPrinterSaleAnswer; }
    std::string errorText() const {
        return DekodirajGresku(static_cast<std::uint8_t>(at(11)), static_cast<std::uint8_t>(at(12)),
                               static_cast<std::uint8_t>(at(13)), static_cast<std::uint8_t>(at(14)));
    }
    int article() const { return at(16) | at(17) << 8; }
    int bookkeeping() const { return at(24); }
    long long receiptNumber() const {
        return static_cast<long long>(static_cast<std::uint32_t>(at(21)) | static_cast<std::uint32_t>(at(22)) << 8 |
                                      static_cast<std::uint32_t>(at(23)) << 16 | static_cast<std::uint32_t>(at(24)) << 24);
    }

private:
    const AnswerView& a_;
};

}  // namespace kestora
