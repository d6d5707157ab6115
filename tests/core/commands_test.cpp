// Golden frames: every command of every model group, byte for byte, with
// what each one arms, keeps, clears and waits for.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>

#include "sender_probe.h"
#include "conversation/error_words.h"
#include "fakes.h"
#include "link/frame.h"
#include "simulator.h"

namespace kestora::test {

namespace {

// A long frame from its header bytes 1-2, code and data, module 123456 and
// sequence byte 7, with both check bytes worked out here.
Bytes longFrame(std::uint8_t type, std::uint8_t b2, std::uint8_t code, Bytes data, std::uint8_t seq = 7) {
    // The layout is the 0xAA start byte, the type, header byte 2, module 12 34 56, the sequence,
    // the command code and the data length, then the data. The two check bytes cover everything
    // from 0xAA through the data: the byte sum modulo 256, then the XOR. For KrajRacuna P, AA 04
    // 01 12 34 56 07 0B 00 sums to 0x15D and XORs to 0xD3. That gives the 5D D3 which that case
    // spells out by hand. 0x0D ends the frame.
    Bytes f{0xAA, type, b2, 0x12, 0x34, 0x56, seq, code, static_cast<std::uint8_t>(data.size())};
    f.insert(f.end(), data.begin(), data.end());
    std::uint8_t sum = 0, x = 0;
    for (auto b : f) {
        sum = static_cast<std::uint8_t>(sum + b);
        x ^= b;
    }
    f.push_back(sum);
    f.push_back(x);
    f.push_back(0x0D);
    return f;
}

// zeros, cat and text build data fields: zero padding, concatenation in order, and a string's
// bytes taken as they are.
Bytes zeros(std::size_t n) { return Bytes(n, 0); }
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A sign-on line for operator 7 on 25 March 2010 at 14:05. Models 2 and 3 carry the year as its
// low byte: 2010 is 0x7DA, giving 0xDA, followed by month, day, hour and minute. Models 1 and 5
// pack the date into the little-endian word 0x79B4. Read as 0xB479, it holds 90 in the top seven
// bits, 3 in the next four and 25 in the low five.
racun header() {
    racun h;
    h.lineType = 100;
    h.oper = 7;
    h.year = 2010;
    h.month = 3;
    h.day = 25;
    h.hour = 14;
    h.minute = 5;
    return h;
}

// A sale line of article 0x0102, written low byte first as 02 01. Quantity 2 goes out as 2000
// thousandths (0x07D0, kQty2) and price 12.5 as 1250 hundredths (0x04E2, kCents1250), each in four
// little-endian bytes. isVoid and qty make the void and negative-quantity cases.
racun sale(bool isVoid = false, double qty = 2) {
    racun l;
    l.lineType = 200;
    l.voidFlag = isVoid ? 1 : 0;
    l.articleNumber = 0x0102;
    l.barcode = "8600123456789";
    l.quantity = qty;
    l.price = 12.5;
    l.name = "MLEKO";
    l.taxGroup = 2;
    return l;
}

// A payment of type 0 for 1234.56, which kAmount carries as 1234 (0x04D2) in four little-endian
// bytes followed by the 56 cents (0x38) in one.
racun pay() {
    racun l;
    l.lineType = 300;
    l.paymentType = 0;
    l.paymentAmount = 1234.56;
    return l;
}

// The thirteen-digit bar code packed two digits to a byte: kBcd is right-aligned behind a leading
// F nibble, and kBcdLeft is left-aligned with the F nibble last. kNoCode, seven 0xFF bytes, is
// what the article-memory frames carry for no bar code.
const Bytes kBcd{0xF8, 0x60, 0x01, 0x23, 0x45, 0x67, 0x89};
const Bytes kBcdLeft{0x86, 0x00, 0x12, 0x34, 0x56, 0x78, 0x9F};
const Bytes kQty2{0xD0, 0x07, 0x00, 0x00};
const Bytes kCents1250{0xE2, 0x04, 0x00, 0x00};
const Bytes kAmount{0xD2, 0x04, 0x00, 0x00, 0x38};
// The same five-byte amount form for 12.50: 12 in four bytes, then 50 (0x32).
const Bytes kAmount1250{0x0C, 0x00, 0x00, 0x00, 0x32};
const Bytes kNoCode(7, 0xFF);
// Forty characters: longer than every name and text field.
const std::string kLong = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";

// named and coded return a copy of a line with one field replaced, for the cases that cut names
// and pack codes.
racun named(racun l, const std::string& name) {
    l.name = name;
    return l;
}
racun coded(racun l, const std::string& barcode) {
    l.barcode = barcode;
    return l;
}

// What a command leaves behind besides the bytes it writes.
enum Discipline {
    receipt,        // watchdog, ReceiptRetries 0, ReceiptFrame holds the frame
    receiptNoCopy,  // watchdog, ReceiptRetries 0, ReceiptFrame as it was
    service,        // watchdog, ServiceWaiting 1, ServiceRetries 0, ServiceFrame holds the frame
    serviceText,    // as service, but ServiceFrameText holds the frame instead
    plain,          // written, nothing armed or kept
    nothing,        // nothing written, nothing armed or kept
};
// The receive buffer afterwards, when it held AA 01 02 before.
enum Buffer { cleared, contentsOnly, untouched };

// One expected send: the configured model, the call, the exact frame on the port, and what the
// call leaves in the sender, the receive buffer, the pauses and Step.
struct Golden {
    const char* what;
    int model;
    std::function<void(Commands&)> send;
    Bytes frame;  // empty: nothing written
    Discipline sent;
    Buffer buffer;
    int pauseMs = 0;     // the one pause before the write, 0 for none
    int step = 0;        // Step before the command
    int stepAfter = -1;  // Step after it; -1: unchanged
};

// Copies a frame into the fixed-size FrameCopy. Bytes past the frame stay zero from the
// value-initialisation, so a kept frame compares equal only when it was stored from the same
// bytes.
FrameCopy copyOf(const Bytes& frame) {
    FrameCopy c{};
    std::copy(frame.begin(), frame.end(), c.begin());
    return c;
}

}  // namespace

TEST(Commands, GoldenFrames) {
    // Model 4 sale data: article, packed bar code, quantity, the name padded with zeros to 32
    // bytes, a zero byte, price, tax group 2 and a 0x01. The void data ponisti drops the name and
    // ends with 0x01 right after the price.
    const Bytes p52 = cat({{0x02, 0x01}, kBcd, kQty2, text("MLEKO"), zeros(27), {0x00}, kCents1250, {0x02, 0x01}});
    const Bytes ponisti = cat({{0x02, 0x01}, kBcd, kQty2, kCents1250, {0x01}});
    // The sign-on body for models 2 and 3: operator 7, two 0x64 bytes, 17 zeros, then the year's
    // low byte, month, day, hour and minute.
    const Bytes signOnC = cat({{0x07, 0x64, 0x64}, zeros(17), {0xDA, 3, 25, 14, 5}});
    // Models 1 and 5 put seven zero bytes where the bar code would go, then article and quantity.
    // Models 2 and 3 put the article first, then seven zeros, the quantity and five more zeros.
    const Bytes saleA = cat({zeros(7), {0x02, 0x01}, kQty2});
    const Bytes saleC = cat({{0x02, 0x01}, zeros(7), kQty2, zeros(5)});
    // The payment data for models 2 and 3: type 0, 43 zero bytes, then the five-byte amount.
    const Bytes payC = cat({{0x00}, zeros(43), kAmount});
    // The periodic report sends its dates as yyMMdd numbers, four bytes low first: 01.03.2010 is
    // 100301 = 0x0187CD and 31.03.2010 is 100331 = 0x0187EB. The article range end 70000 goes as
    // 70 11 01 00 and the cashier range end 65536 as 00 00 01 00. Model 3's sign-on uses sequence
    // 1 rather than the bench's 7. It takes its date from the bench clock: 2026 as 0xEA, then 12,
    // 10, 9 and 30.
    const Golden cases[] = {
        // Receipt commands.
        {"Prijava P", 4, [](Commands& c) { c.Prijava(header()); }, longFrame(4, 0x01, 0x01, {0x07}), receipt, cleared},
        {"Prijava A, year bits 90", 1, [](Commands& c) { c.Prijava(header()); },
         longFrame(1, 0x11, 0x01, {0x07, 0x79, 0xB4, 14, 5}), receiptNoCopy, untouched},
        {"Prijava B", 5, [](Commands& c) { c.Prijava(header()); }, longFrame(1, 0x11, 0x01, {0x07, 0x79, 0xB4, 14, 5}),
         receiptNoCopy, untouched},
        {"Prijava C2", 2, [](Commands& c) { c.Prijava(header()); }, longFrame(2, 0x11, 0x01, signOnC), receipt, untouched},
        {"Prijava C3", 3, [](Commands& c) { c.Prijava(header()); }, longFrame(2, 0x11, 0x01, signOnC), receipt, untouched},
        {"ProdajaArt P", 4, [](Commands& c) { c.ProdajaArt(sale()); }, longFrame(4, 0x01, 0x03, p52), receipt, cleared, 300},
        {"ProdajaArt P, name cut to 32", 4, [](Commands& c) { c.ProdajaArt(named(sale(), kLong)); },
         longFrame(4, 0x01, 0x03, cat({{0x02, 0x01}, kBcd, kQty2, text(kLong.substr(0, 32)), {0x00}, kCents1250, {0x02, 0x01}})),
         receipt, cleared, 300},
        {"ProdajaArt P, a code of thirteen zeros is packed", 4, [](Commands& c) { c.ProdajaArt(coded(sale(), "0000000000000")); },
         longFrame(4, 0x01, 0x03,
                   cat({{0x02, 0x01}, {0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, kQty2, text("MLEKO"), zeros(27), {0x00},
                        kCents1250, {0x02, 0x01}})),
         receipt, cleared, 300},
        {"ProdajaArt P void, quantity -2", 4, [](Commands& c) { c.ProdajaArt(sale(true, -2)); },
         longFrame(4, 0x01, 0x04, ponisti), receipt, contentsOnly, 100},
        {"PonistiArt P", 4, [](Commands& c) { c.PonistiArt(sale(true)); }, longFrame(4, 0x01, 0x04, ponisti), receipt,
         contentsOnly, 100},
        {"ProdajaArt A", 1, [](Commands& c) { c.ProdajaArt(sale()); }, longFrame(1, 0x11, 0x0B, saleA), receiptNoCopy,
         untouched, 50},
        {"ProdajaArt A void, quantity -2", 1, [](Commands& c) { c.ProdajaArt(sale(true, -2)); },
         longFrame(1, 0x11, 0x0C, saleA), receiptNoCopy, untouched, 50},
        {"ProdajaArt B", 5, [](Commands& c) { c.ProdajaArt(sale()); }, longFrame(1, 0x11, 0x05, saleA), receiptNoCopy,
         untouched, 50},
        {"ProdajaArt B void", 5, [](Commands& c) { c.ProdajaArt(sale(true)); }, longFrame(1, 0x11, 0x06, saleA),
         receiptNoCopy, untouched, 50},
        {"ProdajaArt C2", 2, [](Commands& c) { c.ProdajaArt(sale()); }, longFrame(2, 0x11, 0x03, saleC), receipt, untouched, 50},
        {"ProdajaArt C2 void", 2, [](Commands& c) { c.ProdajaArt(sale(true)); }, longFrame(2, 0x11, 0x04, saleC), receipt,
         untouched, 50},
        {"ProdajaArt C3", 3, [](Commands& c) { c.ProdajaArt(sale()); }, longFrame(2, 0x11, 0x03, saleC), receipt, untouched, 50},
        {"ProdajaArt C3 void, quantity -2", 3, [](Commands& c) { c.ProdajaArt(sale(true, -2)); },
         longFrame(2, 0x11, 0x04, saleC), receipt, untouched, 50},
        {"Placanje P", 4, [](Commands& c) { c.Placanje(pay()); }, longFrame(4, 0x01, 0x09, cat({{0x00}, kAmount})), receipt,
         cleared},
        {"Placanje A", 1, [](Commands& c) { c.Placanje(pay()); }, longFrame(1, 0x11, 0x15, cat({{0x00, 0x00}, kAmount})),
         receiptNoCopy, untouched, 50},
        {"Placanje B", 5, [](Commands& c) { c.Placanje(pay()); }, longFrame(1, 0x11, 0x13, cat({{0x00, 0x00}, kAmount})),
         receiptNoCopy, untouched, 50},
        {"Placanje C2", 2, [](Commands& c) { c.Placanje(pay()); }, longFrame(2, 0x11, 0x09, payC), receipt, untouched, 50},
        {"Placanje C3", 3, [](Commands& c) { c.Placanje(pay()); }, longFrame(2, 0x11, 0x09, payC), receipt, untouched, 50},
        {"KrajRacuna P", 4, [](Commands& c) { c.KrajRacuna(); },
         Bytes{0xAA, 0x04, 0x01, 0x12, 0x34, 0x56, 0x07, 0x0B, 0x00, 0x5D, 0xD3, 0x0D}, receipt, cleared},
        {"KrajRacuna C2", 2, [](Commands& c) { c.KrajRacuna(); }, longFrame(2, 0x11, 0x0B, {}), receipt, untouched},
        {"KrajRacuna C3", 3, [](Commands& c) { c.KrajRacuna(); }, longFrame(2, 0x11, 0x0B, {}), receipt, untouched},
        {"KrajRacuna A", 1, [](Commands& c) { c.KrajRacuna(); }, {}, nothing, untouched},
        {"KrajRacuna B", 5, [](Commands& c) { c.KrajRacuna(); }, {}, nothing, untouched},
        {"StornirajRacun P", 4, [](Commands& c) { c.StornirajRacun(); }, longFrame(4, 0x01, 0x0C, {}), receipt, contentsOnly},
        {"PrijavaOperatera P", 4, [](Commands& c) { c.PrijavaOperatera(); }, longFrame(4, 0x01, 0x01, {0x01}), receipt,
         cleared},
        // Article-memory commands.
        {"UpisArtikla A, tax group 2", 1, [](Commands& c) { c.UpisArtikla(0x0102, "\xC0\xC1", " 8600123456789 ", 2, 12.5); },
         longFrame(1, 0x11, 0x74, cat({{0x02, 0x01, 0x80, 0x81}, zeros(34), {0xFF}, kBcd, {0x02, 0x03}, kCents1250, zeros(4)})),
         service, cleared},
        {"UpisArtikla A, name cut to 36, thirteen zeros trimmed", 1,
         [](Commands& c) { c.UpisArtikla(0x0102, kLong, " 0000000000000 ", 1, 12.5); },
         longFrame(1, 0x11, 0x74, cat({{0x02, 0x01}, text(kLong.substr(0, 36)), {0xFF}, kNoCode, {0x01, 0x01}, kCents1250, zeros(4)})),
         service, cleared},
        {"UpisArtikla B", 5, [](Commands& c) { c.UpisArtikla(3, "M@", "8600123456789", 2, 12.5); },
         longFrame(1, 0x11, 0x74, cat({{0x03, 0x00, 0x4D, 0x5F}, zeros(34), {0xFF}, kBcd, {0x02, 0x03}, kCents1250, zeros(4)})),
         service, cleared},
        {"UpisArtikla B, empty name, no bar code", 5, [](Commands& c) { c.UpisArtikla(3, "", "0000000000000", 1, 12.5); },
         longFrame(1, 0x11, 0x74, cat({{0x03, 0x00}, Bytes(37, 0xFF), kNoCode, {0x01, 0x01}, kCents1250, zeros(4)})), service,
         cleared},
        {"UpisArtikla C2", 2, [](Commands& c) { c.UpisArtikla(0x0102, "MLEKO", "12", 2, 12.5); },
         cat({{0x5F, 0x85, 52, 0x01, 0x02}, text("MLEKO"), zeros(32), {0x00}, kCents1250, {0x02},
              {0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0x0D}}),
         serviceText, cleared},
        {"UpisArtikla C2, name cut to 37, thirteen zeros", 2,
         [](Commands& c) { c.UpisArtikla(0x0102, kLong, "0000000000000", 1, 12.5); },
         cat({{0x5F, 0x85, 52, 0x01, 0x02}, text(kLong.substr(0, 37)), {0x00}, kCents1250, {0x01}, kNoCode, {0x0D}}),
         serviceText, cleared},
        {"UpisArtikla C2, zeros and a space are packed", 2, [](Commands& c) { c.UpisArtikla(1, "A", "0000000000000 ", 0, 1); },
         cat({{0x5F, 0x85, 52, 0x00, 0x01}, text("A"), zeros(36), {0x00}, {100, 0, 0, 0}, {0x00},
              {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {0x0D}}),
         serviceText, cleared},
        {"UpisArtikla C2 negative price", 2, [](Commands& c) { c.UpisArtikla(1, "A", "", 0, -0.01); },
         Bytes{0x5F, 0x10, 0x00, 0x0D}, serviceText, cleared},
        {"UpisArtikla C3, short name", 3, [](Commands& c) { c.UpisArtikla(0x0102, "MLEKO", "8600123456789", 2, 12.5); },
         longFrame(2, 0x11, 0x15, cat({{0x02, 0x01}, text("MLEKO"), zeros(13), {0x00}, zeros(18), {0x00, 0x00, 0x02},
                                       kAmount1250, kBcdLeft})),
         service, cleared},
        {"UpisArtikla C3, 20-character name", 3, [](Commands& c) { c.UpisArtikla(5, "ABCDEFGHIJKLMNOPQRST", "12", 3, 1234.56); },
         longFrame(2, 0x11, 0x15, cat({{0x05, 0x00}, text("ABCDEFGHIJKLMNOPQR"), {0x00}, text("ST"), zeros(16), {0x00, 0x00, 0x03},
                                       kAmount, {0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}})),
         service, cleared},
        {"UpisArtikla C3, name cut to 2 x 18, thirteen zeros trimmed", 3,
         [](Commands& c) { c.UpisArtikla(0x0102, kLong, " 0000000000000 ", 2, 12.5); },
         longFrame(2, 0x11, 0x15, cat({{0x02, 0x01}, text("ABCDEFGHIJKLMNOPQR"), {0x00}, text("STUVWXYZ0123456789"),
                                       {0x00, 0x00, 0x02}, kAmount1250, kNoCode})),
         service, cleared},
        {"UpisArtikla P", 4, [](Commands& c) { c.UpisArtikla(0x0102, "MLEKO", "8600123456789", 2, 12.5); },
         longFrame(4, 0x01, 0x13, cat({{0x02, 0x01}, kBcd, text("MLEKO"), zeros(27), {0x00}, kCents1250, {0x02, 0x01}})),
         service, cleared},
        {"UpisArtikla P, name cut to 32, thirteen zeros trimmed", 4,
         [](Commands& c) { c.UpisArtikla(3, kLong, " 0000000000000 ", 1, 12.5); },
         longFrame(4, 0x01, 0x13, cat({{0x03, 0x00}, kNoCode, text(kLong.substr(0, 32)), {0x00}, kCents1250, {0x01, 0x01}})),
         service, cleared},
        {"CitanjeArtikla A", 1, [](Commands& c) { c.CitanjeArtikla(0x0102); }, longFrame(1, 0x11, 0x73, {0x02, 0x01}), service,
         cleared},
        {"CitanjeArtikla B", 5, [](Commands& c) { c.CitanjeArtikla(0x0102); }, longFrame(1, 0x11, 0x73, {0x02, 0x01}), service,
         cleared},
        {"CitanjeArtikla(0) C2 with Step 0", 2, [](Commands& c) { c.CitanjeArtikla(0); }, Bytes{0x5F, 0x80, 0x02, 0x00, 0x01, 0x0D},
         serviceText, cleared},
        {"CitanjeArtikla C2 asks for Step + 1, not its argument", 2, [](Commands& c) { c.CitanjeArtikla(7); },
         Bytes{0x5F, 0x80, 0x02, 0x01, 0x02, 0x0D}, serviceText, cleared, 0, 0x0101},
        {"CitanjeArtikla C3", 3, [](Commands& c) { c.CitanjeArtikla(0x0102); }, longFrame(2, 0x11, 0x14, {0x02, 0x01}), service,
         cleared},
        {"CitanjeArtikla(0) P", 4, [](Commands& c) { c.CitanjeArtikla(0); }, Bytes{0x5F, 0x82, 0x02, 0x00, 0x00, 0x0D}, service,
         cleared},
        {"CitanjeArtikla P", 4, [](Commands& c) { c.CitanjeArtikla(0x0102); }, Bytes{0x5F, 0x82, 0x02, 0x02, 0x01, 0x0D}, service,
         cleared},
        {"CitajSledeci P", 4, [](Commands& c) { c.CitajSledeci(); }, Bytes{0x5F, 0x84, 0x00, 0x0D}, service, cleared},
        {"IsprazniStampac P", 4, [](Commands& c) { c.IsprazniStampac(1, 60000); },
         longFrame(4, 0x01, 0x0F, {0x01, 0x00, 0x60, 0xEA}), service, cleared},
        {"IsprazniTotal P", 4, [](Commands& c) { c.IsprazniTotal(); }, longFrame(4, 0x01, 0x12, {}), service, cleared},
        {"article mode on", 2, [](Commands& c) { c.ArticleModeOn(); }, Bytes{0x5F, 0x00, 0x02, 0x02, 0x11, 0x0D}, serviceText, untouched},
        {"article mode off", 2, [](Commands& c) { c.ArticleModeOff(); }, Bytes{0x5F, 0x10, 0x00, 0x0D}, serviceText, untouched},
        {"article mode continue", 2, [](Commands& c) { c.ArticleModeContinue(); }, Bytes{0x5F, 0x20, 0x00, 0x0D}, serviceText, untouched},
        {"model 3 sign-on", 3, [](Commands& c) { c.PrijavaArtikli(); },
         longFrame(2, 0x11, 0x01, cat({{0x01, 0x64, 0x64}, zeros(17), {0xEA, 12, 10, 9, 30}}), 1), service, untouched},
        // Service commands.
        {"OtvoriFioku A", 1, [](Commands& c) { c.OtvoriFioku(); }, longFrame(1, 0x11, 0x29, {}), plain, untouched},
        {"OtvoriFioku B", 5, [](Commands& c) { c.OtvoriFioku(); }, longFrame(1, 0x11, 0x29, {}), plain, untouched},
        {"OtvoriFioku P", 4, [](Commands& c) { c.OtvoriFioku(); }, longFrame(4, 0x01, 0x15, {0x64, 0x00}), service, cleared},
        {"OtvoriFioku C2", 2, [](Commands& c) { c.OtvoriFioku(); }, {}, nothing, untouched},
        {"OtvoriFioku C3", 3, [](Commands& c) { c.OtvoriFioku(); }, {}, nothing, untouched},
        {"FreeTextBegin", 4, [](Commands& c) { c.FreeTextBegin(); }, longFrame(4, 0x01, 0x07, {}), service, cleared, 0, 5},
        {"FreeTextPrint", 4, [](Commands& c) { c.FreeTextPrint("Hvala"); },
         longFrame(4, 0x01, 0x05, cat({{0x00}, text("Hvala"), zeros(27)})), service, cleared, 0, 5},
        {"FreeTextPrint, text cut to 32", 4, [](Commands& c) { c.FreeTextPrint(kLong); },
         longFrame(4, 0x01, 0x05, cat({{0x00}, text(kLong.substr(0, 32))})), service, cleared, 0, 5},
        {"FreeTextPrint empty", 4, [](Commands& c) { c.FreeTextPrint(""); }, longFrame(4, 0x01, 0x05, zeros(33)), service, cleared,
         0, 5},
        {"FreeTextEnd", 4, [](Commands& c) { c.FreeTextEnd(); }, longFrame(4, 0x01, 0x06, {}), service, cleared, 0, 5},
        {"LcdShow first line", 4, [](Commands& c) { c.LcdShow("Dobar dan", 0); },
         longFrame(4, 0x01, 0x1D, cat({{0x00}, text("Dobar dan"), zeros(11)})), service, cleared},
        {"LcdShow 25 characters", 4, [](Commands& c) { c.LcdShow("ABCDEFGHIJKLMNOPQRSTUVWXY", 1); },
         longFrame(4, 0x01, 0x1D, cat({{0x01}, text("ABCDEFGHIJKLMNOPQRST")})), service, cleared},
        {"LcdShow clear", 4, [](Commands& c) { c.LcdShow("ignored", 2); }, longFrame(4, 0x01, 0x1D, {0x02}), service, cleared},
        {"Izvestaj daily", 4, [](Commands& c) { c.Izvestaj(0, "0", "0"); }, longFrame(4, 0x01, 0x08, zeros(9)), service, cleared},
        {"Izvestaj cut-off ignores the range", 4, [](Commands& c) { c.Izvestaj(1, "5", "9"); },
         longFrame(4, 0x01, 0x08, cat({{0x01}, zeros(8)})), service, cleared},
        {"Izvestaj periodic", 4, [](Commands& c) { c.Izvestaj(2, "01.03.2010", "31.03.2010"); },
         longFrame(4, 0x01, 0x08, {0x02, 0xCD, 0x87, 0x01, 0x00, 0xEB, 0x87, 0x01, 0x00}), service, cleared},
        {"Izvestaj by article", 4, [](Commands& c) { c.Izvestaj(3, "10", "70000"); },
         longFrame(4, 0x01, 0x08, {0x03, 10, 0, 0, 0, 0x70, 0x11, 0x01, 0x00}), service, cleared},
        {"Izvestaj by department", 4, [](Commands& c) { c.Izvestaj(4, "1", "2"); },
         longFrame(4, 0x01, 0x08, {0x04, 1, 0, 0, 0, 2, 0, 0, 0}), service, cleared},
        {"Izvestaj by cashier", 4, [](Commands& c) { c.Izvestaj(5, "3", "65536"); },
         longFrame(4, 0x01, 0x08, {0x05, 3, 0, 0, 0, 0, 0, 1, 0}), service, cleared},
        {"Izvestaj of an unused kind", 4, [](Commands& c) { c.Izvestaj(9, "1", "2"); },
         longFrame(4, 0x01, 0x08, cat({{0x09}, zeros(8)})), service, cleared},
        {"GetStatus", 4, [](Commands& c) { c.GetStatus(); }, longFrame(4, 0x01, 0x0D, {}), service, cleared, 0, 5},
        {"DatumVreme", 4, [](Commands& c) { c.DatumVreme(); }, Bytes{0x5F, 0x60, 0x00, 0x0D}, service, cleared},
        {"IzlazPrinter", 5, [](Commands& c) { c.IzlazPrinter(); },
         Bytes{0xAA, 0x05, 0x11, 0x12, 0x34, 0x56, 0x07, 0x1F, 0x00, 0x82, 0xD6, 0x0D}, plain, untouched},
    };
    // Every kept frame and the text frame start filled with 0xEE. A discipline that leaves them
    // alone therefore compares equal to stale, and one that stores the frame does not.
    FrameCopy stale;
    stale.fill(0xEE);
    const Bytes staleText{0xEE};
    // A fresh bench for each case, so no state carries from one command to the next.
    for (const Golden& g : cases) {
        SCOPED_TRACE(g.what);
        Bench b;
        // The date format is read by the periodic report; the model number picks the frame family.
        b.writeWorkingConfig("DatumFormat=dd.MM.yyyy\n", g.model);
        b.activate();
        // The clock supplies the date for model 3's sign-on frame and the example date in report
        // errors.
        b.clock.current = {2026, 12, 10, 9, 30, 0, 0};
        App& a = b.app();
        // With TCP chosen, printer frames take it and cash-register frames stay on the serial port.
        a.FrmKonf.selectIp();
        b.tcp.connected_ = true;
        // Sequence 7 matches longFrame's default, so the expected frames carry the same sequence
        // byte.
        SenderProbe::FrameSeq(a.sender) = 7;
        // The receipt's line and the article loops' counter start alike.
        a.receipt.Step = a.articleMemory.state.Step = g.step;
        // Watchdog off, retries 3, kept frames stale, and the receive buffer holding AA 01 02.
        // Each differs from what a sending command sets, so the assertions below see every change.
        a.sender.watchdog().setEnabled(false);
        SenderProbe::ServiceWaiting(a.sender) = 0;
        SenderProbe::ReceiptRetries(a.sender) = SenderProbe::ServiceRetries(a.sender) = 3;
        SenderProbe::ReceiptFrame(a.sender) = SenderProbe::ServiceFrame(a.sender) = stale;
        SenderProbe::ServiceFrameText(a.sender) = staleText;
        SenderProbe::rx(a.sender).clear();
        for (std::uint8_t v : {0xAA, 0x01, 0x02}) SenderProbe::rx(a.sender).append(v);
        b.serial.written.clear();
        b.tcp.written.clear();
        b.clock.pauses.clear();
        b.op.answers = {1};
        b.click([&g](App& x) { g.send(x.commands); });

        // Model 4 is the only one whose frames go out by TCP here; every other model writes to the
        // serial port. The unused route must stay empty.
        const auto& route = g.model == 4 ? b.tcp.written : b.serial.written;
        const auto& other = g.model == 4 ? b.serial.written : b.tcp.written;
        EXPECT_TRUE(other.empty());
        if (g.frame.empty()) {
            EXPECT_TRUE(route.empty());
        } else {
            ASSERT_EQ(route.size(), 1u);
            EXPECT_EQ(route[0], g.frame);
        }
        // The simulated device of the model takes every frame as well formed.
        sim::Simulator device(g.model, "123456");
        for (const Bytes& w : route) device.receive(w, 0);
        EXPECT_EQ(device.counts().rejected, 0);
        EXPECT_EQ(device.counts().frames, static_cast<int>(route.size()));

        // The watchdog must run for the receipt and service kinds alike. Each kept frame must
        // equal the sent one only for the discipline that stores it, and otherwise still hold
        // 0xEE.
        const bool isReceipt = g.sent == receipt || g.sent == receiptNoCopy;
        const bool isService = g.sent == service || g.sent == serviceText;
        EXPECT_EQ(a.sender.watchdog().enabled(), isReceipt || isService);
        EXPECT_EQ(SenderProbe::ReceiptRetries(a.sender), isReceipt ? 0 : 3);
        EXPECT_EQ(SenderProbe::ServiceRetries(a.sender), isService ? 0 : 3);
        EXPECT_EQ(SenderProbe::ServiceWaiting(a.sender), isService ? 1 : 0);
        EXPECT_EQ(SenderProbe::ReceiptFrame(a.sender), g.sent == receipt ? copyOf(g.frame) : stale);
        EXPECT_EQ(SenderProbe::ServiceFrame(a.sender), g.sent == service ? copyOf(g.frame) : stale);
        EXPECT_EQ(SenderProbe::ServiceFrameText(a.sender), g.sent == serviceText ? g.frame : staleText);

        // cleared and contentsOnly both leave the bytes zero. They differ in RxLength: only
        // cleared resets it to 0, while contentsOnly keeps 3.
        std::array<std::uint8_t, RxBufferState::kSize> held{};
        if (g.buffer == untouched) {
            held[0] = 0xAA;
            held[1] = 0x01;
            held[2] = 0x02;
        }
        EXPECT_EQ(SenderProbe::rx(a.sender).RxBuffer, held);
        EXPECT_EQ(SenderProbe::rx(a.sender).RxLength, g.buffer == cleared ? 0 : 3);

        // At most one pause is expected: 300 ms before a model 4 sale, 100 before its void, 50
        // before sales and payments on models 1, 2, 3 and 5, and none elsewhere.
        EXPECT_EQ(b.clock.pauses, g.pauseMs ? std::vector<int>{g.pauseMs} : std::vector<int>{});
        // No case names a stepAfter, so every command here must leave Step as it found it. That
        // includes the status and free-text commands that start at 5.
        EXPECT_EQ(a.receipt.Step, g.stepAfter < 0 ? g.step : g.stepAfter);
    }
}

// The kept text frame is resent as stored. CitanjeArtikla(0) at Step 0 asks for 0 + 1, written
// high byte first as 00 01. Moving Step to 4 before the resend does not rebuild the frame.
TEST(Commands, ModelTwoResendsItsShortFrameTextUnchanged) {
    Bench b;
    b.writeWorkingConfig("", 2);
    b.activate();
    App& a = b.app();
    a.articleMemory.state.Step = 0;
    a.commands.CitanjeArtikla(0);
    a.articleMemory.state.Step = 4;
    b.serial.written.clear();
    a.sender.resendService();
    ASSERT_EQ(b.serial.written.size(), 1u);
    EXPECT_EQ(b.serial.written[0], (Bytes{0x5F, 0x80, 0x02, 0x00, 0x01, 0x0D}));
}

// Model 2 refuses a price below zero with a two-button error; the golden case shows that the only
// frame written then is the article-mode-off frame 5F 10 00 0D. The action buttons, disabled
// beforehand, must come back enabled.
TEST(Commands, ModelTwoRefusesANegativePrice) {
    Bench b;
    b.writeWorkingConfig("", 2);
    b.activate();
    App& a = b.app();
    for (Control* c : a.frmArt.actionButtons()) c->enabled = false;
    b.op.shown.clear();
    a.commands.UpisArtikla(1, "A", "", 0, -0.01);
    ASSERT_EQ(b.op.shown.size(), 1u);
    EXPECT_EQ(b.op.shown[0].title, "Greska!!!");
    EXPECT_EQ(b.op.shown[0].text, "Greska u podacima");
    EXPECT_EQ(b.op.shown[0].buttons, (std::vector<std::string>{"U redu", "Otkaz"}));
    for (Control* c : a.frmArt.actionButtons()) EXPECT_TRUE(c->enabled);
}

TEST(Commands, PeriodicReportWithABadDateSendsNothing) {
    Bench b;
    b.writeWorkingConfig("DatumFormat=dd.MM.yyyy\n", 4);
    b.activate();
    b.clock.current = {2026, 12, 10, 9, 30, 0, 0};
    App& a = b.app();
    // The watchdog starts off, so its staying off shows that the refused report armed nothing.
    a.sender.watchdog().setEnabled(false);
    b.serial.written.clear();
    b.op.shown.clear();
    // A date not in the configured dd.MM.yyyy format writes nothing. The message shows today's
    // date from the bench clock in that format as its example.
    a.commands.Izvestaj(2, "2010-03-01", "31.03.2010");
    EXPECT_TRUE(b.serial.written.empty());
    EXPECT_FALSE(a.sender.watchdog().enabled());
    ASSERT_EQ(b.op.shown.size(), 1u);
    EXPECT_EQ(b.op.shown[0].title, "Greska");
    EXPECT_EQ(b.op.shown[0].text, "Losa vrednost ulaznog parametra! Datum mora biti u formatu kao 10.12.2026");

    b.op.shown.clear();
    a.commands.Izvestaj(2, "01.03.2010", "31.02.2010");  // no 31 February
    // A well-formed but impossible date is refused in the same way.
    EXPECT_TRUE(b.serial.written.empty());
    EXPECT_EQ(b.op.shown.size(), 1u);
}

// With yyyy-MM-dd configured, the same dates give the same frame as in the golden case: 2010-03-01
// becomes 100301, or 0x0187CD. Without selectIp, this model 4 frame goes to the serial port.
TEST(Commands, PeriodicReportReadsDatesInTheShortDateFormat) {
    Bench b;
    b.writeWorkingConfig("DatumFormat=yyyy-MM-dd\n", 4);
    b.activate();
    b.serial.written.clear();
    SenderProbe::FrameSeq(b.app().sender) = 7;
    b.app().commands.Izvestaj(2, "2010-03-01", "2010-03-31");
    ASSERT_EQ(b.serial.written.size(), 1u);
    EXPECT_EQ(b.serial.written[0], longFrame(4, 0x01, 0x08, {0x02, 0xCD, 0x87, 0x01, 0x00, 0xEB, 0x87, 0x01, 0x00}));
}

// The refusing clock throws PlatformError from setLocal; its text must be shown as the error
// message under the title Greska.
TEST(Commands, SettingTheClockReportsARefusal) {
    struct Refusing : SystemClock {
        void setLocal(const LocalDateTime&) override { throw PlatformError("Sat racunara nije podesen: Operation not permitted."); }
    } refusing;
    Bench b;
    b.ports.systemClock = &refusing;
    b.writeWorkingConfig("", 4);
    b.activate();
    b.app().commands.PodesiVreme(2026, 12, 10, 9, 30, 0);
    ASSERT_FALSE(b.op.shown.empty());
    EXPECT_EQ(b.op.shown.back().title, "Greska");
    EXPECT_EQ(b.op.shown.back().text, "Sat racunara nije podesen: Operation not permitted.");

    // A clock that accepts the call records exactly one setting, with the seconds as given and the
    // milliseconds at 0.
    Bench ok;
    ok.writeWorkingConfig("", 4);
    ok.activate();
    ok.app().commands.PodesiVreme(2026, 12, 10, 9, 30, 15);
    ASSERT_EQ(ok.systemClock.set.size(), 1u);
    EXPECT_EQ(ok.systemClock.set[0].second, 15);
    EXPECT_EQ(ok.systemClock.set[0].msec, 0);
}

// Each of the 32 error bits maps to one text, written as "/" + text + "(k)". Bit k sits in
// argument 3 - k/8 at bit k%8, so bits 0-7 are in the last argument. Several bits join in rising
// bit order, and no bit set gives an empty string.
TEST(ErrorWords, Decoding) {
    const char* const texts[32] = {
        " Greska u fiskalnoj memoriji",
        " Greska u vremenu",
        " Greska u fiskalnom vremenu",
        " Nema papira u fiskalnom stampacu",
        " Visoka temperatura glave fiskalnog stampaca",
        " Prekoracenje u broju dnevnih izvestaja",
        " Prekoracenje u broju resetovanju RAM-a",
        " Rezervisano",
        " Pogresna komanda",
        " Nedefinisana poreska stopa/odeljenje",
        " Nedefinisan artikal",
        " Broj artikla je 0 ili veci od 60000",
        " Cena ili kolicina je 0",
        " Iznos za cenu, kolicinu ili placanje je veci od dozvoljenog",
        " Prekoracenje u dnevnom totalu",
        " Prekoracenje u baferu prodatih stavki ili stavki za placanje (max 10)",
        " Prekoracenje u broju prodatih/storniranih stavki u jednom fiskalnom isecku (max 1000)",
        " Prekoracenje u storniranju",
        " Problem kod storniranja (nije pronadjen artikal)",
        " Problem kod ponistenja",
        " Problem kod zaokruzivanja kolicine (format nije dobar)",
        " Prekoracenje u iznosu za placanje",
        " Pogresna vrsta placanja",
        " Iznos za placanje cekom ili karticom je veci od ukupnog iznosa za placanje",
        " Moguca promena (suma iznosa za placanje je veca ili jednaka od ukupnog iznosa za placanje",
        " Fiskalni stampac nije u odgovarajucem statusu za izvrsenje zadate operacije",
        " Pogresan parametar",
        " Prekoracenje u bazi artikala - ukupan iznos",
        " Prekoracenje u bazi artikala - jedan artikal",
        " Prekoracenje kolicine u bazi artikala",
        " Problem prilikom prodaje ili upisa artikla",
        " Prekoracenje u broju razlicitih artikala u bazi artikala",
    };
    // One bit at a time: position 14 holds bits 0-7, position 11 bits 24-31.
    std::string all;
    for (int k = 0; k < 32; ++k) {
        SCOPED_TRACE(k);
        std::uint8_t p[4] = {0, 0, 0, 0};
        p[3 - k / 8] = static_cast<std::uint8_t>(1u << (k % 8));
        const std::string entry = std::string("/") + texts[k] + "(" + std::to_string(k) + ")";
        EXPECT_EQ(DekodirajGresku(p[0], p[1], p[2], p[3]), entry);
        all += entry;
    }
    EXPECT_EQ(DekodirajGresku(0xFF, 0xFF, 0xFF, 0xFF), all);
    EXPECT_EQ(DekodirajGresku(0, 0, 0, 0), "");
    // 0x01 in the third argument is bit 8 and 0x08 in the fourth is bit 3, so bit 3's text comes
    // first.
    EXPECT_EQ(DekodirajGresku(0, 0, 0x01, 0x08), "/ Nema papira u fiskalnom stampacu(3)/ Pogresna komanda(8)");
    // Bit order, not byte order: bit 0 comes first although its byte stands last.
    EXPECT_EQ(DekodirajGresku(0x01, 0, 0, 0x01),
              "/ Greska u fiskalnoj memoriji(0)"
              "/ Moguca promena (suma iznosa za placanje je veca ili jednaka od ukupnog iznosa za placanje(24)");
}

// The printer's status request and free text, as the conversations send
// them, put the receipt's line index at 1; the frame is the command's own.
TEST(PrinterRequests, PutTheLineIndexAtOneBeforeTheFrame) {
    // Each request through PrinterRequests must move Step from 5 to 1 and write exactly one frame
    // on one of the two ports.
    const std::vector<std::pair<const char*, std::function<void(PrinterRequests&)>>> cases{
        {"GetStatus", [](PrinterRequests& r) { r.GetStatus(); }},
        {"FreeTextBegin", [](PrinterRequests& r) { r.FreeTextBegin(); }},
        {"FreeTextPrint", [](PrinterRequests& r) { r.FreeTextPrint("Hvala"); }},
        {"FreeTextEnd", [](PrinterRequests& r) { r.FreeTextEnd(); }},
    };
    for (const auto& [what, send] : cases) {
        SCOPED_TRACE(what);
        Bench b;
        b.writeWorkingConfig("", 4);
        b.activate();
        App& a = b.app();
        a.receipt.Step = 5;
        b.serial.written.clear();
        b.tcp.written.clear();
        send(a.printerRequests);
        EXPECT_EQ(a.receipt.Step, 1);
        EXPECT_EQ(b.serial.written.size() + b.tcp.written.size(), 1u);
    }
}

}  // namespace kestora::test
