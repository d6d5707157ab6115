/*
 * Handles the fiscal printer's article memory. A read asks for article 1, then CitajSledeci after
 * each 0x84 record, appending each record with the printer's number until a record numbered 0 or
 * an abort. Each write's answer reaches written, which stores the printer's number back into the
 * record; write-all then deletes the higher numbers one at a time up to kPrinterLast. The emptying
 * deletes 1 to kPrinterLast in one frame, and emptied leaves one placeholder record. A refusal
 * (0xF5) or an error puts a read's table back.
 */
#include "conversation/articles_printer.h"

#include <algorithm>

#include "base/text.h"
#include "conversation/reports_conversation.h"
#include "link/encodings.h"

namespace kestora {

namespace {

constexpr int kPrinterLast = 60000;

}  // namespace

void ArticlesPrinter::activated() {
    ArticleMemory::activated();
    // The printer is logged in on activation unless OperatorLoggedIn is already set.
    if (!d_.OperatorLoggedIn) d_.commands.PrijavaOperatera();
}

void ArticlesPrinter::startRead() {
    s_.Step = 1;
    d_.commands.CitanjeArtikla(1);
}

// Both kinds of write start at 1 with the capacity as their limit, so the flag is not used.
void ArticlesPrinter::startWrite(bool) {
    s_.Step = 1;
    writeFirst(d_.settings.device().capacity);
}

void ArticlesPrinter::startEmpty() {
    s_.Step = 1;
    d_.commands.IsprazniStampac(1, kPrinterLast);
}

void ArticlesPrinter::shortAnswer(const AnswerView& a) {
    // Stepping back 3 bytes makes b's indices the frame's own offsets.
    const std::uint8_t* b = a.data - 3;  // frame byte 0
    switch (a.code) {
        case 0x60: {
            // Read before the buffer is cleared: the answer lives there.
            const LocalDateTime t{b[9] + 1900, b[8], b[7], b[5], b[4], b[3], 0};
            d_.sender.takeAnswer();
            finish(false);
            d_.commands.PodesiVreme(t.year, t.month, t.day, t.hour, t.minute, t.second);
            return;
        }
        case 0x20:
            d_.sender.takeAnswer();
            return;
        case 0xF5: {
            d_.op.closeDialog();
            // Without a reason byte, the reason is 0 and the general text is shown.
            const std::uint8_t reason = a.dataLength > 2 ? b[5] : 0;
            const char* text = reason == 0x10   ? "Pogresan parametar"
                               : reason == 0x32 ? "Brisanje baze artikala u toku."
                                                : "Stampac trenutno nije u mogucnosti da izvrsi zadatu operaciju.";
            d_.sender.takeAnswer();
            putBackBeforeRead();  // a refused read changes nothing
            d_.op.notice("Obavestenje!", text, ButtonSet::OkOnly);
            finish();
            return;
        }
        case 0x84: {
            // A short answer gives number 0, which ends the read, as does a record numbered 0.
            const int n = a.dataLength >= 2 ? b[3] | b[4] << 8 : 0;
            if (n != 0) {
                d_.window.counted(n);
                std::string name;
                // The name stops at a zero byte, at byte 37 or at the end of the data; control
                // bytes are dropped.
                for (int i = 5; i <= 37 && i - 3 < a.dataLength && b[i] != 0; ++i)
                    if (b[i] >= 0x20) name += static_cast<char>(b[i]);
                // Each field is read only when the answer is long enough; a short answer leaves
                // the price 0, the code empty and the tax group absent.
                const std::uint32_t cents = a.dataLength >= 40 ? ReadLong4(b + 39) : 0;
                const std::string code = a.dataLength >= 49 ? UnpackBcd(b + 45) : "";
                const std::optional<int> tax = a.dataLength >= 42 ? std::optional<int>(b[44]) : std::nullopt;
                d_.articles.table.append({code, n, code, name, cents / 100.0, tax});
            }
            d_.sender.takeAnswer();
            ++s_.Step;
            if (n != 0 && !d_.window.ArtAbort) {
                d_.commands.CitajSledeci();
            } else {
                readDone();
                finish();
            }
            return;
        }
        default: return;
    }
}

void ArticlesPrinter::emptied() {
    ArticleTable& t = d_.articles.table;
    d_.sender.clearBuffer();
    t.first();
    // The first record's name is kept for the single placeholder record numbered 1.
    const std::string name = t.hasCurrent() ? t.current().NAZIV : "";
    t.empty();
    t.append({"", 1, "", name, 0.0, 0});
    s_.ArtEmptyMode = false;
    finish(false);
    // The window saves the table when it closes; "IK.sys" has no window.
    if (!d_.window.window.showing) d_.articles.save();
}

void ArticlesPrinter::written(const PrinterAnswer& a) {
    ArticleTable& t = d_.articles.table;
    d_.window.counted(s_.Step);
    ++s_.Step;
    // The printer's number for the record just written.
    if (!s_.FillEmpty && t.hasCurrent()) {
        t.edit();
        t.editing().SIFRA = a.article();
        t.post();
    }
    d_.sender.clearBuffer();
    if (s_.ArtWriteMode) {
        // The end-of-data mark comes only from a move past the last record,
        // so the last record goes out twice before the loop ends.
        if (t.hasCurrent() && number(t.current().SIFRA) < kPrinterLast + 1 && !t.Eof() && advance()) {
            writeCurrent();
        } else {
            endWriteLoop();
        }
        return;
    }
    if (s_.Step > kPrinterLast) {
        endWriteLoop();
        return;
    }
    // After an abort, no further frame is sent.
    if (d_.window.ArtAbort) return;
    if (!t.Eof() && !s_.FillEmpty && t.hasCurrent() && advance()) {
        s_.Step = number(t.current().SIFRA);
        writeCurrent();
        return;
    }
    // Past the table: every other number is deleted, one per answer, from
    // above the last record written (records passed over included).
    if (!s_.FillEmpty) s_.Step = std::max(s_.Step, s_.lastWritten + 1);
    // For example, with lastWritten 40 and Step 38, the deletions start at 41.
    s_.FillEmpty = true;
    // Each frame deletes one number; its answer returns here, and Step rises by one per answer
    // until it passes kPrinterLast.
    d_.commands.IsprazniStampac(s_.Step, s_.Step);
}

void ArticlesPrinter::error(const AnswerView& a) {
    finish();
    // The write loops stop, and a read under way gets its kept table back before the error is
    // shown.
    letGo();
    putBackBeforeRead();
    d_.op.notice("Greska!", commandErrorText(a), ButtonSet::OkOnly);
    d_.sender.clearBuffer();
}

}  // namespace kestora
