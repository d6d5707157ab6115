// The device operations: what each one does with the receive buffer, which
// discipline sends its frame and the pause before it.
#include "commands/commands.h"

#include "base/date_format.h"
#include "base/text.h"
#include "link/encodings.h"

namespace kestora {

// Printer models clear the receive buffer before the sign-on; the others send without clearing.
void Commands::Prijava(const racun& h) {
    if (settings_.device().printer) sender_.clearBuffer();
    sender_.sendReceipt(frames::Prijava(sender_.target(), h));
}

void Commands::ProdajaArt(const racun& l) {
    const ModelInfo& m = settings_.device();
    // A printer's void line goes the PonistiArt way, with a zeroed buffer and a 100 pause, rather
    // than the sale path.
    if (m.printer && l.voidFlag) {
        PonistiArt(l);
        return;
    }
    if (m.printer) sender_.clearBuffer();
    // Printers get a 300 pause before the frame, the others 50.
    sender_.sendReceipt(frames::ProdajaArt(sender_.target(), l), m.printer ? 300 : 50);
}

void Commands::PonistiArt(const racun& l) {
    // The buffer is zeroed rather than cleared, as for StornirajRacun.
    sender_.zeroBuffer();
    sender_.sendReceipt(frames::PonistiArt(sender_.target(), l), 100);
}

void Commands::Placanje(const racun& l) {
    const bool printer = settings_.device().printer;
    if (printer) sender_.clearBuffer();
    // Printers send the payment with no pause, the others with 50.
    sender_.sendReceipt(frames::Placanje(sender_.target(), l), printer ? 0 : 50);
}

void Commands::KrajRacuna() {
    const auto frame = frames::KrajRacuna(sender_.target());
    if (!frame) return;  // the closing payment ended the receipt
    if (settings_.device().printer) sender_.clearBuffer();
    sender_.sendReceipt(*frame);
}

void Commands::StornirajRacun() {
    sender_.zeroBuffer();
    sender_.sendReceipt(frames::StornirajRacun(sender_.target()));
}

void Commands::PrijavaOperatera() {
    sender_.clearBuffer();
    sender_.sendReceipt(frames::PrijavaOperatera(sender_.target()));
}

void Commands::UpisArtikla(int number, const std::string& name, const std::string& barcode, int taxGroup, double price) {
    sender_.clearBuffer();
    // Model 2 refuses a negative price before anything is sent: a notice, the callback that brings
    // back the window's buttons, then article mode off.
    if (settings_.device().family == Family::C2 && price < 0) {
        op_.notice("Greska!!!", "Greska u podacima", ButtonSet::Confirm);
        if (onArticleDataError) onArticleDataError();
        ArticleModeOff();
        return;
    }
    sender_.sendService(frames::UpisArtikla(sender_.target(), number, name, barcode, taxGroup, price));
}

void Commands::CitanjeArtikla(int number) {
    sender_.clearBuffer();
    // Model 2 ignores the asked number and reads the counter plus one: counter 7 reads article 8,
    // no counter reads article 1.
    if (settings_.device().family == Family::C2) number = (articleStep ? *articleStep : 0) + 1;
    sender_.sendService(frames::CitanjeArtikla(sender_.target(), number));
}

void Commands::CitajSledeci() {
    sender_.clearBuffer();
    sender_.sendService(frames::CitajSledeci());
}

void Commands::IsprazniStampac(int first, int last) {
    sender_.clearBuffer();
    sender_.sendService(frames::IsprazniStampac(sender_.target(), first, last));
}

void Commands::IsprazniTotal() {
    sender_.clearBuffer();
    sender_.sendService(frames::IsprazniTotal(sender_.target()));
}

// The receive buffer is not cleared for this frame.
void Commands::PrijavaArtikli() { sender_.sendService(frames::PrijavaArtikli(sender_.target(), clock_.now())); }

void Commands::OtvoriFioku() {
    const auto frame = frames::OtvoriFioku(sender_.target());
    if (!frame) return;
    // Without a printer the drawer frame goes as a plain send, with no buffer clearing.
    if (!settings_.device().printer) {
        sender_.sendPlain(*frame);
        return;
    }
    sender_.clearBuffer();
    sender_.sendService(*frame);
}

void Commands::FreeTextBegin() {
    sender_.clearBuffer();
    sender_.sendService(frames::FreeTextBegin(sender_.target()));
}

void Commands::FreeTextPrint(const std::string& text) {
    sender_.clearBuffer();
    sender_.sendService(frames::FreeTextPrint(sender_.target(), text));
}

void Commands::FreeTextEnd() {
    sender_.clearBuffer();
    sender_.sendService(frames::FreeTextEnd(sender_.target()));
}

void Commands::LcdShow(const std::string& text, int line) {
    sender_.clearBuffer();
    sender_.sendService(frames::LcdShow(sender_.target(), text, line));
}

void Commands::Izvestaj(int kind, const std::string& from, const std::string& to) {
    sender_.clearBuffer();
    std::array<std::uint8_t, 4> a{}, b{};
    // Kind 2 takes two dates in the configured short format, kinds 3 to 5 two whole numbers; every
    // other kind sends both parameters as four zero bytes.
    if (kind == 2) {
        const std::string format = settings_.shortDateFormat();
        const auto da = parseShortDate(from, format), db = parseShortDate(to, format);
        if (!da || !db) {
            const LocalDateTime now = clock_.now();
            // A bad date shows today's date in the expected format and sends nothing; the buffer
            // has already been cleared.
            op_.noticeKeepSet("Greska", "Losa vrednost ulaznog parametra! Datum mora biti u formatu kao " +
                                            formatShortDate({now.year, now.month, now.day}, format));
            return;
        }
        a = YyMmDd4(da->year, da->month, da->day);
        b = YyMmDd4(db->year, db->month, db->day);
    } else if (kind >= 3 && kind <= 5) {
        const auto va = parseWhole(from), vb = parseWhole(to);
        // The message names from when it fails, otherwise to.
        if (!va || !vb) throw PlatformError("'" + (va ? to : from) + "' nije ispravan ceo broj");
        a = Long4(*va);
        b = Long4(*vb);
    }
    sender_.sendService(frames::Izvestaj(sender_.target(), kind, a, b));
}

void Commands::DatumVreme() {
    sender_.clearBuffer();
    sender_.sendService(frames::DatumVreme());
}

void Commands::PodesiVreme(int year, int month, int day, int hour, int minute, int second) {
    try {
        // Only the computer's clock is set; no frame goes to the device, and a failure is shown as
        // a notice.
        systemClock_.setLocal({year, month, day, hour, minute, second, 0});
    } catch (const PlatformError& e) {
        op_.notice("Greska", e.what(), ButtonSet::Confirm);
    }
}

void Commands::GetStatus() {
    sender_.clearBuffer();
    sender_.sendService(frames::GetStatus(sender_.target()));
}

// Sent plain, without clearing the buffer.
void Commands::IzlazPrinter() { sender_.sendPlain(frames::IzlazPrinter(sender_.target())); }

}  // namespace kestora
