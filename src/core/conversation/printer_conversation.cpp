#include "conversation/printer_conversation.h"

#include "base/text.h"
#include "conversation/article_lines.h"
#include "conversation/endings.h"

namespace kestora {

namespace {
constexpr const char* kOpenOnPrinter = "Stampac je u statusu prodaje. Izaberite neku opciju za nastavak rada.";
constexpr const char* kClosePrevious = "Zatvori prethodni";
constexpr const char* kVoidPrevious = "Storniraj prethodni";
constexpr const char* kVoidedForNobody = "\rRacun je storniran: stampac je odbijao prodaju, a niko nije mogao da odluci.";
// The open receipt's dialog: its first, second and third button.
enum OpenReceiptChoice : int { kCloseIt = kNastavi, kVoidIt = kZaustavi, kGoOn = kPonovi };
}  // namespace

void PrinterConversation::submit() {
    ArticleTable& t = d_.articles.table;
    ReceiptInWork& r = d_.receipt;
    d_.main.receiptTaken(true);
    r.ReceiptActive = true;
    const char* stop = tableStop(t, d_.settings.device());
    if (stop) {
        d_.main.Stop();
        if (t.isEmpty()) d_.op.notifyOnly(kEmptyTableAdvice);
        d_.op.notice("GRESKA", stop, ButtonSet::OkOnly);
        return;
    }
    t.last();
    NextFreeArticle = t.current().SIFRA.value_or(0) + 1;
    r.ReceiptSending = true;
    d_.commands.Prijava(r.line(0));
}

void PrinterConversation::Provera(int index) {
    RenumberStep2 = false;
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
        RenumberStep2 = true;
        d_.commands.UpisArtikla(c.SIFRA.value_or(0), c.NAZIV, "", c.PORESKA_GRUPA.value_or(0), c.CENA.value_or(0));
        return;
    }
    line.articleNumber = NextFreeArticle++;
    line.barcode = Is_Number(line.code) ? line.code : padded13(line.articleNumber);
    d_.commands.ProdajaArt(line);
}

// ----------------------------------------------------------------- status

void PrinterConversation::openReceiptFound() {
    d_.sender.clearBuffer();
    // Without an operator nothing is done to the open receipt.
    const int choice = d_.op.choose("Greska!", kOpenOnPrinter, kClosePrevious, kVoidPrevious, "Nastavi dalje", kGoOn);
    d_.sender.clearBuffer();
    if (choice == kCloseIt) d_.commands.KrajRacuna();
    else if (choice == kVoidIt) d_.commands.StornirajRacun();
}

void PrinterConversation::closeOpenReceipt() {
    d_.sender.clearBuffer();
    d_.commands.KrajRacuna();
}

void PrinterConversation::askStatusAgain(int afterMs) {
    if (afterMs > 0) {
        d_.sender.clearBuffer();
        d_.pause(afterMs);
    }
    d_.printerRequests.GetStatus();
}

void PrinterConversation::completion(const PrinterAnswer& a) {
    const long long number = a.receiptNumber();
    d_.sender.clearBuffer();
    // A printed receipt is archived before anything else can take its file
    // (Start, pressed below, may empty the receipt folder).
    if (AwaitingArchive) archivePrinted(number, true);
    if (d_.main.closeSecondaryAndStart()) return;
    d_.main.startWatching();
}

void PrinterConversation::archivePrinted(long long number, bool withNumber) {
    ReceiptInWork& r = d_.receipt;
    if (withNumber) d_.moves.PrebaciVireo(r.BonFileName, 1, number);
    else d_.moves.Prebaci(r.BonFileName, 1);
    // The archive keeps no description; the name is forgotten so that a
    // later idle answer never moves it again.
    r.ErrorText.clear();
    r.BonFileName.clear();
    AwaitingArchive = false;
}

int PrinterConversation::statusError(const PrinterAnswer& a) {
    ReceiptInWork& r = d_.receipt;
    const int choice =
        d_.op.choose("Greska!", "Doslo je do greske " + a.errorText() + ". Izaberite neku opciju za nastavak rada.");
    d_.sender.clearBuffer();
    if (choice == kPonovi) {
        // What failed is the status request: it is asked again (the last
        // receipt frame, done long ago or never sent, is not).
        d_.printerRequests.GetStatus();
        return choice;
    }
    if (choice != kNastavi && choice != kZaustavi) return choice;
    noteSaleFailed();
    // A receipt the printer closed and that only waited for this status is
    // printed: it is archived now, never taken again as a new receipt.
    if (AwaitingArchive) archivePrinted(0, false);
    if (choice == kNastavi) d_.main.continueIntake();
    else d_.main.StopIntake();
    r.ReceiptSending = false;
    return choice;
}

void PrinterConversation::resendReceiptFrame() {
    d_.sender.resendReceipt();
    d_.sender.arm();
}

// ----------------------------------------------------------------- receipt

void PrinterConversation::rewriteConfirmed() {
    ArticleTable& t = d_.articles.table;
    ReceiptInWork& r = d_.receipt;
    d_.sender.clearBuffer();
    RenumberStep2 = false;
    t.edit();
    t.editing().KSIFRA.clear();
    t.editing().BARKOD.clear();
    t.post();
    d_.articles.save();
    racun& line = r.line();
    line.barcode = Is_Number(line.code) ? line.code : padded13(line.articleNumber);
    d_.commands.ProdajaArt(line);
}

void PrinterConversation::receiptAnswer(const PrinterAnswer& a) {
    ReceiptInWork& r = d_.receipt;
    switch (a.echo()) {
        case kEchoLogin:
            OperatorLoggedIn = true;
            d_.sender.clearBuffer();
            ++r.Step;
            if (r.ReceiptSending) Provera(r.Step);
            return;
        case kEchoSale:
        case kEchoVoidItem:
            refusalOver();
            bookkeeping(a);
            d_.sender.clearBuffer();
            ++r.Step;
            Provera(r.Step);
            return;
        case kEchoPayment: {
            d_.sender.clearBuffer();
            ++r.Step;
            const racun& line = r.line();
            if (line.lineType == kPaymentLine) d_.commands.Placanje(line);
            else if (line.lineType == kEndLine) d_.commands.KrajRacuna();
            return;
        }
        case kEchoEnd:
        case kEchoVoidReceipt: {
            const bool voided = a.echo() == kEchoVoidReceipt;  // read before the buffer is cleared
            d_.sender.disarm();
            d_.sender.clearBuffer();
            r.ReceiptActive = false;
            r.ReceiptSending = false;
            refusalOver();
            if (voidedForNobody_ && voided) {
                // Voided because nobody could decide on a lasting refusal:
                // not printed, so not archived.
                voidedForNobody_ = false;
                d_.moves.PrebaciGreska(r.BonFileName, 1, r.takeErrorText(kVoidedForNobody));
                r.BonFileName.clear();
            }
            // The status answer that follows archives the receipt under its
            // number and starts the watcher again.
            AwaitingArchive = !r.BonFileName.empty();
            d_.printerRequests.GetStatus();
            return;
        }
        default: return;
    }
}

// The printer created or changed an article during the sale: the local
// table follows and is saved.
void PrinterConversation::bookkeeping(const PrinterAnswer& a) {
    ArticleTable& t = d_.articles.table;
    const racun& line = d_.receipt.line();
    const int flags = a.bookkeeping();
    if ((flags & 0x07) == 0x07) {
        t.append({line.code, a.article(), line.barcode, line.name, line.price, line.taxGroup});
        d_.articles.save();
    } else if (flags & 0x02) {
        if (!t.findKey(line.articleNumber)) return;
        t.edit();
        t.editing().CENA = line.price;
        t.post();
        d_.articles.save();
    }
}

// ----------------------------------------------------------------- errors

// The printer's receipt is being paid: it is closed. The printer prints it,
// so the receipt file stays named and the status answer after the closing
// archives it under its number (taken again, it would print twice).
void PrinterConversation::errorWhilePaying() {
    RenumberStep2 = false;
    d_.sender.clearBuffer();
    d_.commands.KrajRacuna();
}

void PrinterConversation::errorWithOpenReceipt(const PrinterAnswer& a) {
    ReceiptInWork& r = d_.receipt;
    RenumberStep2 = false;
    const std::string text = "Doslo je do greske prilikom prodaje" + a.errorText() + ". Izaberite neku opciju za nastavak rada.";
    if (r.ReceiptSending) {
        if (a.saleAnswer()) {
            bookkeeping(a);
            d_.sender.clearBuffer();
        }
        d_.commandFiles.letGo();
        if (!d_.op.canAnswer()) {
            refusedWithNobody(text, true);
            return;
        }
        const int choice = d_.op.choose("Greska!", text, kClosePrevious, kVoidPrevious, "Nastavi dalje", kGoOn);
        d_.sender.clearBuffer();
        if (choice == kCloseIt) d_.commands.KrajRacuna();
        else if (choice == kVoidIt) d_.commands.StornirajRacun();
        else if (choice == kGoOn) {
            ++r.Step;
            Provera(r.Step);  // the failed line is skipped
        }
        return;
    }
    const int choice = d_.op.choose("Greska!", text, kClosePrevious, kVoidPrevious, "Odustani", kGoOn);
    d_.sender.clearBuffer();
    if (choice == kCloseIt || choice == kVoidIt) {
        d_.commandFiles.letGo();
        if (choice == kCloseIt) d_.commands.KrajRacuna();
        else d_.commands.StornirajRacun();
    } else if (choice == kGoOn && d_.commandFiles.CmdFileActive) {
        d_.commandFiles.toErrorFolder("");
    }
}

// The cautious answers would skip the line ("Nastavi dalje": the receipt
// printed without it) or stop the bridge ("Zaustavi"). The dialog is shown
// once; the line goes again after 1, 2, 4, 8, 10 s; refused all that while,
// an open receipt is voided and the file goes to the error folder, and the
// next receipt is taken.
void PrinterConversation::refusedWithNobody(const std::string& text, bool receiptOpen) {
    // The void itself may be refused (it prints too): it goes again, every
    // 10 s at most, until the printer takes it.
    if (refusalTries_ == 0 && !voidedForNobody_) {
        if (receiptOpen) d_.op.choose("Greska!", text, kClosePrevious, kVoidPrevious, "Nastavi dalje", kGoOn);
        else d_.op.choose("Greska!", text);
    }
    d_.sender.clearBuffer();
    if (!voidedForNobody_ && ++refusalTries_ > kRefusalTries) {
        refusalOver();
        ReceiptInWork& r = d_.receipt;
        r.ErrorText += "\r" + text;
        if (receiptOpen) {
            voidedForNobody_ = true;
            d_.commands.StornirajRacun();
            return;
        }
        d_.moves.PrebaciGreska(r.BonFileName, 1, r.takeErrorText(kSaleFailed));
        r.BonFileName.clear();
        r.ReceiptSending = r.ReceiptActive = false;
        d_.main.startWatching();
        return;
    }
    d_.pause(refusalWait_.next());
    resendReceiptFrame();
}

void PrinterConversation::receiptError(const PrinterAnswer& a) {
    ReceiptInWork& r = d_.receipt;
    if (a.saleAnswer()) bookkeeping(a);
    const std::string text = "Doslo je do greske prilikom prodaje" + a.errorText() + ". Izaberite neku opciju za nastavak rada.";
    if (!d_.op.canAnswer() && r.ReceiptSending) {
        refusedWithNobody(text, false);
        return;
    }
    const int choice = d_.op.choose("Greska!", text);
    d_.sender.clearBuffer();
    if (choice == kPonovi) {
        resendReceiptFrame();
        return;
    }
    if (choice != kNastavi && choice != kZaustavi) return;
    if (choice == kNastavi) {
        archivePrinted(0, false);
        d_.main.continueIntake();
    } else {
        d_.moves.PrebaciGreska(r.BonFileName, 1, r.takeErrorText(kSaleFailed));
        r.BonFileName.clear();
        d_.main.StopIntake();
    }
    r.ReceiptSending = false;
}

}  // namespace kestora
