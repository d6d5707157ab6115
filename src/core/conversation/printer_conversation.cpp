#include "conversation/printer_conversation.h"

#include "base/text.h"
#include "conversation/article_lines.h"

namespace kestora {

void PrinterConversation::submit() {
    ArticleTable& t = d_.articles.table;
    ReceiptInWork& r = d_.receipt;
    d_.main.receiptTaken(true);
    r.ReceiptActive = 1;
    const char* stop = t.isEmpty() ? "Lokalna baza nije sinhronizovana sa bazom u fiskalnom stampacu.Uradite citanje artikala iz fiskalnog stampaca."
                       : static_cast<int>(t.count()) >= d_.settings.device().capacity
                           ? "Napunili ste bazu artikala. Uradite praznjenje fiskalnog stampaca!"
                           : nullptr;
    if (stop) {
        d_.main.Stop();
        d_.op.notice("GRESKA", stop, ButtonSet::OkOnly);
        return;
    }
    t.last();
    NextFreeArticle = t.current().SIFRA.value_or(0) + 1;
    CloseSent = 0;
    r.ReceiptSending = 1;
    d_.commands.Prijava(r.line(0));
}

void PrinterConversation::Provera(int index) {
    RenumberStep2 = 0;
    racun& line = d_.receipt.line(index);
    if (line.lineType != kSaleLine) {
        d_.commands.Placanje(line);
        return;
    }
    ArticleTable& t = d_.articles.table;
    if (t.findCandidate(line.code)) {
        const Article& c = t.current();
        if (trim(c.NAZIV) == trim(line.name) && c.PORESKA_GRUPA == line.taxGroup) {
            line.articleNumber = c.SIFRA.value_or(0);
            d_.commands.ProdajaArt(line);
            return;
        }
        line.articleNumber = NextFreeArticle++;
        RenumberStep2 = 1;
        d_.commands.UpisArtikla(c.SIFRA.value_or(0), c.NAZIV, "", c.PORESKA_GRUPA.value_or(0), c.CENA.value_or(0));
        return;
    }
    line.articleNumber = NextFreeArticle++;
    line.barcode = Is_Number(line.code) ? line.code : padded13(line.articleNumber);
    d_.commands.ProdajaArt(line);
}

}  // namespace kestora
