// Models 2 and 3: receipt lines and the closing command answered with 0x20
// and a status byte (0xFF accepted). Model 3 writes articles with 0x15 and
// reads them with 0x14 (answer 0x16); model 2 keeps its article memory
// behind an article mode of short frames (on 0x00, continue 0x20, off 0x10,
// write 0x85, read 0x80).
#include "device.h"
#include "link/encodings.h"

namespace kestora::sim {
namespace {

// Opposite of models 1 and 5: here the refused status is 0x00, and status() marks a reply carried
// out only for kAccepted.
constexpr std::uint8_t kAccepted = 0xFF, kRefused = 0x00;
// Second byte of a refused 0x20 answer: kPaper for a paper-out fault, kRange for bad amounts or
// out-of-range article writes, kOther for wrong state or unknown commands.
constexpr std::uint8_t kPaper = 0x40, kRange = 0x02, kOther = 0x01;

class RegisterC : public Device {
public:
    using Device::Device;

    // Only model 3 turns short frames away; model 2 needs them for its article mode.
    bool meantForMe(const Frame& f, std::string& why) const override {
        if (!f.longForm && ctx_.model == 3) {
            why = "short frames are not understood by this model";
            return false;
        }
        return Device::meantForMe(f, why);
    }

    // Article-mode lengths count the two article-number bytes: 0x85 carries 2 + 50 slot bytes =
    // 52, 0x80 only the number. On long frames 0x15 and 0x14 exist only on model 3, where a write
    // is 2 + 52 = 54.
    int expectedDataLength(const Frame& f) const override {
        const int c = f.code;
        if (!f.longForm) {
            if (m3()) return -1;
            switch (c) {
            case 0x00: return 2;
            case 0x20:
            case 0x10: return 0;
            case 0x85: return 52;
            case 0x80: return 2;
            default: return -1;
            }
        }
        switch (c) {
        case 0x01: return 25;
        case 0x03:
        case 0x04: return 18;
        case 0x09: return 49;
        case 0x0B: return 0;
        case 0x15: return m3() ? 54 : -1;
        case 0x14: return m3() ? 2 : -1;
        default: return -1;
        }
    }

    Reply handle(const Frame& f) override {
        // Short frames never reach receipt handling; while article mode is on, every long frame is
        // refused with kOther.
        if (!f.longForm) return articleMode(f);
        if (articleMode_) {
            note("receipt command refused: the device is in article mode");
            return status(f, kRefused, kOther);
        }
        switch (f.code) {
        case 0x01: return receiptLine(f, [&] { return signOn(); });
        case 0x03:
        case 0x04: return receiptLine(f, [&] { return sale(f, f.code == 0x04); });
        case 0x09: return receiptLine(f, [&] { return payment(f); });
        // 0x0B closes the receipt; unlike models 1 and 5, no receipt number is announced.
        case 0x0B: return receiptLine(f, [&] { return close(); });
        default: break;
        }
        if (m3() && f.code == 0x15) return write3(f);
        if (m3() && f.code == 0x14) return read3(f);
        note("unknown command " + std::to_string(f.code));
        return status(f, kRefused, kOther);
    }

    // Model 3 keeps a 52-byte slot: name as two 18-byte halves at 0..17 and 19..36 (byte 18
    // skipped), tax group at 39, whole units little-endian at 40..43, cent remainder at 44, bar
    // code from 45. Model 2 keeps 50 bytes: name from 0, price in cents at 38..41, tax group at
    // 42, bar code from 43. Example: 1234 cents on model 3 stores 12 at 40 and 34 at 44. Name
    // bytes go in unconverted.
    void put(const ArticleSpec& a) override {
        Bytes slot = emptySlot();
        const auto code = a.barcode.empty() ? NoCode7() : PackBcdLeft(a.barcode);
        if (m3()) {
            for (std::size_t i = 0; i < a.name.size() && i < 36; ++i)
                slot[i < 18 ? i : i + 1] = static_cast<std::uint8_t>(a.name[i]);
            slot[39] = static_cast<std::uint8_t>(a.taxGroup);
            putLe32(slot, 40, static_cast<std::uint32_t>(a.priceCents / 100));
            slot[44] = static_cast<std::uint8_t>(a.priceCents % 100);
            std::copy(code.begin(), code.end(), slot.begin() + 45);
        } else {
            for (std::size_t i = 0; i < a.name.size() && i < 37; ++i) slot[i] = static_cast<std::uint8_t>(a.name[i]);
            putLe32(slot, 38, static_cast<std::uint32_t>(a.priceCents));
            slot[42] = static_cast<std::uint8_t>(a.taxGroup);
            std::copy(code.begin(), code.end(), slot.begin() + 43);
        }
        memory_[a.number] = slot;
    }

    std::string articleName(int number) const override {
        const auto it = memory_.find(number);
        if (it == memory_.end()) return "";
        const std::uint8_t* s = it->second.data();
        // Joins two 18-byte halves; the second starts at 19 on model 3, past the skipped byte, and
        // at 18 on model 2, so model 2 names read back at most 36 bytes.
        return readable(textField(s, 18, true, false) + textField(s + (m3() ? 19 : 18), 18, true, false), ctx_.model);
    }

private:
    bool m3() const { return ctx_.model == 3; }
    std::size_t slotFirst() const { return m3() ? 11 : 5; }
    std::size_t slotSize() const { return m3() ? 52 : 50; }
    // Only the last 7 bytes, the bar code field (45..51 on model 3, 43..49 on model 2), become
    // 0xFF; name, tax and price stay zero.
    Bytes emptySlot() const {
        Bytes s(slotSize(), 0);
        std::fill(s.end() - 7, s.end(), 0xFF);
        return s;
    }
    std::int64_t price(const Bytes& s) const {
        const auto le = [&](std::size_t p) {
            return static_cast<std::int64_t>(s[p] | s[p + 1] << 8 | s[p + 2] << 16 | static_cast<std::uint32_t>(s[p + 3]) << 24);
        };
        // Model 3 rebuilds cents from the two fields: 12 whole units and 34 give 1234.
        return m3() ? le(40) * 100 + s[44] : le(38);
    }

    Reply status(const Frame& f, std::uint8_t st, std::uint8_t code) const {
        Reply r;
        r.answers.push_back({answerLong(f, 0x20, {st, code}), 0});
        r.carriedOut = st == kAccepted;
        return r;
    }

    template <class Body>
    Reply receiptLine(const Frame& f, Body body) {
        // Paper-out is checked before a requested refusal, both before body, so a refused line
        // leaves the receipt untouched.
        if (ctx_.faults->takePaperOut()) return status(f, kRefused, kPaper);
        const int asked = ctx_.faults->takeRefusal();
        if (asked >= 0) return status(f, kRefused, static_cast<std::uint8_t>(asked));
        const int code = body();
        return code == 0 ? status(f, kAccepted, 0) : status(f, kRefused, static_cast<std::uint8_t>(code));
    }

    int signOn() {
        // Only a receipt with sales counts as open here; that receipt is dropped.
        if (book_.hasSales()) {
            note("sign-on while a receipt is open: the open receipt is dropped");
            book_.abandon();
        }
        signedOn_ = true;
        return 0;
    }

    int sale(const Frame& f, bool isVoid) {
        // Article number little-endian at bytes 9..10, quantity in thousandths at 18..21; numbers
        // are limited to 1..3000, and unlike models 1 and 5 no total limit is checked.
        const int n = static_cast<int>(le16(f, 9));
        const std::int64_t milli = le32(f, 18);
        if (!signedOn_ || book_.paid() > 0) return kOther;
        const auto it = memory_.find(n);
        if (n < 1 || n > 3000 || it == memory_.end() || articleName(n).empty()) return kOther;
        const std::int64_t cents = price(it->second);
        // Zero quantity, zero price, or voiding more than was sold gives kRange.
        if (milli == 0 || cents == 0 || (isVoid && book_.sold(n) < milli)) return kRange;
        book_.sale(n, articleName(n), milli, cents, isVoid);
        return 0;
    }

    int payment(const Frame& f) {
        // Amount read from byte 53; a payment of zero or less is refused with kRange and does not
        // close the receipt, unlike models 1 and 5.
        const std::int64_t cents = amount5Cents(f, 53);
        if (!book_.hasSales()) return kOther;
        if (cents <= 0) return kRange;
        // Payment kind comes from byte 9.
        book_.payment(f.at(9), cents);
        return 0;
    }

    // What is still owed is taken in cash.
    int close() {
        // Closing with no sales is refused with kOther; afterwards a new sign-on is needed before
        // any sale.
        if (!book_.hasSales()) return kOther;
        book_.close();
        signedOn_ = false;
        return 0;
    }

    Reply write3(const Frame& f) {
        const int n = static_cast<int>(le16(f, 9));
        // A requested refusal or a number outside 1..3000 is answered with kRange.
        if (ctx_.faults->takeRefusal() >= 0 || n < 1 || n > 3000) return status(f, kRefused, kRange);
        // While the daily report is required, the write is still answered accepted, only noted and
        // not stored.
        if (ctx_.faults->dailyReportRequired)
            note("article " + std::to_string(n) + " not stored: the daily report is required first");
        else
            memory_[n] = Bytes(f.raw.begin() + 11, f.raw.begin() + 11 + 52);
        return status(f, kAccepted, 0);
    }

    Reply read3(const Frame& f) {
        const int n = static_cast<int>(le16(f, 9));
        Bytes data{f.at(9), f.at(10)};
        const auto it = memory_.find(n);
        // No range check on read: any number without a slot, in range or not, reads as emptySlot.
        const Bytes slot = it == memory_.end() ? emptySlot() : it->second;
        data.insert(data.end(), slot.begin(), slot.end());
        Reply r;
        // Model 3 reads answer with 0x16, carrying the number bytes and the 52-byte slot.
        r.answers.push_back({answerLong(f, 0x16, data), 0});
        return r;
    }

    // Model 2's article mode.
    Reply articleMode(const Frame& f) {
        Reply r;
        const auto answer = [&](std::uint8_t code, const Bytes& data = {}) { r.answers.push_back({shortFrame(code, data), 0}); };
        switch (f.code) {
        case 0x00:
            // limited_ is fixed when the mode is entered; a daily-report fault set later has no
            // effect until the next 0x00.
            articleMode_ = true;
            limited_ = ctx_.faults->dailyReportRequired;
            // 0xFD is sent when writes in this session will be dropped for the daily report; 0x00
            // otherwise.
            answer(limited_ ? 0xFD : 0x00);
            return r;
        case 0x10:
            articleMode_ = false;
            // Leaving is answered even when article mode was not on.
            answer(0x10);
            return r;
        default: break;
        }
        // Apart from entering and leaving, short frames outside article mode get no answer at all.
        if (!articleMode_) {
            note("article command outside article mode: not answered");
            return r;
        }
        if (f.code == 0x20) {
            answer(0x20);
        } else if (f.code == 0x85) {
            // In short frames the article number is big-endian at bytes 3 and 4, not little-endian
            // as in long frames.
            const int n = f.at(3) << 8 | f.at(4);
            // Writes in limited mode or outside 1..3000 are dropped but still answered with 0x85;
            // otherwise slot bytes 5..54 are stored.
            if (limited_)
                note("article " + std::to_string(n) + " not stored: the daily report is required first");
            else if (n >= 1 && n <= 3000)
                memory_[n] = Bytes(f.raw.begin() + 5, f.raw.begin() + 55);
            answer(0x85);
        } else if (f.code == 0x80) {
            const int n = f.at(3) << 8 | f.at(4);
            Bytes data{f.at(3), f.at(4)};
            const auto it = memory_.find(n);
            const Bytes slot = it == memory_.end() ? emptySlot() : it->second;
            data.insert(data.end(), slot.begin(), slot.end());
            // The answer repeats the number bytes followed by the 50-byte slot, or by an empty
            // slot for an unknown number.
            answer(0x80, data);
        } else {
            note("unknown article-mode command " + std::to_string(f.code) + ": not answered");
        }
        return r;
    }

    bool signedOn_ = false;
    // Set by 0x00 and cleared by 0x10 in articleMode; blocks every long-frame command while set.
    bool articleMode_ = false;
    // Whether writes are dropped for the current article-mode session.
    bool limited_ = false;
};

}  // namespace

std::unique_ptr<Device> makeRegisterC(const DeviceContext& ctx) { return std::make_unique<RegisterC>(ctx); }

}  // namespace kestora::sim
