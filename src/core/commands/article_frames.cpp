// Article-memory commands: write, read, read next, empty, and the frames
// that open and close article work on models 2 and 3.
#include "base/text.h"
#include "commands/frame_fields.h"
#include "commands/frames.h"
#include "link/encodings.h"

namespace kestora::frames {

namespace {

// Thirteen zeros mean no bar code.
Bcd7 barcodeField(const std::string& text, bool left) {
    if (text == "0000000000000") return NoCode7();
    // Families C2 and C3 pack the digits left, the others right.
    return left ? PackBcdLeft(text) : PackBcdRight(text);
}

}  // namespace

// Field offsets are frame byte numbers turned into data indexes by at() (command frame, data from
// byte 9) or shortAt() (short frame, data from byte 3); for A/B, at(11) = 2, so the 36-byte name
// follows the two-byte number.
WorkArea UpisArtikla(const FrameTarget& t, int number, const std::string& name, const std::string& barcode, int taxGroup,
                     double price) {
    const auto num = Word2(static_cast<unsigned>(number));
    const auto tax = static_cast<std::uint8_t>(taxGroup);
    switch (t.device.family) {
        case Family::A:
        case Family::B: {
            Bytes d(56, 0);
            place(d, 0, num);
            // An empty name fills the whole name field with 0xFF instead of text; a given name is
            // passed through kodiraj first.
            if (name.empty()) std::fill(d.begin() + at(11), d.begin() + at(47), 0xFF);
            else RawText(kodiraj(name), 36, d.data() + at(11));
            d[at(47)] = 0xFF;
            place(d, at(48), barcodeField(trim(barcode), false));
            d[at(55)] = tax;
            // The second tax byte is the group with bit 0 set: group 4 gives 0x05, group 5 stays
            // 0x05.
            d[at(56)] = tax | 0x01;
            place(d, at(57), Cents4(price));
            return t.command("WRITE ARTICLE", 0x74, d);
        }
        case Family::C2: {
            Bytes d(52, 0);
            // Model 2 takes Word2's second form and a short frame with its own code, built without
            // the target.
            place(d, 0, Word2(static_cast<unsigned>(number), true));
            // Here the name goes in without kodiraj, and with room for 37 bytes.
            RawText(name, 37, d.data() + shortAt(5));
            place(d, shortAt(43), Cents4(price));
            d[shortAt(47)] = tax;
            place(d, shortAt(48), barcodeField(barcode, true));  // not trimmed on this model
            return buildShortFrame("WRITE ARTICLE", 0x85, d);
        }
        case Family::C3: {
            Bytes d(54, 0);
            place(d, 0, num);
            RawText(name, 18, d.data() + at(11));
            // The name is split by bytes over two 18-byte fields: a 25-byte name puts 18 bytes at
            // at(11) and the last 7 at at(30); anything past 36 bytes is dropped.
            if (name.size() > 18) RawText(std::string_view(name).substr(18), 18, d.data() + at(30));
            d[at(50)] = tax;
            place(d, at(51), Amount5(price));
            place(d, at(56), barcodeField(trim(barcode), true));
            return t.command("WRITE ARTICLE", 0x15, d);
        }
        // Family P leaves the switch and uses the layout below.
        case Family::P: break;
    }
    Bytes d(48, 0);
    place(d, 0, num);
    place(d, at(11), barcodeField(trim(barcode), false));
    RawText(name, 32, d.data() + at(18));
    place(d, at(51), Cents4(price));
    d[at(55)] = tax;
    d[at(56)] = 0x01;
    return t.command("WRITE ARTICLE", 0x13, d);
}

// Every form carries the two-byte article number; C2 and P use short frames, C3 and A/B command
// frames, each with its own code.
WorkArea CitanjeArtikla(const FrameTarget& t, int number) {
    switch (t.device.family) {
        case Family::C2: {
            const auto n = Word2(static_cast<unsigned>(number), true);
            return buildShortFrame("READ ARTICLE", 0x80, {n[0], n[1]});
        }
        case Family::C3: {
            const auto n = Word2(static_cast<unsigned>(number));
            return t.command("READ ARTICLE", 0x14, {n[0], n[1]});
        }
        case Family::P: {
            const auto n = Word2(static_cast<unsigned>(number));
            return buildShortFrame("READ ARTICLE", 0x82, {n[0], n[1]});
        }
        default: {
            const auto n = Word2(static_cast<unsigned>(number));
            return t.command("READ ARTICLE", 0x73, {n[0], n[1]});
        }
    }
}

// Needs no target: a short frame with no data.
WorkArea CitajSledeci() { return buildShortFrame("READ NEXT ARTICLE", 0x84, {}); }

// The range is two two-byte numbers, first then last.
WorkArea IsprazniStampac(const FrameTarget& t, int first, int last) {
    Bytes d(4, 0);
    place(d, 0, Word2(static_cast<unsigned>(first)));
    place(d, 2, Word2(static_cast<unsigned>(last)));
    return t.command("EMPTY ARTICLES", 0x0F, d);
}

WorkArea IsprazniTotal(const FrameTarget& t) { return t.command("CLEAR TOTALS", 0x12); }

// Fixed byte strings sent as they are; each ends with 0x0D.
Bytes ArticleModeOn() { return {0x5F, 0x00, 0x02, 0x02, 0x11, 0x0D}; }
Bytes ArticleModeOff() { return {0x5F, 0x10, 0x00, 0x0D}; }
Bytes ArticleModeContinue() { return {0x5F, 0x20, 0x00, 0x0D}; }

WorkArea PrijavaArtikli(const FrameTarget& t, const LocalDateTime& now) {
    Bytes d(25, 0);
    d[0] = 0x01;
    // The same first three bytes and date field as the long Prijava layout, with operator 1.
    d[1] = d[2] = 0x64;
    place(d, at(29), DateBytes(now.year, now.month, now.day, now.hour, now.minute));
    // Always in model 3's form, whatever the configured model.
    return buildCommandFrame("ARTICLE SIGN-ON", 2, 0x11, t.ibfm, 1, 0x01, d);
}

}  // namespace kestora::frames
