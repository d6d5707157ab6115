#include "conversation/article_memory.h"

#include "base/cp1251.h"
#include "base/text.h"
#include "conversation/reports_conversation.h"
#include "link/encodings.h"

namespace kestora {

namespace {

constexpr int kPrinterLast = 60000;

double amount(const std::optional<double>& v) { return v.value_or(0); }

}  // namespace

std::string ArticleMemory::givenUp() {
    d_.window.enableActionButtons();
    d_.Labela.caption.clear();
    // Nothing waits any more: left set, the flags would take a receipt's
    // article answers for the loop's.
    stopWriting();
    ArtEmptyProbe = 0;
    modeEndRefusal_.reset();
    return putBackBeforeRead() ? "\rCitanje nije zavrseno: tabela artikala je ostala kakva je bila." : "";
}

bool ArticleMemory::putBackBeforeRead() {
    if (!ArtReadMode || !beforeRead_) return false;
    ArticleTable& t = d_.articles.table;
    t.empty();
    for (const Article& a : *beforeRead_) t.append(a);
    beforeRead_.reset();
    return true;
}

void ArticleMemory::readDone() {
    beforeRead_.reset();
    ArtReadMode = 0;
}

void ArticleMemory::finish(bool clearCount) {
    d_.window.enableActionButtons();
    if (clearCount) d_.window.LblCount.caption.clear();
}

// ----------------------------------------------------------------- starts

void ArticleMemory::activated() {
    resetModes();
    if (d_.settings.device().printer && !d_.OperatorLoggedIn) d_.commands.PrijavaOperatera();
}

void ArticleMemory::read() {
    ArtReadMode = 1;
    Step = 0;
    d_.window.operationStarted(d_.settings.device().capacity);
    ArticleTable& t = d_.articles.table;
    beforeRead_.emplace();
    beforeRead_->reserve(t.count());
    for (const ArticleTable::Row r : t.rows()) beforeRead_->push_back(t.at(r));
    t.empty();
    switch (d_.settings.device().family) {
        case Family::A:
        case Family::B: d_.commands.CitanjeArtikla(Step); break;
        case Family::C2:
            if (ArtDeviceReady) d_.commands.CitanjeArtikla(Step);
            else d_.commands.ArticleModeOn();
            break;
        case Family::C3: d_.commands.PrijavaArtikli(); break;
        case Family::P:
            Step = 1;
            d_.commands.CitanjeArtikla(1);
            break;
    }
}

void ArticleMemory::write(bool all) {
    ArticleTable& t = d_.articles.table;
    t.post();
    if (all) {
        ArtWriteAllMode = 1;
        FillEmpty = 0;
    } else {
        ArtWriteMode = 1;
    }
    Step = 0;
    t.first();
    skipped_.clear();
    const ModelInfo& m = d_.settings.device();
    d_.window.operationStarted(all ? m.capacity : static_cast<int>(t.count()));
    // Write-table stops below the device's last number, write-all at it.
    const int limit = m.family == Family::P || m.family == Family::C2 ? m.capacity : m.capacity - (all ? 0 : 1);
    switch (m.family) {
        case Family::A:
        case Family::B: writeFirst(limit); break;
        case Family::C2:
            if (!all) Step = 1;
            if (ArtDeviceReady) writeFirst(limit);
            else d_.commands.ArticleModeOn();
            break;
        case Family::C3:
            if (!all) Step = 1;
            d_.commands.PrijavaArtikli();
            break;
        case Family::P:
            Step = 1;
            writeFirst(limit);
            break;
    }
}

bool ArticleMemory::writeFirst(int limit) {
    const ArticleTable& t = d_.articles.table;
    if (!skipUnwritable() || number(t.current().SIFRA) > limit) {
        // Nothing goes out. A table of records that cannot be written is
        // named at once, and the buttons come back with the message.
        if (!skipped_.empty()) endWriteLoop();
        return false;
    }
    writeCurrent();
    return true;
}

bool ArticleMemory::skipUnwritable() {
    ArticleTable& t = d_.articles.table;
    while (t.hasCurrent() && !writable(t.current())) {
        const Article& a = t.current();
        skipped_.push_back(a.SIFRA ? std::to_string(*a.SIFRA) + " " + a.NAZIV : a.NAZIV);
        if (t.Eof()) return false;
        t.next();
        if (t.Eof()) return false;  // the unwritable record was the last
    }
    return t.hasCurrent();
}

bool ArticleMemory::advance() {
    d_.articles.table.next();
    return skipUnwritable();
}

void ArticleMemory::endWriteLoop() {
    if (d_.settings.device().family == Family::C2) {
        if (ArtWriteAllMode) d_.window.LblCount.caption.clear();
        nameSkipped();
        d_.commands.ArticleModeOff();  // its answer gives the buttons back
    } else {
        finish(ArtWriteAllMode);
        nameSkipped();
    }
    ArtWriteMode = ArtWriteAllMode = 0;
    FillEmpty = 0;
}

void ArticleMemory::nameSkipped() {
    if (skipped_.empty()) return;
    std::string names;
    for (const std::string& n : skipped_) names += "\r" + n;
    skipped_.clear();
    d_.op.notice("Obavestenje!", "Artikli bez broja, cene ili poreske grupe nisu upisani:" + names, ButtonSet::OkOnly);
}

void ArticleMemory::writeCurrent() {
    const Article& a = d_.articles.table.current();
    lastWritten_ = sentNumber_ = number(a.SIFRA);
    d_.commands.UpisArtikla(number(a.SIFRA), a.NAZIV, a.BARKOD, number(a.PORESKA_GRUPA), amount(a.CENA));
}

std::string ArticleMemory::testName(std::size_t length) {
    std::string name;
    for (std::size_t i = 0; i < length; ++i) name += static_cast<char>('A' + d_.random.between(0, 24));
    return name;
}

void ArticleMemory::empty() {
    Step = 0;
    ArtEmptyMode = 1;
    // The printer empties its memory in one command; the cash registers
    // go number by number.
    d_.window.operationStarted(d_.settings.device().printer ? 0 : d_.settings.device().capacity);
    switch (d_.settings.device().family) {
        case Family::A:
        case Family::B:
            ArtEmptyProbe = 1;
            EmptyProbeName = testName(static_cast<std::size_t>(std::max(0, d_.settings.NameLength)));
            d_.articles.table.first();
            d_.commands.UpisArtikla(0, EmptyProbeName, " ", 0, 0);
            break;
        case Family::C2:
            Step = 1;
            if (ArtDeviceReady) d_.commands.UpisArtikla(1, utf8ToCp1251("ТЕСТ АРТИКАЛ 1"), "", 0, 0);
            else d_.commands.ArticleModeOn();
            break;
        case Family::C3:
            ArtEmptyProbe = 1;
            EmptyProbeName = testName(18);
            d_.articles.table.first();
            d_.commands.PrijavaArtikli();
            break;
        case Family::P:
            Step = 1;
            d_.commands.IsprazniStampac(1, kPrinterLast);
            break;
    }
}

void ArticleMemory::clock() {
    Step = 1;
    d_.window.operationStarted(0);
    d_.commands.DatumVreme();
}

// ----------------------------------------------------------------- the printer

void ArticleMemory::printerShortAnswer(const AnswerView& a) {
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
            const int n = a.dataLength >= 2 ? b[3] | b[4] << 8 : 0;
            if (n != 0) {
                d_.window.counted(n);
                std::string name;
                for (int i = 5; i <= 37 && i - 3 < a.dataLength && b[i] != 0; ++i)
                    if (b[i] >= 0x20) name += static_cast<char>(b[i]);
                const std::uint32_t cents = a.dataLength >= 40 ? ReadLong4(b + 39) : 0;
                const std::string code = a.dataLength >= 49 ? UnpackBcd(b + 45) : "";
                const std::optional<int> tax = a.dataLength >= 42 ? std::optional<int>(b[44]) : std::nullopt;
                d_.articles.table.append({code, n, code, name, cents / 100.0, tax});
            }
            d_.sender.takeAnswer();
            ++Step;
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

void ArticleMemory::printerEmptied() {
    ArticleTable& t = d_.articles.table;
    d_.sender.clearBuffer();
    t.first();
    const std::string name = t.hasCurrent() ? t.current().NAZIV : "";
    t.empty();
    t.append({"", 1, "", name, 0.0, 0});
    ArtEmptyMode = 0;
    finish(false);
    // The window saves the table when it closes; "IK.sys" has no window.
    if (!d_.window.window.showing) d_.articles.save();
}

void ArticleMemory::printerWritten(const PrinterAnswer& a) {
    ArticleTable& t = d_.articles.table;
    d_.window.counted(Step);
    ++Step;
    // The printer's number for the record just written.
    if (!FillEmpty && t.hasCurrent()) {
        t.edit();
        t.editing().SIFRA = a.article();
        t.post();
    }
    d_.sender.clearBuffer();
    if (ArtWriteMode) {
        // The end-of-data mark comes only from a move past the last record,
        // so the last record goes out twice before the loop ends.
        if (t.hasCurrent() && number(t.current().SIFRA) < kPrinterLast + 1 && !t.Eof() && advance()) {
            writeCurrent();
        } else {
            endWriteLoop();
        }
        return;
    }
    if (Step > kPrinterLast) {
        endWriteLoop();
        return;
    }
    if (d_.window.ArtAbort) return;
    if (!t.Eof() && !FillEmpty && t.hasCurrent() && advance()) {
        Step = number(t.current().SIFRA);
        writeCurrent();
        return;
    }
    // Past the table: every other number is deleted, one per answer, from
    // above the last record written (records passed over included).
    if (!FillEmpty) Step = std::max(Step, lastWritten_ + 1);
    FillEmpty = 1;
    d_.commands.IsprazniStampac(Step, Step);
}

void ArticleMemory::printerError(const AnswerView& a) {
    finish();
    stopWriting();
    putBackBeforeRead();
    d_.op.notice("Greska!", commandErrorText(a), ButtonSet::OkOnly);
    d_.sender.clearBuffer();
}

}  // namespace kestora
