// From a checked receipt to its first frame on a cash register: the
// article resolution against the local table and the start of the receipt.
#include <cmath>

#include "base/text.h"
#include "conversation/article_lines.h"
#include "conversation/receipt_conversation.h"

namespace kestora {

void ReceiptConversation::submit() {
    ReceiptInWork& r = d_.receipt;
    d_.main.receiptTaken(false);
    r.ReceiptActive = true;
    CheckLine = 1;
    AwaitingClose = false;
    if (d_.settings.device().signsOnFirst) {
        HeaderFirst = true;
        d_.commands.Prijava(r.line(0));
        return;
    }
    Provera(CheckLine);
}

// The local table must hold the device's articles and have room for one more.
bool ReceiptConversation::tableUsable() {
    const ArticleTable& t = d_.articles.table;
    const char* stop = tableStop(t, d_.settings.device());
    if (!stop) return true;
    d_.main.Stop();
    if (t.isEmpty()) d_.op.notifyOnly(kEmptyTableAdvice);
    d_.op.notice("GRESKA", stop, ButtonSet::OkOnly);
    return false;
}

void ReceiptConversation::Provera(int index) {
    NewArticlePending = RenumberPending = PricePending = RenumberStep2 = false;
    CheckLine = index;
    // Lines that need nothing written are passed over within this call.
    for (;;) {
        if (!tableUsable()) return;
        // Every pass starts on the last record: the number a new article
        // gets, and the record a later answer finds current when the check
        // ends here.
        ArticleTable& t = d_.articles.table;
        t.last();
        const std::optional<int> lastSifra = t.current().SIFRA;
        const racun& line = d_.receipt.line(CheckLine);
        if (line.lineType != kSaleLine) {
            Send();
            return;
        }
        const Resolution r = d_.settings.device().writesUnknownArticles ? resolve(lastSifra) : match();
        if (r == Resolution::Known) ++CheckLine;
        else return;  // a write is out, or the receipt has been refused
    }
}

// Model 2's memory is taken as it is: the article must match exactly.
ReceiptConversation::Resolution ReceiptConversation::match() {
    ArticleTable& t = d_.articles.table;
    ReceiptInWork& r = d_.receipt;
    racun& line = r.line(CheckLine);
    const std::string name = trim(line.name);
    const auto same = [&](const Article& a) {
        return trim(a.NAZIV) == name && a.PORESKA_GRUPA == line.taxGroup && samePrice(a.CENA, line.price);
    };
    if (!t.findMatch(line.code, same, true)) {
        d_.moves.PrebaciGreska(r.BonFileName, 1,
                               r.takeErrorText("\rPokusana prodaja artikla koji se ne nalazi u bazi kase!"));
        d_.main.ResumeIntake();
        return Resolution::Refused;
    }
    line.articleNumber = t.current().SIFRA.value_or(0);
    return Resolution::Known;
}

// The other cash registers take new and changed articles: the device is
// told first, and its answer updates the local table (afterArticleWrite).
ReceiptConversation::Resolution ReceiptConversation::resolve(const std::optional<int>& lastSifra) {
    const ModelInfo& m = d_.settings.device();
    ArticleTable& t = d_.articles.table;
    racun& line = d_.receipt.line(CheckLine);
    int next = lastSifra.value_or(0) + 1;
    if (m.skippedArticle && next == m.skippedArticle) ++next;
    if (t.findCandidate(line.code)) {
        const Article& c = t.current();
        if (trim(c.NAZIV) == trim(line.name) && c.PORESKA_GRUPA == line.taxGroup) {
            line.articleNumber = c.SIFRA.value_or(0);
            if (samePrice(c.CENA, line.price)) return Resolution::Known;
            if (m.family == Family::C3) PricePending = true;
            d_.commands.UpisArtikla(line.articleNumber, line.name, c.BARKOD, line.taxGroup, line.price);
            return Resolution::Writing;
        }
        RenumberPending = true;
        SavedKsifra = c.KSIFRA;
        SavedBarkod = c.BARKOD;
        line.articleNumber = next;
        d_.commands.UpisArtikla(next, line.name, SavedBarkod, line.taxGroup, line.price);
        return Resolution::Writing;
    }
    NewArticlePending = true;
    line.articleNumber = lastSifra ? next : 1;
    if (!Is_Number(line.code)) line.barcode = padded13(line.articleNumber);
    d_.commands.UpisArtikla(line.articleNumber, line.name, line.barcode, line.taxGroup, line.price);
    return Resolution::Writing;
}

void ReceiptConversation::Send() {
    CloseSent = false;
    d_.receipt.ReceiptSending = true;
    d_.receipt.Step = 0;
    d_.commands.Prijava(d_.receipt.line(0));
}

void ReceiptConversation::SendLine() {
    const racun& line = d_.receipt.line();
    if (line.lineType == kEndLine && !d_.settings.device().closesWithPayment) {
        CloseSent = true;
        d_.commands.KrajRacuna();
        return;
    }
    sendLineFrame(line);
}

bool ReceiptConversation::sendLineFrame(const racun& line) {
    switch (line.lineType) {
        case kHeaderLine: d_.commands.Prijava(line); return true;
        case kSaleLine: d_.commands.ProdajaArt(line); return true;
        case kPaymentLine:
        case kEndLine: d_.commands.Placanje(line); return true;
        default: return false;
    }
}

}  // namespace kestora
