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
    r.ReceiptActive = 1;
    CheckLine = 1;
    AwaitingClose = 0;
    if (d_.settings.device().signsOnFirst) {
        HeaderFirst = 1;
        d_.commands.Prijava(r.line(0));
        return;
    }
    Provera(CheckLine);
}

void ReceiptConversation::Provera(int index) {
    const ModelInfo& m = d_.settings.device();
    ArticleTable& t = d_.articles.table;
    ReceiptInWork& r = d_.receipt;
    NewArticlePending = RenumberPending = PricePending = RenumberStep2 = 0;
    CheckLine = index;
    // Lines that need nothing written are passed over within this call.
    for (;;) {
        if (t.isEmpty()) {
            d_.main.Stop();
            d_.op.notice("GRESKA", "Lokalna baza nije sinhronizovana sa bazom u kasi.Uradite citanje iz kase.", ButtonSet::OkOnly);
            return;
        }
        if (static_cast<int>(t.count()) == m.capacity) {
            d_.main.Stop();
            d_.op.notice("GRESKA", "Napunili ste bazu artikala. Uraditi praznjenje kase!", ButtonSet::OkOnly);
            return;
        }
        t.last();
        const std::optional<int> lastSifra = t.current().SIFRA;
        int next = lastSifra.value_or(0) + 1;
        if (m.skippedArticle && next == m.skippedArticle) ++next;

        racun& line = r.line(CheckLine);
        if (line.lineType != kSaleLine) {
            Send();
            return;
        }
        const std::string name = trim(line.name);
        if (!m.writesUnknownArticles) {
            // The device's memory is taken as it is: an article must match exactly.
            const auto same = [&](const Article& a) {
                return trim(a.NAZIV) == name && a.PORESKA_GRUPA == line.taxGroup && samePrice(a.CENA, line.price);
            };
            if (!t.findMatch(line.code, same, true)) {
                r.ErrorText += "\rPokusana prodaja artikla koji se ne nalazi u bazi kase!";
                d_.moves.PrebaciGreska(r.BonFileName, 1);
                d_.main.ResumeIntake();
                return;
            }
            line.articleNumber = t.current().SIFRA.value_or(0);
            ++CheckLine;
            continue;
        }
        if (t.findCandidate(line.code)) {
            const Article& c = t.current();
            if (trim(c.NAZIV) == name && c.PORESKA_GRUPA == line.taxGroup) {
                line.articleNumber = c.SIFRA.value_or(0);
                if (samePrice(c.CENA, line.price)) {
                    ++CheckLine;
                    continue;
                }
                if (m.family == Family::C3) PricePending = 1;
                d_.commands.UpisArtikla(line.articleNumber, line.name, c.BARKOD, line.taxGroup, line.price);
                return;
            }
            RenumberPending = 1;
            SavedKsifra = c.KSIFRA;
            SavedBarkod = c.BARKOD;
            line.articleNumber = next;
            d_.commands.UpisArtikla(next, line.name, SavedBarkod, line.taxGroup, line.price);
            return;
        }
        NewArticlePending = 1;
        line.articleNumber = lastSifra ? next : 1;
        if (!Is_Number(line.code)) line.barcode = padded13(line.articleNumber);
        d_.commands.UpisArtikla(line.articleNumber, line.name, line.barcode, line.taxGroup, line.price);
        return;
    }
}

void ReceiptConversation::Send() {
    CloseSent = 0;
    d_.receipt.ReceiptSending = 1;
    d_.receipt.Step = 0;
    d_.commands.Prijava(d_.receipt.line(0));
}

void ReceiptConversation::SendLine() {
    const racun& line = d_.receipt.line();
    switch (line.lineType) {
        case kHeaderLine: d_.commands.Prijava(line); break;
        case kSaleLine: d_.commands.ProdajaArt(line); break;
        case kPaymentLine: d_.commands.Placanje(line); break;
        case kEndLine:
            if (d_.settings.device().closesWithPayment) {
                d_.commands.Placanje(line);
            } else {
                CloseSent = 1;
                d_.commands.KrajRacuna();
            }
            break;
        default: break;
    }
}

}  // namespace kestora
