// The cash registers' answers to a receipt: line answers, the end of the
// receipt, and the answers to the article writes of the check.
#include "base/text.h"
#include "conversation/article_lines.h"
#include "conversation/endings.h"
#include "conversation/receipt_conversation.h"

namespace kestora {
namespace {

const char* refusalText(Family family, std::uint8_t code) {
    if (family == Family::A) return kCommandError;  // model 1 gives no reason
    switch (code) {
        case 0x08: return "Doslo je do prepunjenja po racunima.Izaberite neku opciju za nastavak rada.";
        case 0x02: return "Kolicina ili iznos je izvan dozvoljenog opsega.Izaberite neku opciju za nastavak rada.";
        case 0x10: return "Morate prvo odstampati dnevni izvestaj.Izaberite neku opciju za nastavak rada.";
        default: return "Doslo je do greske prilikom prodaje. Izaberite neku opciju za nastavak rada.";
    }
}

}  // namespace

void ReceiptConversation::lineAnswerAB(const AnswerView& a) {
    Sender& s = d_.sender;
    s.accept();
    ++d_.receipt.Step;
    const std::uint8_t status = a.data[0], code = a.dataLength > 1 ? a.data[1] : 0;
    if (status != 0xFF) {
        paperWait_.reset();
        s.zeroBuffer();
        SendLine();
        // After the closing payment nothing is outstanding but the end of the
        // receipt: watch for it like for any answer.
        if (!s.watchdog().enabled() && d_.receipt.ReceiptSending) {
            AwaitingClose = true;
            s.watchReceipt();
        }
        return;
    }
    if (code == 0x40) {
        paperOut();
        return;
    }
    const int choice = d_.op.choose("Greska!", refusalText(d_.settings.device().family, code));
    s.zeroBuffer();
    if (choice == kPonovi) {
        --d_.receipt.Step;
        SendLine();
    } else {
        refusedReceipt(choice);
    }
}

// The operator puts paper in and presses OK, and the line goes again. With
// nobody to press it, the dialog is shown once for the outage and the line
// goes again after a pause that grows from 1 s to 10 s: answered at once, it
// would be refused again as fast as the line carries it.
void ReceiptConversation::paperOut() {
    const bool nobody = !d_.op.canAnswer();
    if (!nobody || paperWait_.fresh()) d_.op.notice("Greska!", "Namestite papir i pritisnite OK.", ButtonSet::OkOnly);
    d_.sender.zeroBuffer();
    --d_.receipt.Step;
    if (nobody) d_.pause(paperWait_.next());
    SendLine();
}

// Nastavi and Zaustavi after a refusal: the receipt goes to the error
// folder; a later silence must not take a receipt branch.
void ReceiptConversation::refusedReceipt(int choice) {
    if (choice != kNastavi && choice != kZaustavi) return;
    ReceiptInWork& r = d_.receipt;
    d_.moves.PrebaciGreska(r.BonFileName, 1, r.takeErrorText(kSaleFailed));
    r.ReceiptSending = false;
    resumeOrStop(d_.main, choice);
}

void ReceiptConversation::closeAnswerAB(const AnswerView& a) {
    Sender& s = d_.sender;
    // Late: its receipt has already ended and its file moved; handled, it
    // would move the file again. Left, the next answer drops it.
    if (!d_.receipt.ReceiptSending) return;
    s.accept();
    const std::uint8_t* d = a.data;  // byte 9
    const long long number = static_cast<long long>(static_cast<std::uint32_t>(d[2]) << 24 | d[3] << 16 | d[4] << 8 | d[5]);
    s.zeroBuffer();
    d_.moves.PrebaciVireo(d_.receipt.BonFileName, 1, number);
    d_.main.ResumeIntake();
    d_.receipt.ReceiptActive = false;
    d_.receipt.ReceiptSending = false;
    AwaitingClose = false;
}

void ReceiptConversation::archiveReceipt() {
    d_.moves.Prebaci(d_.receipt.BonFileName, 1);
    d_.main.ResumeIntake();
    d_.receipt.ReceiptActive = false;
    d_.receipt.ReceiptSending = false;
}

// Models 2 and 3: model 2 accepts with 0xFF, model 3 with anything but 0;
// model 3's first answer may be the header's, which starts the article check.
void ReceiptConversation::lineAnswerC(const AnswerView& a) {
    // Late: its receipt has already ended (model 2 would archive it again).
    if (!d_.receipt.ReceiptSending && !HeaderFirst) return;
    const bool m3 = d_.settings.device().family == Family::C3;
    Sender& s = d_.sender;
    d_.op.closeDialog();
    if (m3) s.acceptService();
    else s.accept();
    if (m3 && HeaderFirst) {
        HeaderFirst = false;
        Provera(CheckLine);
        return;
    }
    ++d_.receipt.Step;
    if (m3 ? a.data[0] != 0 : a.data[0] == 0xFF) {
        s.zeroBuffer();
        if (CloseSent) archiveReceipt();
        else SendLine();
        return;
    }
    const int choice = d_.op.choose("Greska!", kCommandError);
    s.zeroBuffer();
    if (choice != kPonovi) {
        refusedReceipt(choice);
        return;
    }
    --d_.receipt.Step;
    // Model 2 takes a repeated closing command as done; model 3 sends it again.
    if (CloseSent && !m3) archiveReceipt();
    else SendLine();
}

void ReceiptConversation::articleCheckAnswer(const AnswerView& a) {
    const bool m3 = d_.settings.device().family == Family::C3;
    Sender& s = d_.sender;
    if (m3) d_.op.closeDialog();
    s.acceptService();
    if (!m3) {
        s.zeroBuffer();
        if (d_.articles.table.hasCurrent()) d_.articles.table.edit();
    } else if (a.data[0] == 0) {
        const int choice = d_.op.choose("Greska!", kCommandError);
        s.zeroBuffer();
        if (choice == kPonovi) resendCheckedArticle();
        else refusedReceipt(choice);
        return;
    }
    afterArticleWrite();
    if (!m3) d_.articles.save();
}

// Model 3's refused article write, sent again under the next sequence byte.
void ReceiptConversation::resendCheckedArticle() {
    d_.sender.resendServiceWithNextSequence();
    d_.sender.arm();
}

// The local table follows what the device was told, then the next line.
void ReceiptConversation::afterArticleWrite() {
    const bool m3 = d_.settings.device().family == Family::C3;
    ArticleTable& t = d_.articles.table;
    const racun& line = d_.receipt.line(CheckLine);
    const auto insertLine = [&](const std::string& ksifra, const std::string& barkod) {
        t.append({ksifra, line.articleNumber, barkod, line.name, line.price, line.taxGroup});
        d_.articles.save();
        ++CheckLine;
        Provera(CheckLine);
    };
    if (RenumberPending || RenumberStep2) {
        if (m3) t.edit();
        t.post();
        const std::string ksifra = SavedKsifra, barkod = SavedBarkod;
        t.edit();
        t.editing().KSIFRA.clear();
        t.editing().BARKOD.clear();
        t.post();
        if (RenumberStep2) {
            insertLine(ksifra, barkod);
            return;
        }
        RenumberStep2 = true;
        const Article& old = t.current();
        d_.commands.UpisArtikla(old.SIFRA.value_or(0), old.NAZIV, "0000000000000", old.PORESKA_GRUPA.value_or(0),
                                old.CENA.value_or(0));
        return;
    }
    if (NewArticlePending) {
        insertLine(line.code, line.barcode);
        return;
    }
    if (!m3 || PricePending) {
        if (m3) t.edit();
        t.post();
        t.edit();
        t.editing().CENA = line.price;
        t.post();
        d_.articles.save();
        ++CheckLine;
        Provera(CheckLine);
    }
}

}  // namespace kestora
