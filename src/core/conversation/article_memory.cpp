/*
 * Carries out the bookkeeping every device family shares for the article memory. Each window
 * button sets its mode flag in the shared ArticleState, resets Step and starts the window's
 * counter, then hands the first frame to the family's startRead, startWrite or startEmpty. The
 * write loops walk the article table through skipUnwritable and advance, collecting passed-over
 * records in skipped until endWriteLoop names them and clears the flags. A read keeps a copy of
 * the table in beforeRead; readDone drops it when the read ends, and putBackBeforeRead restores it
 * when the read is given up.
 */
#include "conversation/article_memory.h"

#include "base/text.h"

namespace kestora {

namespace {

// A missing price goes out as 0, just as number turns a missing integer field into 0.
double amount(const std::optional<double>& v) { return v.value_or(0); }

}  // namespace

std::string ArticleMemory::givenUp() {
    d_.window.enableActionButtons();
    d_.Labela.caption.clear();
    // Nothing waits any more: left set, the flags would take a receipt's
    // article answers for the loop's.
    letGo();
    // letGo leaves ArtReadMode set, which putBackBeforeRead below still needs to see that a read
    // was under way; the probe flag and model 2's pending refusal belong to an emptying that is
    // being given up.
    s_.ArtEmptyProbe = false;
    s_.modeEndRefusal.reset();
    return putBackBeforeRead() ? "\rCitanje nije zavrseno: tabela artikala je ostala kakva je bila." : "";
}

bool ArticleMemory::putBackBeforeRead() {
    // Both a running read and a kept copy are needed; the copy is reset afterwards, so a second
    // call returns false.
    if (!s_.ArtReadMode || !s_.beforeRead) return false;
    ArticleTable& t = d_.articles.table;
    // The kept records come back in their kept order, replacing whatever the read had added: three
    // records kept and one read in gives the three kept records again.
    t.empty();
    for (const Article& a : *s_.beforeRead) t.append(a);
    s_.beforeRead.reset();
    return true;
}

void ArticleMemory::readDone() {
    s_.beforeRead.reset();
    s_.ArtReadMode = false;
}

void ArticleMemory::finish(bool clearCount) {
    d_.window.enableActionButtons();
    // clearCount false keeps the counter's last value visible, as endWriteLoop does for a table
    // write.
    if (clearCount) d_.window.LblCount.caption.clear();
}

// ----------------------------------------------------------------- starts

void ArticleMemory::activated() { endOperation(); }

void ArticleMemory::read() {
    // The mode flag is set before startRead, so the first answer passes the family's read check.
    s_.ArtReadMode = true;
    s_.Step = 0;
    d_.window.operationStarted(d_.settings.device().capacity);
    ArticleTable& t = d_.articles.table;
    // emplace gives a copy even for an empty table, so a given-up read still counts as restored.
    s_.beforeRead.emplace();
    s_.beforeRead->reserve(t.count());
    for (const ArticleTable::Row r : t.rows()) s_.beforeRead->push_back(t.at(r));
    t.empty();
    startRead();
}

void ArticleMemory::write(bool all) {
    ArticleTable& t = d_.articles.table;
    // Posting first commits a record still being edited, so the loop walks the table as the window
    // shows it.
    t.post();
    if (all) {
        s_.ArtWriteAllMode = true;
        s_.FillEmpty = false;
    } else {
        s_.ArtWriteMode = true;
    }
    s_.Step = 0;
    t.first();
    s_.skipped.clear();
    // Write-all counts up to the device's whole capacity, because it fills the numbers past the
    // table; a table write counts only the records it has.
    d_.window.operationStarted(all ? d_.settings.device().capacity : static_cast<int>(t.count()));
    startWrite(all);
}

bool ArticleMemory::writeFirst(int limit) {
    const ArticleTable& t = d_.articles.table;
    // A first writable record numbered 1500 under a limit of 1499 sends nothing; an empty table or
    // an all-unwritable one sends nothing either.
    if (!skipUnwritable() || number(t.current().SIFRA) > limit) {
        // Nothing goes out. A table of records that cannot be written is
        // named at once, and the buttons come back with the message.
        if (!s_.skipped.empty()) endWriteLoop();
        return false;
    }
    writeCurrent();
    return true;
}

bool ArticleMemory::skipUnwritable() {
    ArticleTable& t = d_.articles.table;
    while (t.hasCurrent() && !writable(t.current())) {
        const Article& a = t.current();
        // A record numbered 12 and named X is listed as "12 X"; without a number, only its name is
        // listed.
        s_.skipped.push_back(a.SIFRA ? std::to_string(*a.SIFRA) + " " + a.NAZIV : a.NAZIV);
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
    // The counter is cleared only after write-all; a table write leaves its count shown.
    finish(s_.ArtWriteAllMode);
    nameSkipped();
    writeLoopEnded();
}

void ArticleMemory::nameSkipped() {
    if (s_.skipped.empty()) return;
    std::string names;
    // Each skipped record starts on its own line in the notice; the list is emptied, so the next
    // loop starts fresh.
    for (const std::string& n : s_.skipped) names += "\r" + n;
    s_.skipped.clear();
    d_.op.notice("Obavestenje!", "Artikli bez broja, cene ili poreske grupe nisu upisani:" + names, ButtonSet::OkOnly);
}

void ArticleMemory::writeCurrent() {
    const Article& a = d_.articles.table.current();
    // Both fields take the number: writeEmpty later overwrites sentNumber but never lastWritten,
    // so lastWritten keeps the last real record.
    s_.lastWritten = s_.sentNumber = number(a.SIFRA);
    d_.commands.UpisArtikla(number(a.SIFRA), a.NAZIV, a.BARKOD, number(a.PORESKA_GRUPA), amount(a.CENA));
}

std::string ArticleMemory::testName(std::size_t length) {
    std::string name;
    // Each character is 'A' plus the random offset; a length of 0 gives an empty name.
    for (std::size_t i = 0; i < length; ++i) name += static_cast<char>('A' + d_.random.between(0, 24));
    return name;
}

void ArticleMemory::empty() {
    s_.Step = 0;
    s_.ArtEmptyMode = true;
    // The family decides what the counter counts up to; by default it is the device's capacity.
    d_.window.operationStarted(emptyingShown());
    startEmpty();
}

void ArticleMemory::clock() {
    // Step 1 with a counter of 0: the date and time answer goes to the family, and the printer's
    // 0x60 handler sets the clock from it.
    s_.Step = 1;
    d_.window.operationStarted(0);
    d_.commands.DatumVreme();
}

}  // namespace kestora
