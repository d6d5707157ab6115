// The cash registers' article memory: the read loop, the write loops, the
// emptying with its probe, model 2's article mode and model 3's opening.
#include "base/cp1251.h"
#include "base/text.h"
#include "conversation/article_memory.h"
#include "link/encodings.h"

namespace kestora {

namespace {

constexpr const char* kTestName = "ТЕСТ АРТИКАЛ 1";
constexpr const char* kMustReport = "Morate uraditi dnevni izvestaj da bi ispraznili kasu!";
constexpr const char* kMustReportFirst = "Morate prvo uraditi dnevni izvestaj da bi ispraznili kasu!";

}  // namespace

int ArticleMemory::firstNumber() const {
    const Family f = d_.settings.device().family;
    return f == Family::A || f == Family::B ? 0 : 1;
}

// Models 1 and 5 number from 0 to one below their size, models 2 and 3
// from 1 to their size.
int ArticleMemory::lastNumber() const {
    const ModelInfo& m = d_.settings.device();
    return firstNumber() == 0 ? m.capacity - 1 : m.capacity;
}

std::string ArticleMemory::nameUpToZero(int from, int to) const {
    std::string name;
    for (int i = from; i <= to && rx()[i] != 0; ++i)
        if (rx()[i] > 0x1F) name += static_cast<char>(rx()[i]);
    return name;
}

void ArticleMemory::readRecord(int number, const std::string& name, double price, int tax, const std::string& code) {
    if (name.empty()) return;  // an empty slot
    d_.articles.table.append({code, number, code, name, price, tax});
}

// ----------------------------------------------------------------- models 1 and 5

void ArticleMemory::readAnswerAB() {
    if (!ArtReadMode && !ArtEmptyProbe) return;  // nothing asked for it
    const std::uint8_t* b = rx();
    std::string name;
    for (int i = 11; i <= 46; ++i)
        if (b[i] > 0x1F && b[i] != 0xFF) name += static_cast<char>(b[i]);
    if (ArtEmptyProbe) {
        probeRead(name);
        return;
    }
    const int number = b[9] | b[10] << 8;
    d_.window.counted(number + 1);
    readRecord(number, dekodiraj(name), ReadLong4(b + 57) / 100.0, b[55] & 0x0F, UnpackBcd(b + 48));
    d_.sender.takeAnswer();
    ++Step;
    if (Step > lastNumber() || d_.window.ArtAbort) {
        readDone();
        finish();
        return;
    }
    if (Step == d_.settings.device().skippedArticle) ++Step;  // Step is 1 or more here
    d_.commands.CitanjeArtikla(Step);
}

void ArticleMemory::writeAnswerAB() {
    d_.sender.takeAnswer();
    if (ArtEmptyMode) {
        if (ArtEmptyProbe) {
            if (!d_.window.ArtAbort) d_.commands.CitanjeArtikla(0);
            return;
        }
        const int n = Step;  // just emptied
        emptiedInStep(n);
        if (n >= lastNumber() || d_.window.ArtAbort) {
            emptyingEnded();
            return;
        }
        ++Step;
        showEmptying(Step + 1);
        writeEmpty(Step);
        d_.articles.save();
        return;
    }
    if (ArtWriteAllMode) {
        if (Step > lastNumber() || d_.window.ArtAbort) endWriteLoop();
        else writeAllNext();
    } else {
        writeTableNext();  // the window's closing does not stop it
    }
    d_.articles.save();
}

bool ArticleMemory::nextRecord() {
    const ArticleTable& t = d_.articles.table;
    const int reserved = d_.settings.device().skippedArticle;
    if (!advance()) return false;
    if (reserved == 0 || t.current().SIFRA != reserved) return true;
    return !t.Eof() && advance() && t.current().SIFRA != reserved;
}

void ArticleMemory::writeTableNext() {
    const ArticleTable& t = d_.articles.table;
    if (t.Eof() || !nextRecord() || t.Eof() || number(t.current().SIFRA) > lastNumber()) {
        endWriteLoop();
        return;
    }
    d_.window.counted(++Step);
    writeCurrent();
}

// The move at the last record leaves it current, so it goes out twice.
void ArticleMemory::writeAllNext() {
    const ArticleTable& t = d_.articles.table;
    if (!FillEmpty && !t.Eof() && nextRecord()) {
        Step = number(t.current().SIFRA);
        d_.window.counted(Step);
        writeCurrent();
        return;
    }
    FillEmpty = 1;
    d_.window.counted(++Step);
    if (Step > lastNumber()) endWriteLoop();
    else writeEmpty(Step);
}

// ----------------------------------------------------------------- the emptying

void ArticleMemory::probeRead(const std::string& name) {
    d_.sender.takeAnswer();
    if (trim(name) != EmptyProbeName || d_.window.ArtAbort) {
        probeRefused();
        return;
    }
    ArtEmptyProbe = 0;
    if (d_.settings.device().family == Family::C3) {
        Step = sentNumber_ = 1;
        d_.commands.UpisArtikla(1, utf8ToCp1251(kTestName), "", 0, 0);
    } else {
        writeEmpty(Step);
    }
}

// The device keeps its memory until the daily report. The emptying is over:
// left set, a receipt's article write would be taken for its next step.
void ArticleMemory::probeRefused() {
    ArtEmptyProbe = 0;
    ArtEmptyMode = 0;
    finish();
    if (d_.settings.device().family == Family::B) d_.op.message("Upozorenje!", kMustReport, "U redu");
    else d_.op.notice("Upozorenje!", kMustReportFirst, ButtonSet::Confirm);
    d_.commandFiles.emptyingEnded(kMustReport);
}

// The local table follows the device: the record of the number just
// emptied goes, and the first number gets the test record. The caller
// saves the file after sending the next frame, while the device works.
void ArticleMemory::emptiedInStep(int n) {
    ArticleTable& t = d_.articles.table;
    const bool first = n == firstNumber();
    const Article test{"0000000000000", firstNumber(), "", utf8ToCp1251(kTestName), 1.0, 0};
    if (t.Eof()) {
        if (first) {
            t.append(test);
            t.next();
        }
        return;
    }
    if (!t.hasCurrent() || t.current().SIFRA != n) return;
    t.deleteCurrent();
    if (first) {
        t.append(test);
        t.next();
    }
}

void ArticleMemory::showEmptying(int shown) {
    d_.window.counted(shown);
    if (d_.settings.device().family != Family::C2) d_.Labela.caption = std::to_string(shown);
}

void ArticleMemory::emptyingEnded(const std::string& refusal) {
    ArtEmptyMode = 0;
    finish();
    d_.Labela.caption.clear();
    d_.articles.save();
    d_.commandFiles.emptyingEnded(refusal);
}

// ----------------------------------------------------------------- model 2

bool ArticleMemory::shortAnswerC2(const AnswerView& a) {
    // Each answer belongs to the frame that is awaited; any other is left.
    const int awaited = d_.sender.awaitedShortCode();
    const bool modeEnd = d_.sender.buffer().RxLength == 4 && rx()[2] == 0x00;
    const bool belongs = ((a.code == 0xFD || a.code == 0x00) && awaited == 0x00) ||
                         (a.code == 0x20 && awaited == 0x20) || (a.code == 0x10 && modeEnd && awaited == 0x10) ||
                         (a.code == 0x85 && awaited == 0x85 && (writing() || d_.window.ArtAbort)) ||
                         (a.code == 0x80 && awaited == 0x80 && ArtReadMode);
    if (!belongs) return false;
    d_.op.closeDialog();
    if (a.code == 0x80) {
        readAnswerC2();
        return true;
    }
    d_.sender.takeShortAnswer();
    ArticleTable& t = d_.articles.table;
    switch (a.code) {
        case 0xFD:
            if (ArtEmptyMode) {
                ArtEmptyMode = 0;
                d_.op.notice("Upozorenje!", kMustReportFirst, ButtonSet::Confirm);
                modeEndRefusal_ = kMustReportFirst;
                d_.commands.ArticleModeOff();
                return true;
            }
            d_.op.notice("Greska", "Nije uradjen dnevni izvestaj.Ogranicene mogucnosti!!", ButtonSet::Confirm);
            if (!writing()) t.empty();
            d_.commands.ArticleModeContinue();
            return true;
        case 0x00:
            ArtDeviceReady = 1;
            if (!writing()) t.empty();
            d_.commands.ArticleModeContinue();
            return true;
        case 0x20:
            if (d_.window.ArtAbort) return true;
            if (ArtWriteMode || ArtWriteAllMode) {
                if (t.hasCurrent() && !t.Eof()) writeFirst(lastNumber());
            } else if (ArtEmptyMode) {
                d_.commands.UpisArtikla(Step, utf8ToCp1251("ТЕСТ АРТИКАЛ1"), "", 0, 0);
            } else {
                d_.commands.CitanjeArtikla(Step);
            }
            return true;
        case 0x10:
            ArtDeviceReady = 0;
            finish();
            if (modeEndRefusal_) {
                d_.commandFiles.emptyingEnded(*modeEndRefusal_);
                modeEndRefusal_.reset();
            }
            return true;
        default: break;
    }
    // 0x85: a write answered.
    if (d_.window.ArtAbort) {
        finish(false);  // the device stays in article mode
        return true;
    }
    if (ArtEmptyMode) emptyAnswerC2();
    else writeAnswerC2();
    return true;
}

void ArticleMemory::readAnswerC2() {
    const std::uint8_t* b = rx();
    const int number = b[3] << 8 | b[4];
    d_.window.counted(number);
    readRecord(number, nameUpToZero(5, 22) + nameUpToZero(23, 40), ReadLong4(b + 43) / 100.0, b[47], UnpackBcd(b + 48));
    ++Step;
    d_.sender.takeShortAnswer();
    if (Step >= lastNumber() || d_.window.ArtAbort) {
        readDone();
        d_.commands.ArticleModeOff();
        return;
    }
    d_.commands.CitanjeArtikla(Step);
}

void ArticleMemory::writeAnswerC2() {
    const ArticleTable& t = d_.articles.table;
    if (!ArtWriteAllMode) writeTableNext();
    else if (t.hasCurrent() && number(t.current().SIFRA) > lastNumber()) endWriteLoop();
    else writeAllNext();
}

void ArticleMemory::emptyAnswerC2() {
    const int n = Step;
    if (n >= lastNumber() - 1) {
        // The last number goes out unwatched; article mode off ends it all.
        d_.window.LblCount.caption = std::to_string(lastNumber());
        writeEmpty(lastNumber());
        ArtEmptyMode = 0;
        d_.window.LblCount.caption.clear();
        ArticleTable& t = d_.articles.table;
        t.empty();
        t.append({"0000000000000", 0, "", utf8ToCp1251(kTestName), 0.0, 0});
        d_.articles.save();
        modeEndRefusal_ = "";
        d_.commands.ArticleModeOff();
        return;
    }
    emptiedInStep(n);
    ++Step;
    showEmptying(Step);
    writeEmpty(Step);
    d_.articles.save();
}

// ----------------------------------------------------------------- model 3

void ArticleMemory::readAnswerC3() {
    if (!ArtReadMode && !ArtEmptyProbe) return;
    const std::uint8_t* b = rx();
    const std::string name = nameUpToZero(11, 28) + nameUpToZero(30, 47);
    if (ArtEmptyProbe) {
        probeRead(name);
        return;
    }
    d_.op.closeDialog();
    const int number = b[9] | b[10] << 8;
    d_.window.counted(number);
    readRecord(number, dekodiraj(name), ReadLong4(b + 51) + b[55] / 100.0, b[50], UnpackBcd(b + 56));
    d_.sender.takeAnswer();
    ++Step;
    if (Step > lastNumber() || d_.window.ArtAbort) {
        ArtReadMode = 0;
        readDone();
        finish();
        return;
    }
    d_.commands.CitanjeArtikla(Step);
}

bool ArticleMemory::commandAnswerC3(bool accepted) {
    if (!ArtReadMode && !writing() && !lateAnswer_) return false;
    d_.op.closeDialog();
    d_.sender.takeAnswer();
    if (lateAnswer_ && !ArtReadMode && !writing()) {
        lateAnswer_ = false;  // the emptying's last write, not waited for
        return true;
    }
    ++Step;
    if (!accepted) {
        refusedC3();
        return true;
    }
    ArticleTable& t = d_.articles.table;
    if (ArtReadMode) {
        Step = 1;
        if (!d_.window.ArtAbort) d_.commands.CitanjeArtikla(1);
    } else if (ArtWriteMode) {
        if (skipUnwritable() && !t.Eof() && number(t.current().SIFRA) <= lastNumber()) {
            d_.window.counted(Step);
            writeCurrent();
            t.next();
        } else {
            endWriteLoop();
        }
    } else if (ArtWriteAllMode) {
        writeAllC3();
    } else if (ArtEmptyProbe) {
        sentNumber_ = 1;
        if (Step == 1) d_.commands.UpisArtikla(1, EmptyProbeName, " ", 0, 0);
        else d_.commands.CitanjeArtikla(1);
    } else {
        emptyAnswerC3();
    }
    return true;
}

void ArticleMemory::writeAllC3() {
    ArticleTable& t = d_.articles.table;
    if (d_.window.ArtAbort || (t.hasCurrent() && number(t.current().SIFRA) > lastNumber())) {
        endWriteLoop();
    } else if (!FillEmpty && !t.Eof() && skipUnwritable() && !t.Eof()) {
        Step = number(t.current().SIFRA);
        d_.window.counted(Step);
        writeCurrent();
        t.next();
    } else {
        FillEmpty = 1;
        d_.window.counted(Step);
        if (Step > lastNumber()) endWriteLoop();
        else writeEmpty(Step);
    }
}

void ArticleMemory::emptyAnswerC3() {
    const int n = Step - 1;  // just emptied
    emptiedInStep(n);
    if (n >= lastNumber() - 1 || d_.window.ArtAbort) {
        d_.window.LblCount.caption = std::to_string(lastNumber());
        writeEmpty(lastNumber());
        lateAnswer_ = true;
        emptiedInStep(lastNumber());
        emptyingEnded();
        return;
    }
    showEmptying(Step);
    writeEmpty(Step);
    d_.articles.save();
}

// Model 3 refused a write: the operator learns which article, the buttons
// come back, and "IK.sys" goes to the error folder.
void ArticleMemory::refusedC3() {
    const std::string what = "Kasa je odbila upis artikla " + std::to_string(sentNumber_) + ".";
    const bool emptying = ArtEmptyMode;
    resetModes();
    FillEmpty = 0;
    finish();
    d_.Labela.caption.clear();
    d_.op.notice("Greska!", what, ButtonSet::OkOnly);
    if (emptying) d_.commandFiles.emptyingEnded(what);
}

}  // namespace kestora
