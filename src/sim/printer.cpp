// Model 4, the fiscal printer: every long command answered with its long
// answer (result byte, printer state, error word, echoed command; the
// article number and bookkeeping flags on sale answers; the receipt number
// on status answers), and the short answers 0x84 (article record), 0x60
// (date and time), 0xF5 (refusal) and 0x20 (information).
#include "device.h"
#include "link/encodings.h"

namespace kestora::sim {
namespace {

// The result byte of each long answer: kDone for a command carried out, kFailed for a refusal.
constexpr std::uint8_t kDone = 0xFF, kFailed = 0x00;
// Error word bits.
constexpr std::uint32_t kNoPaper = 1u << 3, kBadCommand = 1u << 8, kBadNumber = 1u << 11, kZero = 1u << 12,
                        kNotFound = 1u << 18, kBadPayment = 1u << 22, kWrongState = 1u << 25, kBadParameter = 1u << 26,
                        kArticleProblem = 1u << 30;
// Printer states.
constexpr int kIdle = 1, kOpen = 2, kPaying = 3, kPaid = 4, kTextOpen = 30, kTextLines = 31;
// A stored article: code (7), name (32), price in hundredths (4), tax group (1).
constexpr std::size_t kCode = 0, kName = 7, kPrice = 39, kTax = 43, kRecord = 44;

// Little-endian read from a stored record, e.g. bytes 10 27 00 00 give 0x2710 = 10000.
std::uint32_t le32At(const Bytes& b, std::size_t p) {
    return b[p] | b[p + 1] << 8 | b[p + 2] << 16 | static_cast<std::uint32_t>(b[p + 3]) << 24;
}

// Keeps a state number beside the shared receipt book. handle applies one-shot faults to long
// frames, then runs per-command checks against the state constants above; shortCommand serves the
// clock and article reads.
class Printer : public Device {
public:
    using Device::Device;

    int state() const override { return state_; }
    // States 10 to 22 and 70 are not stored; they are shown in the next status answer only, after
    // which the real state returns. Setting kOpen also opens a receipt in the book.
    void setState(int s) override {
        if (s == kOpen) book_.begin();
        if ((s >= 10 && s <= 22) || s == 70) {
            waitState_ = s;
            waits_ = 1;
            return;
        }
        state_ = s;
    }

    // Returns -1 for any code not listed, which the caller refuses as unknown.
    int expectedDataLength(const Frame& f) const override {
        const int c = f.code;
        if (!f.longForm) {
            switch (c) {
            case 0x82: return 2;
            case 0x84:
            case 0x60: return 0;
            default: return -1;
            }
        }
        switch (c) {
        case 0x01: return 1;
        case 0x03: return 52;
        case 0x04: return 18;
        case 0x09: return 6;
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x07:
        case 0x06:
        case 0x12: return 0;
        case 0x15: return 2;
        case 0x05: return 33;
        // Line value 2 takes one byte; any other value takes 21 bytes, the line byte and the 20
        // text bytes display reads.
        case 0x1D: return f.at(9) == 2 ? 1 : 21;
        case 0x08: return 9;
        case 0x13: return 48;
        case 0x0F: return 4;
        default: return -1;
        }
    }

    // Order matters: a pending refusal code comes first, then a pending error word, then the paper
    // check, and only then the command, so each fault hits the very next long frame.
    Reply handle(const Frame& f) override {
        if (!f.longForm) return shortCommand(f);
        Faults& fx = *ctx_.faults;
        const int asked = fx.takeRefusal();
        // A refusal asked with 0xFF is sent as kFailed, since kDone would mark it carried out.
        if (asked >= 0) return failed(f, 0, asked == kDone ? kFailed : static_cast<std::uint8_t>(asked));
        if (fx.errorWord >= 0) {
            const auto w = static_cast<std::uint32_t>(fx.errorWord);
            fx.errorWord = -1;
            return failed(f, w);
        }
        // Only the codes in prints are refused for paper; status reports a lasting paper-out on
        // its own.
        if (prints(f.code) && fx.takePaperOut()) return failed(f, kNoPaper);
        switch (f.code) {
        case 0x01: return login(f);
        case 0x03: return sale(f);
        case 0x04: return voidItem(f);
        case 0x09: return payment(f);
        case 0x0B: return endReceipt(f, false);
        case 0x0C: return endReceipt(f, true);
        case 0x0D: return status(f);
        case 0x15:
            ctx_.journal->add({"drawer", 0, {}});
            return ok(f);
        case 0x07: return freeText(f);
        case 0x05: return freeText(f);
        case 0x06: return freeText(f);
        case 0x1D: return display(f);
        case 0x08: return report(f);
        case 0x12: return clearTotals(f);
        case 0x13: return writeArticle(f);
        case 0x0F: return deleteArticles(f);
        default: return failed(f, kBadCommand);
        }
    }

    // Builds the same 44-byte record that sale and writeArticle store; names are cut at 32 bytes,
    // and without a barcode the code field holds NoCode7's bytes.
    void put(const ArticleSpec& a) override {
        Bytes r(kRecord, 0);
        const auto code = a.barcode.empty() ? NoCode7() : PackBcdRight(a.barcode);
        std::copy(code.begin(), code.end(), r.begin() + kCode);
        for (std::size_t i = 0; i < a.name.size() && i < 32; ++i) r[kName + i] = static_cast<std::uint8_t>(a.name[i]);
        putLe32(r, kPrice, static_cast<std::uint32_t>(a.priceCents));
        r[kTax] = static_cast<std::uint8_t>(a.taxGroup);
        memory_[a.number] = r;
    }

    std::string articleName(int number) const override {
        const auto it = memory_.find(number);
        return it == memory_.end() ? "" : readable(textField(it->second.data() + kName, 32, true, false), ctx_.model);
    }

private:
    static bool prints(std::uint8_t code) {
        return code == 0x03 || code == 0x04 || code == 0x09 || code == 0x0B || code == 0x0C || code == 0x05 || code == 0x07 ||
               code == 0x06 || code == 0x08;
    }
    // Sales and voids answer 0x22, status 0x23, article writes and deletions 0x25, everything else
    // 0x20.
    static std::uint8_t answerCode(std::uint8_t command) {
        switch (command) {
        case 0x03:
        case 0x04: return 0x22;
        case 0x0D: return 0x23;
        case 0x13:
        case 0x0F: return 0x25;
        default: return 0x20;
        }
    }

    // The long answer: result, state, error word, echoed command, then
    // bytes 16..24 as the command needs them.
    Reply answer(const Frame& f, std::uint8_t result, std::uint32_t word, int article = 0, int flags = 0,
                 long receipt = -1) const {
        // Bytes 12..15 carry either the receipt number or, at byte 15, the flags, never both;
        // bytes 9..11 stay zero.
        Bytes d(16, 0);
        d[0] = result;
        d[1] = static_cast<std::uint8_t>(state_);
        // Most significant byte first, unlike the little-endian fields: 1 << 8 gives 00 00 01 00.
        for (int i = 0; i < 4; ++i) d[static_cast<std::size_t>(2 + i)] = static_cast<std::uint8_t>(word >> (24 - 8 * i) & 0xFF);
        d[6] = f.code;
        putLe16(d, 7, static_cast<std::uint32_t>(article));
        if (receipt >= 0) putLe32(d, 12, static_cast<std::uint32_t>(receipt));
        else d[15] = static_cast<std::uint8_t>(flags);
        Reply r;
        r.answers.push_back({answerLong(f, answerCode(f.code), d), 0});
        // Any result other than kDone marks a refusal, so a resend of this frame is carried out
        // again.
        r.carriedOut = result == kDone;
        return r;
    }
    Reply ok(const Frame& f, int article = 0, int flags = 0) const { return answer(f, kDone, 0, article, flags); }
    Reply failed(const Frame& f, std::uint32_t word, std::uint8_t result = kFailed) const {
        note("command " + std::to_string(f.code) + " fails with error word " + std::to_string(word));
        return answer(f, result, word);
    }
    bool inReceipt() const { return state_ == kOpen || state_ == kPaying || state_ == kPaid; }

    // Refused during a receipt; otherwise sets loggedIn_, which sale requires, and leaves the
    // state unchanged.
    Reply login(const Frame& f) {
        if (inReceipt()) return failed(f, kWrongState);
        loggedIn_ = true;
        return ok(f);
    }

    Reply sale(const Frame& f) {
        // Reads the number at bytes 9..10, quantity in milli-units at 18..21, name at 22..53,
        // price at 55..58 and tax group at 59.
        if (!loggedIn_ || (state_ != kIdle && state_ != kOpen)) return failed(f, kWrongState);
        const int n = static_cast<int>(le16(f, 9));
        const std::int64_t milli = le32(f, 18), cents = le32(f, 55);
        if (n < 1 || n > 60000) return failed(f, kBadNumber);
        if (milli == 0 || cents == 0) return failed(f, kZero);
        Bytes rec(kRecord, 0);
        std::copy(f.raw.begin() + 11, f.raw.begin() + 18, rec.begin() + kCode);
        const std::string name = textField(f.raw.data() + 22, 32, true, false);
        std::copy(name.begin(), name.end(), rec.begin() + kName);
        putLe32(rec, kPrice, static_cast<std::uint32_t>(cents));
        rec[kTax] = f.at(59);
        // Flags: 0x07 when this sale first stores the article, 0x01 for an exact match, 0x02 when
        // only the price differed and was updated. A name or tax mismatch refuses the sale instead
        // of overwriting.
        int flags = 0x01;
        const auto it = memory_.find(n);
        if (it == memory_.end()) {
            memory_[n] = rec;
            flags = 0x07;
        } else if (!std::equal(rec.begin() + kName, rec.begin() + kPrice, it->second.begin() + kName) ||
                   rec[kTax] != it->second[kTax]) {
            note("article " + std::to_string(n) + " is stored with another name or tax group");
            return failed(f, kArticleProblem);
        } else if (le32At(it->second, kPrice) != static_cast<std::uint32_t>(cents)) {
            putLe32(it->second, kPrice, static_cast<std::uint32_t>(cents));
            flags = 0x02;
        }
        // The name comes back from memory, so the book gets the stored name in UTF-8.
        book_.sale(n, articleName(n), milli, cents, false);
        state_ = kOpen;
        return ok(f, n, flags);
    }

    Reply voidItem(const Frame& f) {
        if (state_ != kOpen) return failed(f, kWrongState);
        const int n = static_cast<int>(le16(f, 9));
        const std::int64_t milli = le32(f, 18), cents = le32(f, 22);
        // Refused when more is voided than the open receipt sold of that article, e.g. 1500 milli
        // against 1000 sold; the void's own price goes to the book.
        if (milli == 0 || book_.sold(n) < milli) return failed(f, kNotFound);
        book_.sale(n, articleName(n), milli, cents, true);
        return ok(f, n, 0);
    }

    // Needs at least one sale and a type from 0 to 9. Once paid reaches the total the state
    // becomes kPaid, after which further payments fail the first check.
    Reply payment(const Frame& f) {
        if ((state_ != kOpen && state_ != kPaying) || !book_.hasSales()) return failed(f, kWrongState);
        if (f.at(9) > 9) return failed(f, kBadPayment);
        const std::int64_t cents = amount5Cents(f, 10);
        if (cents <= 0) return failed(f, kZero);
        book_.payment(f.at(9), cents);
        state_ = book_.fullyPaid() ? kPaid : kPaying;
        return ok(f);
    }

    // Both closing and voiding work from any of the three receipt states; close pays any rest as
    // type 0.
    Reply endReceipt(const Frame& f, bool voidIt) {
        if (!inReceipt()) return failed(f, kWrongState);
        if (voidIt) book_.voidReceipt();
        else book_.close();
        state_ = kIdle;
        return ok(f);
    }

    // A wait state set by setState or report shows in this one answer and state_ is restored at
    // once, so the following status shows the real state; the receipt number is the last closed
    // one.
    Reply status(const Frame& f) {
        if (ctx_.faults->paperOut) return failed(f, kNoPaper);
        const int real = state_;
        if (waits_ > 0) {
            --waits_;
            state_ = waitState_;
        }
        Reply r = answer(f, kDone, 0, 0, 0, book_.lastNumber());
        state_ = real;
        return r;
    }

    // 0x07 opens a text from idle, 0x05 adds a 32-byte line, and 0x06 writes all lines to the
    // journal and returns to idle.
    Reply freeText(const Frame& f) {
        if (f.code == 0x07) {
            if (state_ != kIdle) return failed(f, kWrongState);
            text_.clear();
            state_ = kTextOpen;
            return ok(f);
        }
        if (state_ != kTextOpen && state_ != kTextLines) return failed(f, kWrongState);
        if (f.code == 0x05) {
            text_.push_back(readable(textField(f.raw.data() + 10, 32, true, false), 4));
            state_ = kTextLines;
        } else {
            ctx_.journal->add({"free-text", 0, text_});
            state_ = kIdle;
        }
        return ok(f);
    }

    Reply display(const Frame& f) {
        const int line = f.at(9);
        if (line > 2) return failed(f, kBadParameter);
        std::vector<std::string> lines;
        if (line < 2) lines.push_back(readable(textField(f.raw.data() + 10, 20, true, false), 4));
        ctx_.journal->add({"display", line, lines});
        return ok(f);
    }

    // Kinds 2 and above carry a range at bytes 10..17, and kind 0 clears the daily-report demand.
    // The next status answer then shows 10, 11, 12, or 13 for kinds 3 and above.
    Reply report(const Frame& f) {
        if (state_ != kIdle) return failed(f, kWrongState);
        const int kind = f.at(9);
        if (kind > 5) return failed(f, kBadParameter);
        std::vector<std::string> lines;
        if (kind >= 2) lines.push_back("FROM " + std::to_string(le32(f, 10)) + " TO " + std::to_string(le32(f, 14)));
        if (kind == 0) ctx_.faults->dailyReportRequired = false;
        ctx_.journal->add({"report", kind, lines});
        waitState_ = 10 + (kind < 3 ? kind : 3);
        waits_ = 1;
        return ok(f);
    }

    Reply clearTotals(const Frame& f) {
        if (state_ != kIdle) return failed(f, kWrongState);
        ctx_.journal->add({"clear-totals", 0, {}});
        return ok(f);
    }

    // Unlike sale, this overwrites any stored record outright: name at 18..49, price at 51..54,
    // tax group at 55.
    Reply writeArticle(const Frame& f) {
        if (ctx_.faults->dailyReportRequired || state_ == kTextOpen || state_ == kTextLines) return failed(f, kWrongState);
        const int n = static_cast<int>(le16(f, 9));
        if (n < 1 || n > 60000) return failed(f, kBadNumber);
        Bytes rec(kRecord, 0);
        std::copy(f.raw.begin() + 11, f.raw.begin() + 18, rec.begin() + kCode);
        const std::string name = textField(f.raw.data() + 18, 32, true, false);
        std::copy(name.begin(), name.end(), rec.begin() + kName);
        putLe32(rec, kPrice, le32(f, 51));
        rec[kTax] = f.at(55);
        memory_[n] = rec;
        return ok(f, n);
    }

    // Erases every stored article from first to last inclusive, e.g. 5 and 7 remove 5, 6 and 7
    // where present; a range with none still succeeds.
    Reply deleteArticles(const Frame& f) {
        if (ctx_.faults->dailyReportRequired || inReceipt()) return failed(f, kWrongState);
        const int first = static_cast<int>(le16(f, 9)), last = static_cast<int>(le16(f, 11));
        if (first < 1 || last > 60000 || first > last) return failed(f, kBadParameter);
        memory_.erase(memory_.lower_bound(first), memory_.upper_bound(last));
        return ok(f, last);
    }

    // Short frames: article reads and the clock.
    Reply shortCommand(const Frame& f) {
        Reply r;
        Faults& fx = *ctx_.faults;
        const auto shortAnswer = [&](std::uint8_t code, const Bytes& d) { r.answers.push_back({shortFrame(code, d), 0}); };
        const auto refusal = [&](int reason) {
            shortAnswer(0xF5, {0, 0, static_cast<std::uint8_t>(reason)});
            r.carriedOut = false;
            return r;
        };
        // Answers the next short frame of any code, ahead of a pending refusal, and leaves
        // carriedOut true.
        if (fx.infoOnce) {
            fx.infoOnce = false;
            shortAnswer(0x20, {});
            return r;
        }
        const int asked = fx.takeRefusal();
        if (asked >= 0) return refusal(asked);
        // Frame sizes gate the codes: the clock read and a 0x84 read are 4 bytes, a 0x82 read 6,
        // with the article number at bytes 3 and 4.
        if (f.code == 0x60 && f.raw.size() == 4) {
            const ClockReading c = ctx_.clock ? ctx_.clock() : ClockReading{};
            shortAnswer(0x60, {static_cast<std::uint8_t>(c.second), static_cast<std::uint8_t>(c.minute),
                               static_cast<std::uint8_t>(c.hour), static_cast<std::uint8_t>(c.weekday),
                               static_cast<std::uint8_t>(c.day), static_cast<std::uint8_t>(c.month),
                               static_cast<std::uint8_t>(c.year - 1900)});
            return r;
        }
        const bool read = f.code == 0x82 && f.raw.size() == 6, next = f.code == 0x84 && f.raw.size() == 4;
        if (!read && !next) return refusal(0x10);
        if (inReceipt()) return refusal(0x01);
        // 0x82 starts at the first stored number at or above the asked one; 0x84 continues after
        // the last article answered.
        const auto it = read ? memory_.lower_bound(static_cast<int>(f.at(3) | f.at(4) << 8)) : memory_.upper_bound(cursor_);
        // With no article left an all-zero record goes out and cursor_ moves past 60000, so later
        // 0x84 reads stay empty.
        Bytes d(49, 0);
        if (it != memory_.end()) {
            cursor_ = it->first;
            const Bytes& rec = it->second;
            putLe16(d, 0, static_cast<std::uint32_t>(it->first));
            std::copy(rec.begin() + kName, rec.begin() + kPrice, d.begin() + 2);  // bytes 5..36; 37 stays 0
            putLe32(d, 36, le32At(rec, kPrice));                                 // bytes 39..42
            d[41] = rec[kTax];                                                    // byte 44
            std::copy(rec.begin() + kCode, rec.begin() + kCode + 7, d.begin() + 42);  // bytes 45..51
        } else {
            cursor_ = 60001;
        }
        shortAnswer(0x84, d);
        return r;
    }

    int state_ = kIdle;
    int waitState_ = 10, waits_ = 0;
    bool loggedIn_ = false;
    // Starts at 0, so 0x84 without an earlier 0x82 begins at the first stored article.
    int cursor_ = 0;
    std::vector<std::string> text_;
};

}  // namespace

std::unique_ptr<Device> makePrinter(const DeviceContext& ctx) { return std::make_unique<Printer>(ctx); }

}  // namespace kestora::sim
