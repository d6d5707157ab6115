/*
 * Runs models 1 and 5's article memory one frame per answer. readAnswer stores article Step and
 * asks for the next one until lastNumber or an abort, and writeAnswer either continues the
 * emptying number by number or leaves the write loops to writeAllNext and writeTableNext. The
 * emptying opens with a probe: a random name written at number 0 and read back, which probeRead
 * judges.
 */
#include "conversation/articles_ab.h"

#include <algorithm>

#include "base/cp1251.h"
#include "base/text.h"
#include "link/encodings.h"

namespace kestora {

void ArticlesAB::startRead() { d_.commands.CitanjeArtikla(s_.Step); }

// Write-table stops below the device's last number, write-all at it.
void ArticlesAB::startWrite(bool all) { writeFirst(d_.settings.device().capacity - (all ? 0 : 1)); }

void ArticlesAB::startEmpty() {
    s_.ArtEmptyProbe = true;
    // A negative configured NameLength is clamped to an empty name.
    s_.EmptyProbeName = testName(static_cast<std::size_t>(std::max(0, d_.settings.NameLength)));
    d_.articles.table.first();
    d_.commands.UpisArtikla(0, s_.EmptyProbeName, " ", 0, 0);
}

void ArticlesAB::mustReport() {
    if (reportDue_ == ReportDue::Message) d_.op.message("Upozorenje!", kMustReport, "U redu");
    else RegisterArticles::mustReport();
}

void ArticlesAB::readAnswer() {
    if (!s_.ArtReadMode && !s_.ArtEmptyProbe) return;  // nothing asked for it
    const std::uint8_t* b = rx();
    std::string name;
    // Bytes 11 to 46 hold the name; control bytes and 0xFF are dropped.
    for (int i = 11; i <= 46; ++i)
        if (b[i] > 0x1F && b[i] != 0xFF) name += static_cast<char>(b[i]);
    if (s_.ArtEmptyProbe) {
        probeRead(name);
        return;
    }
    // The number is little-endian: b[9] 0x05 and b[10] 0x01 give 261, and the counter shows 262
    // because numbering starts at 0.
    const int number = b[9] | b[10] << 8;
    d_.window.counted(number + 1);
    readRecord(number, dekodiraj(name), ReadLong4(b + 57) / 100.0, b[55] & 0x0F, UnpackBcd(b + 48));
    d_.sender.takeAnswer();
    ++s_.Step;
    // readDone drops the kept copy, so the table keeps what was read up to that point.
    if (s_.Step > lastNumber() || d_.window.ArtAbort) {
        readDone();
        finish();
        return;
    }
    if (s_.Step == d_.settings.device().skippedArticle) ++s_.Step;  // Step is 1 or more here
    d_.commands.CitanjeArtikla(s_.Step);
}

void ArticlesAB::writeAnswer() {
    d_.sender.takeAnswer();
    if (s_.ArtEmptyMode) {
        // The probe's write answer asks to read number 0 back; after an abort, nothing more is
        // sent.
        if (s_.ArtEmptyProbe) {
            if (!d_.window.ArtAbort) d_.commands.CitanjeArtikla(0);
            return;
        }
        const int n = s_.Step;  // just emptied
        emptiedInStep(n);
        // With Step 5 just emptied, the next frame empties number 6 and the counter shows 7; the
        // emptying ends once lastNumber is emptied.
        if (n >= lastNumber() || d_.window.ArtAbort) {
            emptyingEnded();
            return;
        }
        ++s_.Step;
        showEmptying(s_.Step + 1);
        writeEmpty(s_.Step);
        d_.articles.save();
        return;
    }
    if (s_.ArtWriteAllMode) {
        if (s_.Step > lastNumber() || d_.window.ArtAbort) endWriteLoop();
        else writeAllNext();
    } else {
        writeTableNext();  // the window's closing does not stop it
    }
    d_.articles.save();
}

}  // namespace kestora
