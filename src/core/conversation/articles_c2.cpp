/*
 * Runs model 2's article operations inside the device's article mode. Each start sends
 * ArticleModeOn unless ArtDeviceReady is already set. shortAnswer accepts only the answer to the
 * awaited frame: 0x00 or 0xFD opens the mode and asks to continue, 0x20 sends the operation's
 * first frame, 0x85 answers each write, 0x80 each read, and 0x10 closes the mode and gives the
 * buttons back. Loops end with ArticleModeOff rather than finishing directly, and modeEndRefusal
 * carries the emptying's outcome to that 0x10 so "IK.sys" can be ended there.
 */
#include "conversation/articles_c2.h"

#include "base/cp1251.h"
#include "base/text.h"
#include "link/encodings.h"

namespace kestora {

void ArticlesC2::startRead() {
    if (s_.ArtDeviceReady) d_.commands.CitanjeArtikla(s_.Step);
    else d_.commands.ArticleModeOn();
}

void ArticlesC2::startWrite(bool all) {
    // A table write numbers from 1; write-all keeps the Step of 0 that write set.
    if (!all) s_.Step = 1;
    if (s_.ArtDeviceReady) writeFirst(d_.settings.device().capacity);
    else d_.commands.ArticleModeOn();
}

void ArticlesC2::startEmpty() {
    s_.Step = 1;
    // The test name written at number 1 opens the emptying once the mode is on.
    if (s_.ArtDeviceReady) d_.commands.UpisArtikla(1, utf8ToCp1251(kTestName), "", 0, 0);
    else d_.commands.ArticleModeOn();
}

void ArticlesC2::endWriteLoop() {
    // finish is left for the 0x10 answer; only write-all's counter is cleared here.
    if (s_.ArtWriteAllMode) d_.window.LblCount.caption.clear();
    nameSkipped();
    d_.commands.ArticleModeOff();  // its answer gives the buttons back
    writeLoopEnded();
}

bool ArticlesC2::shortAnswer(const AnswerView& a) {
    // Each answer belongs to the frame that is awaited; any other is left.
    const int awaited = d_.sender.awaitedShortCode();
    // A 0x10 belongs only when the frame is 4 bytes long with byte 2 zero.
    const bool modeEnd = d_.sender.buffer().RxLength == 4 && rx()[2] == 0x00;
    // A 0x85 with no loop running and no abort, or a 0x80 outside a read, is not ours and is left
    // to other handlers.
    const bool belongs = ((a.code == 0xFD || a.code == 0x00) && awaited == 0x00) ||
                         (a.code == 0x20 && awaited == 0x20) || (a.code == 0x10 && modeEnd && awaited == 0x10) ||
                         (a.code == 0x85 && awaited == 0x85 && (s_.writing() || d_.window.ArtAbort)) ||
                         (a.code == 0x80 && awaited == 0x80 && s_.ArtReadMode);
    if (!belongs) return false;
    d_.op.closeDialog();
    // readAnswer reads the frame before taking the short answer, so it must run before
    // takeShortAnswer.
    if (a.code == 0x80) {
        readAnswer();
        return true;
    }
    d_.sender.takeShortAnswer();
    ArticleTable& t = d_.articles.table;
    switch (a.code) {
        case 0xFD:
            // The refusal is kept, so the 0x10 that follows ArticleModeOff passes it to
            // commandFiles.
            if (s_.ArtEmptyMode) {
                s_.ArtEmptyMode = false;
                d_.op.notice("Upozorenje!", kMustReportFirst, ButtonSet::Confirm);
                s_.modeEndRefusal = kMustReportFirst;
                d_.commands.ArticleModeOff();
                return true;
            }
            d_.op.notice("Greska", "Nije uradjen dnevni izvestaj.Ogranicene mogucnosti!!", ButtonSet::Confirm);
            // Outside the write loops the table is emptied, so a read fills it fresh; a write loop
            // still needs the table to send from.
            if (!s_.writing()) t.empty();
            d_.commands.ArticleModeContinue();
            return true;
        case 0x00:
            s_.ArtDeviceReady = true;
            if (!s_.writing()) t.empty();
            d_.commands.ArticleModeContinue();
            return true;
        case 0x20:
            if (d_.window.ArtAbort) return true;
            if (s_.ArtWriteMode || s_.ArtWriteAllMode) {
                // The write loop starts from the current record, up to lastNumber.
                if (t.hasCurrent() && !t.Eof()) writeFirst(lastNumber());
            } else if (s_.ArtEmptyMode) {
                d_.commands.UpisArtikla(s_.Step, utf8ToCp1251("ТЕСТ АРТИКАЛ1"), "", 0, 0);
            } else {
                d_.commands.CitanjeArtikla(s_.Step);
            }
            return true;
        case 0x10:
            s_.ArtDeviceReady = false;
            finish();
            if (s_.modeEndRefusal) {
                d_.commandFiles.emptyingEnded(*s_.modeEndRefusal);
                s_.modeEndRefusal.reset();
            }
            return true;
        default: break;
    }
    // 0x85: a write answered.
    if (d_.window.ArtAbort) {
        finish(false);  // the device stays in article mode
        return true;
    }
    if (s_.ArtEmptyMode) emptyAnswer();
    else writeAnswer();
    return true;
}

void ArticlesC2::readAnswer() {
    const std::uint8_t* b = rx();
    // Here the number is big-endian: b[3] 0x01 and b[4] 0x05 give 261.
    const int number = b[3] << 8 | b[4];
    d_.window.counted(number);
    // The name is two zero-ended parts joined together; the price is in hundredths, so 12345
    // becomes 123.45.
    readRecord(number, nameUpToZero(5, 22) + nameUpToZero(23, 40), ReadLong4(b + 43) / 100.0, b[47], UnpackBcd(b + 48));
    ++s_.Step;
    d_.sender.takeShortAnswer();
    // The read ends once Step reaches lastNumber; ArticleModeOff's 0x10 then gives the buttons
    // back.
    if (s_.Step >= lastNumber() || d_.window.ArtAbort) {
        readDone();
        d_.commands.ArticleModeOff();
        return;
    }
    d_.commands.CitanjeArtikla(s_.Step);
}

void ArticlesC2::writeAnswer() {
    const ArticleTable& t = d_.articles.table;
    // Write-all ends when the current record's number lies beyond lastNumber.
    if (!s_.ArtWriteAllMode) writeTableNext();
    else if (t.hasCurrent() && number(t.current().SIFRA) > lastNumber()) endWriteLoop();
    else writeAllNext();
}

void ArticlesC2::emptyAnswer() {
    const int n = s_.Step;
    // With lastNumber 1000, the answer for 999 sends 1000 without waiting and replaces the table
    // with one test record; the empty refusal still makes the 0x10 call emptyingEnded.
    if (n >= lastNumber() - 1) {
        // The last number goes out unwatched; article mode off ends it all.
        d_.window.LblCount.caption = std::to_string(lastNumber());
        writeEmpty(lastNumber());
        s_.ArtEmptyMode = false;
        d_.window.LblCount.caption.clear();
        ArticleTable& t = d_.articles.table;
        t.empty();
        t.append({"0000000000000", 0, "", utf8ToCp1251(kTestName), 0.0, 0});
        d_.articles.save();
        s_.modeEndRefusal = "";
        d_.commands.ArticleModeOff();
        return;
    }
    emptiedInStep(n);
    ++s_.Step;
    d_.window.counted(s_.Step);  // the main window's label is left alone
    writeEmpty(s_.Step);
    d_.articles.save();
}

}  // namespace kestora
