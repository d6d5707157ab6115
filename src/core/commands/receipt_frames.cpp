// Receipt commands: sign-on, sale and void, payment, closing, per model family.
#include "commands/frame_fields.h"
#include "commands/frames.h"
#include "link/encodings.h"

namespace kestora::frames {

namespace {
// Families A and B share each receipt layout.
bool familyAB(const FrameTarget& t) { return t.device.family == Family::A || t.device.family == Family::B; }
}  // namespace

// Three layouts: printers send only the operator; A/B add a two-byte date, hour and minute; the
// rest use 25 bytes with the date at at(29), which is data index 20.
WorkArea Prijava(const FrameTarget& t, const racun& h) {
    if (t.device.printer) return t.command("OPEN RECEIPT", 0x01, {h.oper});
    if (familyAB(t)) {
        Bytes d(5, 0);
        d[0] = h.oper;
        place(d, 1, PackedDate2(h.year, h.month, h.day));
        d[3] = static_cast<std::uint8_t>(h.hour);
        d[4] = static_cast<std::uint8_t>(h.minute);
        return t.command("OPEN RECEIPT", 0x01, d);
    }
    Bytes d(25, 0);
    d[0] = h.oper;
    d[1] = d[2] = 0x64;
    place(d, at(29), DateBytes(h.year, h.month, h.day, h.hour, h.minute));
    return t.command("OPEN RECEIPT", 0x01, d);
}

WorkArea ProdajaArt(const FrameTarget& t, const racun& l) {
    const auto number = Word2(static_cast<unsigned>(l.articleNumber));
    // The codes come from the model's description; the name labels the frame.
    const std::uint8_t code = l.voidFlag ? t.device.voidCode : t.device.saleCode;
    const char* name = l.voidFlag ? "VOID LINE" : "SALE";
    if (t.device.printer) {
        // The void then goes out with PonistiArt's fixed code 0x04, not voidCode.
        if (l.voidFlag) return PonistiArt(t, l);
        Bytes d(52, 0);
        place(d, 0, number);
        place(d, at(11), PackBcdRight(l.barcode));
        place(d, at(18), Milli4(l.quantity));
        RawText(l.name, 32, d.data() + at(22));
        place(d, at(55), Cents4(l.price));
        d[at(59)] = static_cast<std::uint8_t>(l.taxGroup);
        d[at(60)] = 0x01;
        return t.command(name, code, d);
    }
    if (familyAB(t)) {
        Bytes d(13, 0);
        // A/B put the number at at(16) = 7, not at 0, and the quantity right after it at 9,
        // filling the 13 bytes.
        place(d, at(16), number);
        place(d, at(18), Milli4(l.quantity));
        return t.command(name, code, d);
    }
    // The remaining families put the number first and the quantity at at(18) = 9, in 18 bytes.
    Bytes d(18, 0);
    place(d, 0, number);
    place(d, at(18), Milli4(l.quantity));
    return t.command(name, code, d);
}

// One layout and code for every family.
WorkArea PonistiArt(const FrameTarget& t, const racun& l) {
    Bytes d(18, 0);
    place(d, 0, Word2(static_cast<unsigned>(l.articleNumber)));
    place(d, at(11), PackBcdRight(l.barcode));
    place(d, at(18), Milli4(l.quantity));
    place(d, at(22), Cents4(l.price));
    d[at(26)] = 0x01;
    return t.command("VOID LINE", 0x04, d);
}

WorkArea Placanje(const FrameTarget& t, const racun& l) {
    // The five-byte amount sits at data 1 on printers, at 2 on A/B (byte 1 stays zero), and at
    // at(53) = 44 in 49 bytes elsewhere.
    const auto amount = Amount5(l.paymentAmount);
    const auto type = static_cast<std::uint8_t>(l.paymentType);
    if (t.device.printer) {
        Bytes d(6, 0);
        d[0] = type;
        place(d, 1, amount);
        return t.command("PAYMENT", t.device.paymentCode, d);
    }
    if (familyAB(t)) {
        Bytes d(7, 0);
        d[0] = type;
        place(d, 2, amount);
        return t.command("PAYMENT", t.device.paymentCode, d);
    }
    Bytes d(49, 0);
    d[0] = type;
    place(d, at(53), amount);
    return t.command("PAYMENT", t.device.paymentCode, d);
}

std::optional<WorkArea> KrajRacuna(const FrameTarget& t) {
    // Models whose payment closes the receipt get no frame, and Commands::KrajRacuna then sends
    // nothing.
    if (t.device.closesWithPayment) return std::nullopt;
    return t.command("CLOSE RECEIPT", 0x0B);
}

WorkArea StornirajRacun(const FrameTarget& t) { return t.command("VOID RECEIPT", 0x0C); }

// The operator is always 1.
WorkArea PrijavaOperatera(const FrameTarget& t) { return t.command("OPERATOR SIGN-ON", 0x01, {0x01}); }

}  // namespace kestora::frames
