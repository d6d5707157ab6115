/*
 * Runs model 3's article operations. Each start sends the article login, and commandAnswer takes
 * every 0x20 answer, moving Step on and sending the operation's next frame. The login's answer
 * starts the read at 1, the table write, write-all or the emptying probe. The probe's write and
 * read back are judged through readAnswer and probeRead, and the emptying then writes empty
 * articles up to lastNumber. refused ends any operation the device refuses, and lateAnswer lets
 * the answer to the emptying's final, unwatched write be swallowed after the flags are cleared.
 */
#include "conversation/articles_c3.h"

#include "base/cp1251.h"
#include "base/text.h"
#include "link/encodings.h"

namespace kestora {

void ArticlesC3::startRead() { d_.commands.PrijavaArtikli(); }

void ArticlesC3::startWrite(bool all) {
    if (!all) s_.Step = 1;
    d_.commands.PrijavaArtikli();
}

void ArticlesC3::startEmpty() {
    s_.ArtEmptyProbe = true;
    s_.EmptyProbeName = testName(18);
    d_.articles.table.first();
    d_.commands.PrijavaArtikli();
}

// Step stays 1 here: the write's answer raises it to 2, and emptyAnswer then takes 1 as just
// emptied.
void ArticlesC3::probeConfirmed() {
    s_.Step = s_.sentNumber = 1;
    d_.commands.UpisArtikla(1, utf8ToCp1251(kTestName), "", 0, 0);
}

void ArticlesC3::readAnswer() {
    if (!s_.ArtReadMode && !s_.ArtEmptyProbe) return;
    const std::uint8_t* b = rx();
    // The name is two zero-ended parts, from bytes 11 to 28 and 30 to 47.
    const std::string name = nameUpToZero(11, 28) + nameUpToZero(30, 47);
    if (s_.ArtEmptyProbe) {
        probeRead(name);
        return;
    }
    d_.op.closeDialog();
    const int number = b[9] | b[10] << 8;
    d_.window.counted(number);
    // The price is whole units plus hundredths in b[55]: 12 and 50 give 12.5.
    readRecord(number, dekodiraj(name), ReadLong4(b + 51) + b[55] / 100.0, b[50], UnpackBcd(b + 56));
    d_.sender.takeAnswer();
    ++s_.Step;
    if (s_.Step > lastNumber() || d_.window.ArtAbort) {
        s_.ArtReadMode = false;
        readDone();
        finish();
        return;
    }
    d_.commands.CitanjeArtikla(s_.Step);
}

bool ArticlesC3::commandAnswer(bool accepted) {
    if (!s_.ArtReadMode && !s_.writing() && !s_.lateAnswer) return false;
    d_.op.closeDialog();
    d_.sender.takeAnswer();
    // With lateAnswer set and no operation running, this is the emptying's last write; it is
    // consumed and nothing else is sent.
    if (s_.lateAnswer && !s_.ArtReadMode && !s_.writing()) {
        s_.lateAnswer = false;  // the emptying's last write, not waited for
        return true;
    }
    // Every answer, accepted or not, moves Step on; the read sets it back to 1 after the login.
    ++s_.Step;
    if (!accepted) {
        refused();
        return true;
    }
    ArticleTable& t = d_.articles.table;
    if (s_.ArtReadMode) {
        s_.Step = 1;
        if (!d_.window.ArtAbort) d_.commands.CitanjeArtikla(1);
    } else if (s_.ArtWriteMode) {
        // A write goes out only while the current writable record's number stays within
        // lastNumber; otherwise the loop ends.
        if (skipUnwritable() && !t.Eof() && number(t.current().SIFRA) <= lastNumber()) {
            d_.window.counted(s_.Step);
            writeCurrent();
            t.next();
        } else {
            endWriteLoop();
        }
    } else if (s_.ArtWriteAllMode) {
        writeAll();
    } else if (s_.ArtEmptyProbe) {
        s_.sentNumber = 1;
        // empty sets Step to 0, so the login answer raises it to 1 and writes the probe name; the
        // probe write's answer raises it to 2 and reads number 1 back.
        if (s_.Step == 1) d_.commands.UpisArtikla(1, s_.EmptyProbeName, " ", 0, 0);
        else d_.commands.CitanjeArtikla(1);
    } else {
        emptyAnswer();
    }
    return true;
}

void ArticlesC3::writeAll() {
    ArticleTable& t = d_.articles.table;
    if (d_.window.ArtAbort || (t.hasCurrent() && number(t.current().SIFRA) > lastNumber())) {
        endWriteLoop();
    } else if (!s_.FillEmpty && !t.Eof() && skipUnwritable() && !t.Eof()) {
        s_.Step = number(t.current().SIFRA);
        d_.window.counted(s_.Step);
        writeCurrent();
        t.next();
    } else {
        // Past the table, each answer writes an empty article at Step, which commandAnswer raises
        // once per answer until it passes lastNumber.
        s_.FillEmpty = true;
        d_.window.counted(s_.Step);
        if (s_.Step > lastNumber()) endWriteLoop();
        else writeEmpty(s_.Step);
    }
}

void ArticlesC3::emptyAnswer() {
    const int n = s_.Step - 1;  // just emptied
    emptiedInStep(n);
    // With lastNumber 500, the answer for 499 sends 500 without waiting; lateAnswer then swallows
    // that answer.
    if (n >= lastNumber() - 1 || d_.window.ArtAbort) {
        d_.window.LblCount.caption = std::to_string(lastNumber());
        writeEmpty(lastNumber());
        s_.lateAnswer = true;
        emptiedInStep(lastNumber());
        emptyingEnded();
        return;
    }
    showEmptying(s_.Step);
    writeEmpty(s_.Step);
    d_.articles.save();
}

// The device refused a write: the operator learns which article, the
// buttons come back, and "IK.sys" goes to the error folder.
void ArticlesC3::refused() {
    const std::string what = "Kasa je odbila upis artikla " + std::to_string(s_.sentNumber) + ".";
    // The emptying flag is read before endOperation clears it.
    const bool emptying = s_.ArtEmptyMode;
    endOperation();
    s_.FillEmpty = false;
    finish();
    d_.Labela.caption.clear();
    d_.op.notice("Greska!", what, ButtonSet::OkOnly);
    if (emptying) d_.commandFiles.emptyingEnded(what);
}

}  // namespace kestora
