// The cash registers' shared article steps: numbers, records, the write
// loops' next step, the emptying with its probe.
#include "conversation/register_articles.h"

#include "base/cp1251.h"
#include "base/text.h"

namespace kestora {

int RegisterArticles::lastNumber() const {
    const ModelInfo& m = d_.settings.device();
    return firstNumber() == 0 ? m.capacity - 1 : m.capacity;
}

std::string RegisterArticles::nameUpToZero(int from, int to) const {
    std::string name;
    for (int i = from; i <= to && rx()[i] != 0; ++i)
        if (rx()[i] > 0x1F) name += static_cast<char>(rx()[i]);
    return name;
}

void RegisterArticles::readRecord(int number, const std::string& name, double price, int tax,
                                  const std::string& code) {
    if (name.empty()) return;  // an empty slot
    d_.articles.table.append({code, number, code, name, price, tax});
}

// ----------------------------------------------------------------- the write loops

bool RegisterArticles::nextRecord() {
    const ArticleTable& t = d_.articles.table;
    const int reserved = d_.settings.device().skippedArticle;
    if (!advance()) return false;
    if (reserved == 0 || t.current().SIFRA != reserved) return true;
    return !t.Eof() && advance() && t.current().SIFRA != reserved;
}

void RegisterArticles::writeTableNext() {
    const ArticleTable& t = d_.articles.table;
    if (t.Eof() || !nextRecord() || t.Eof() || number(t.current().SIFRA) > lastNumber()) {
        endWriteLoop();
        return;
    }
    d_.window.counted(++s_.Step);
    writeCurrent();
}

// The move at the last record leaves it current, so it goes out twice.
void RegisterArticles::writeAllNext() {
    const ArticleTable& t = d_.articles.table;
    if (!s_.FillEmpty && !t.Eof() && nextRecord()) {
        s_.Step = number(t.current().SIFRA);
        d_.window.counted(s_.Step);
        writeCurrent();
        return;
    }
    s_.FillEmpty = true;
    d_.window.counted(++s_.Step);
    if (s_.Step > lastNumber()) endWriteLoop();
    else writeEmpty(s_.Step);
}

// ----------------------------------------------------------------- the emptying

void RegisterArticles::probeRead(const std::string& name) {
    d_.sender.takeAnswer();
    if (trim(name) != s_.EmptyProbeName || d_.window.ArtAbort) {
        probeRefused();
        return;
    }
    s_.ArtEmptyProbe = false;
    probeConfirmed();
}

// The device keeps its memory until the daily report. The emptying is over:
// left set, a receipt's article write would be taken for its next step.
void RegisterArticles::probeRefused() {
    s_.ArtEmptyProbe = false;
    s_.ArtEmptyMode = false;
    finish();
    mustReport();
    d_.commandFiles.emptyingEnded(kMustReport);
}

void RegisterArticles::mustReport() { d_.op.notice("Upozorenje!", kMustReportFirst, ButtonSet::Confirm); }

// The local table follows the device: the record of the number just
// emptied goes, and the first number gets the test record. The caller
// saves the file after sending the next frame, while the device works.
void RegisterArticles::emptiedInStep(int n) {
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

void RegisterArticles::showEmptying(int shown) {
    d_.window.counted(shown);
    d_.Labela.caption = std::to_string(shown);
}

void RegisterArticles::emptyingEnded(const std::string& refusal) {
    s_.ArtEmptyMode = false;
    finish();
    d_.Labela.caption.clear();
    d_.articles.save();
    d_.commandFiles.emptyingEnded(refusal);
}

}  // namespace kestora
