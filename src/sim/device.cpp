/*
 * Builds the device for a model number and holds the behaviour shared by every model. That shared
 * part covers one-shot faults, the open receipt and its journal entry, long-frame header checks
 * and answers, and converting device text to UTF-8. makeDevice chooses between three
 * model-specific factories. Each device's ReceiptBook collects sale, payment and total lines until
 * close, voidReceipt or abandon writes them to the journal as one entry and clears the receipt.
 * The Faults take methods use up a one-shot fault as they report it.
 */
#include "device.h"

#include "base/cp1251.h"
#include "link/encodings.h"

namespace kestora::sim {

std::unique_ptr<Device> makeRegisterAB(const DeviceContext& ctx);
std::unique_ptr<Device> makeRegisterC(const DeviceContext& ctx);
std::unique_ptr<Device> makePrinter(const DeviceContext& ctx);

// Models 1 and 5 share one implementation and 2 and 3 another; every other number, 4 included,
// gets the printer, so callers check the range first (main accepts only 1 to 5).
std::unique_ptr<Device> makeDevice(const DeviceContext& ctx) {
    if (ctx.model == 1 || ctx.model == 5) return makeRegisterAB(ctx);
    if (ctx.model == 2 || ctx.model == 3) return makeRegisterC(ctx);
    return makePrinter(ctx);
}

// Returns -1 when no refusal is pending; either way refuseCode is reset, so a code applies to one
// frame only.
int Faults::takeRefusal() {
    const int c = refuseCode;
    refuseCode = -1;
    return c;
}

// A lasting paperOut wins without spending a counted one; otherwise each true answer uses up one
// of paperOutOnce.
bool Faults::takePaperOut() {
    if (paperOut) return true;
    if (paperOutOnce > 0) {
        --paperOutOnce;
        return true;
    }
    return false;
}

std::int64_t ReceiptBook::sold(int article) const {
    const auto it = sold_.find(article);
    return it == sold_.end() ? 0 : it->second;
}

// Does nothing while a receipt is open, which lets every sale call it without losing the lines
// already collected.
void ReceiptBook::begin() {
    if (open_) return;
    open_ = true;
    sales_ = 0;
    total_ = paid_ = 0;
    sold_.clear();
    lines_.clear();
}

void ReceiptBook::sale(int article, const std::string& nameUtf8, std::int64_t milli, std::int64_t cents, bool isVoid) {
    begin();
    // Truncating division: 1500 milli at 199 cents gives 298500 / 1000 = 298, the half cent
    // dropped; a void negates after truncating.
    const std::int64_t amount = milli * cents / 1000;  // hundredths, the rest cut off
    const std::int64_t signedMilli = isVoid ? -milli : milli;
    // Voids subtract from the article's tally, which the printer checks so no more is voided than
    // was sold.
    sold_[article] += signedMilli;
    total_ += isVoid ? -amount : amount;
    ++sales_;
    lines_.push_back(std::string(isVoid ? "VOID " : "SALE ") + std::to_string(article) + " \"" + nameUtf8 + "\" " +
                     quantity(milli) + " x " + money(cents) + " = " + money(isVoid ? -amount : amount));
}

void ReceiptBook::payment(int type, std::int64_t cents) {
    paid_ += cents;
    lines_.push_back("PAY " + std::to_string(type) + " " + money(cents));
}

// A shortfall is first recorded as a type-0 payment, e.g. total 500 and paid 300 adds a payment of
// 200; the counter is raised before the journal entry so the entry and the return share the
// number.
long ReceiptBook::close() {
    if (paid_ < total_) payment(0, total_ - paid_);
    lines_.push_back("TOTAL " + money(total_));
    finish("receipt", ++counter_);
    return counter_;
}

// Voided and abandoned receipts go to the journal under number 0 and leave the counter unchanged.
void ReceiptBook::voidReceipt() {
    lines_.push_back("TOTAL " + money(total_));
    finish("voided", 0);
}

// Nothing happens when no receipt is open, so it can be called on every sign-on.
void ReceiptBook::abandon() {
    if (!open_) return;
    finish("abandoned", 0);
}

// The reset mirrors begin's, so the next sale starts a fresh receipt after any of the three
// endings.
void ReceiptBook::finish(const std::string& kind, long number) {
    journal_.add({kind, number, lines_});
    open_ = false;
    sales_ = 0;
    total_ = paid_ = 0;
    sold_.clear();
    lines_.clear();
}

// Groups models as makeDevice does: 1 and 5 give 1, 2 and 3 give 2, anything else 4.
std::uint8_t Device::typeByte() const {
    switch (ctx_.model) {
    case 1:
    case 5: return 1;
    case 2:
    case 3: return 2;
    default: return 4;
    }
}

// Short frames carry no header to check and always pass; a long frame must carry this model's type
// byte and byte2 (0x01 on the printer, 0x11 otherwise), and why names the first mismatch.
bool Device::meantForMe(const Frame& f, std::string& why) const {
    if (!f.longForm) return true;
    if (f.type != typeByte()) {
        why = "device type byte " + std::to_string(f.type) + ", expected " + std::to_string(typeByte());
        return false;
    }
    if (f.byte2 != byte2()) {
        why = "byte 2 is " + std::to_string(f.byte2);
        return false;
    }
    return true;
}

// The answer reuses the request's sequence number and this device's module bytes.
Bytes Device::answerLong(const Frame& f, std::uint8_t code, const Bytes& data) const {
    return longFrame(typeByte(), byte2(), ctx_.module, f.seq, code, data);
}

// Models 1 and 5 first pass through dekodiraj; every model's text is then converted from
// Windows-1251 to UTF-8.
std::string readable(const std::string& deviceText, int model) {
    const std::string text = (model == 1 || model == 5) ? dekodiraj(deviceText) : deviceText;
    return cp1251ToUtf8(text);
}

}  // namespace kestora::sim
