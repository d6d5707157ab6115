/*
 * Implements the simulator. Bytes from the bridge collect in rx_. parse() cuts them into frames by
 * start byte and length byte. process() checks each frame, applies the fault settings and gets the
 * device's answers. schedule() and queue() turn those answers into chunks on out_, kept in order
 * of due time, which takeUs() hands out. busyUntil_ keeps answers from overlapping on the line
 * back to the bridge. lastCarriedOut_ and lastAnswers_ let a repeated frame be answered again
 * without being carried out twice. loadMemory and saveMemory keep the article memory, the receipt
 * counter and the printer state as text lines.
 */
#include "simulator.h"

#include <cstdio>
#include <ctime>
#include <iterator>
#include <fstream>
#include <sstream>

#include "console_commands.h"

namespace kestora::sim {

namespace {

// Time in ticks: 18 a microsecond, and a byte on the wire (10 bits at
// 57600 bit/s, 173.61 µs) is a whole number of them.
constexpr std::int64_t kTicksPerUs = 18;
constexpr std::int64_t kTicksPerMs = 1000 * kTicksPerUs;
constexpr std::int64_t kTicksPerByte = 10 * 1000000 * kTicksPerUs / 57600;
// A baud rate that does not divide 18,000,000 ticks per second would truncate kTicksPerByte
// silently, so this stops the build instead.
static_assert(kTicksPerByte * 57600 == 10 * 1000000 * kTicksPerUs, "a byte must take whole ticks");

// A partial frame left in rx_ longer than this before new bytes arrive is discarded by receiveUs.
constexpr std::int64_t kPartialTimeout = 500 * kTicksPerMs;
constexpr std::int64_t kSplitGap = 2 * kTicksPerMs;
// With the stray fault on, the stray byte goes out this long before the real answer begins.
constexpr std::int64_t kStrayLead = 1 * kTicksPerMs;
constexpr std::uint8_t kStrayByte = 0xE5;

// Local time, with the year in full and the month counted from 1; the weekday is tm_wday, where
// Sunday is 0.
ClockReading systemClock() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_wday};
}

}  // namespace

Simulator::Simulator(int model, const std::string& moduleNumber)
    : model_(model), module_(packModule(moduleNumber)), clock_(systemClock) {
    DeviceContext ctx;
    ctx.model = model;
    ctx.module = module_;
    ctx.journal = &journal_;
    ctx.faults = &faults_;
    // Goes through clock_ on every call, so a later setClock also changes what the device reads.
    ctx.clock = [this] { return clock_(); };
    ctx.log = [this](const std::string& s) { say("   " + s); };
    device_ = makeDevice(ctx);
}

Simulator::~Simulator() = default;

Simulator::Ticks Simulator::wireTicks(std::size_t bytes) const {
    return faults_.wire ? static_cast<Ticks>(bytes) * kTicksPerByte : 0;
}

double Simulator::wireUs(std::size_t bytes) const {
    return static_cast<double>(wireTicks(bytes)) / kTicksPerUs;
}

void Simulator::receiveUs(const Bytes& bytes, std::int64_t nowUs) {
    const Ticks now = nowUs * kTicksPerUs;
    // The timeout runs from the last bytes received and is checked before the new bytes are
    // appended, so the new bytes start a fresh frame.
    if (!rx_.empty() && now - lastRx_ > kPartialTimeout) {
        say("!! incomplete frame dropped: " + hex(rx_));
        ++counts_.rejected;
        rx_.clear();
    }
    lastRx_ = now;
    rx_.insert(rx_.end(), bytes.begin(), bytes.end());
    parse(now);
}

void Simulator::parse(Ticks now) {
    while (!rx_.empty()) {
        // Anything up to the next 0xAA or 0x5F is dropped in one step, and the loop then tries
        // again at that start byte.
        if (rx_[0] != 0xAA && rx_[0] != 0x5F) {
            std::size_t junk = 1;
            while (junk < rx_.size() && rx_[junk] != 0xAA && rx_[junk] != 0x5F) ++junk;
            say("!! bytes before a start byte dropped: " + hex(Bytes(rx_.begin(), rx_.begin() + static_cast<long>(junk))));
            rx_.erase(rx_.begin(), rx_.begin() + static_cast<long>(junk));
            continue;
        }
        const bool isLong = rx_[0] == 0xAA;
        const std::size_t header = isLong ? 9 : 3;
        // Header or body still incomplete: the bytes stay in rx_ until the next receiveUs call.
        if (rx_.size() < header) return;
        // The length byte is the last byte of the header. For example, a long frame with 2 data
        // bytes has 9 header bytes and 14 in total.
        const std::size_t total = rx_[header - 1] + (isLong ? 12u : 4u);
        if (rx_.size() < total) return;
        Frame f;
        f.longForm = isLong;
        f.raw.assign(rx_.begin(), rx_.begin() + static_cast<long>(total));
        rx_.erase(rx_.begin(), rx_.begin() + static_cast<long>(total));
        if (isLong) {
            f.type = f.raw[1];
            f.byte2 = f.raw[2];
            f.seq = f.raw[6];
            f.code = f.raw[7];
        } else {
            f.code = f.raw[1];
        }
        // The frame has arrived when its last byte has crossed the wire.
        process(f, now + wireTicks(total));
    }
}

bool Simulator::wellFormed(const Frame& f, std::string& why) const {
    const std::size_t n = f.raw.size();
    if (f.raw.back() != 0x0D) {
        why = "no end byte";
        return false;
    }
    if (f.longForm) {
        // Both check bytes are computed over every byte before them, that is, the first n-3 bytes.
        if (f.raw[n - 3] != sum8(f.raw, n - 3) || f.raw[n - 2] != xor8(f.raw, n - 3)) {
            why = "wrong check bytes";
            return false;
        }
        if (f.raw[3] != module_[0] || f.raw[4] != module_[1] || f.raw[5] != module_[2]) {
            why = "another fiscal module number";
            return false;
        }
    }
    if (!device_->meantForMe(f, why)) return false;
    const int expected = device_->expectedDataLength(f);
    const int got = static_cast<int>(n) - (f.longForm ? 12 : 4);
    // A negative expected length means the device sets no length. Long frames then pass, but short
    // ones are refused below.
    if (expected >= 0 && expected != got) {
        why = "command " + std::to_string(f.code) + " with " + std::to_string(got) + " data bytes, expected " +
              std::to_string(expected);
        return false;
    }
    if (expected < 0 && !f.longForm) {
        why = "unknown short command " + std::to_string(f.code);
        return false;
    }
    return true;
}

void Simulator::process(const Frame& f, Ticks arrival) {
    say("<- " + hex(f.raw));
    std::string why;
    if (!wellFormed(f, why)) {
        say("!! frame not answered: " + why);
        ++counts_.rejected;
        return;
    }
    ++counts_.frames;
    // A silenced frame still counts in frames but is neither handled nor remembered for resend
    // detection.
    if (faults_.silent > 0) {
        --faults_.silent;
        ++counts_.lost;
        say("   frame lost on the way in");
        return;
    }
    std::vector<Answer> answers;
    // Only long frames that match the last carried-out frame byte for byte are replayed. A frame
    // not carried out clears lastCarriedOut_, so an identical frame after it is handled anew.
    if (f.longForm && faults_.resendDetection && f.raw == lastCarriedOut_) {
        ++counts_.resends;
        say("   the same frame again: answered again, not carried out twice");
        answers = lastAnswers_;
    } else {
        Reply r = device_->handle(f);
        answers = r.answers;
        if (r.carriedOut) {
            lastCarriedOut_ = f.raw;
            lastAnswers_ = answers;
        } else {
            lastCarriedOut_.clear();
        }
    }
    if (faults_.dropCode >= 0) {
        // One answer of that code lost; a repeat of the frame still gets it.
        for (auto it = answers.begin(); it != answers.end(); ++it) {
            const Bytes& b = it->bytes;
            // Answers too short for either form get -1, which never equals a set dropCode.
            const int code = b.size() > 7 && b[0] == 0xAA ? b[7] : b.size() > 1 ? b[1] : -1;
            if (code != faults_.dropCode) continue;
            say("   answer " + hex(b) + " lost on the way back");
            ++counts_.answersLost;
            // erase invalidates it, hence the break. lastAnswers_ was copied before this, so a
            // resend still gets the lost answer.
            answers.erase(it);
            faults_.dropCode = -1;
            break;
        }
    }
    // The frame has already been carried out and remembered, so a resend of it gets the stored
    // answers.
    if (faults_.dropAnswers > 0 && !answers.empty()) {
        --faults_.dropAnswers;
        ++counts_.answersLost;
        say("   carried out; the answer is lost on the way back");
        return;
    }
    schedule(answers, arrival, f);
}

void Simulator::schedule(const std::vector<Answer>& answers, Ticks arrival, const Frame& request) {
    char to[48];
    if (request.longForm) std::snprintf(to, sizeof to, "to %02X seq %02X", request.code, request.seq);
    else std::snprintf(to, sizeof to, "to %02X", request.code);
    // A late answer keeps the line free: what is answered meanwhile (the
    // bridge's resend) goes out first, the late one after it.
    const bool late = faults_.lateAnswers > 0 && !answers.empty();
    // Late answers ignore busyUntil_ and do not move it forward. For example, lateMs 1000 puts the
    // first chunk 18,000,000 ticks after arrival.
    Ticks at = late ? arrival + faults_.lateMs * kTicksPerMs
                    : std::max(arrival + faults_.latencyMs * kTicksPerMs, busyUntil_);
    if (late) {
        --faults_.lateAnswers;
        ++counts_.answersLate;
        say("   answered " + std::to_string(faults_.lateMs) + " ms late");
    }
    const std::string note = std::string(to) + (late ? ", late" : "");
    // A chunk is due when its last byte has crossed the wire.
    for (const Answer& a : answers) {
        // delayMs counts from the end of the previous answer, not from arrival.
        at += a.delayMs * kTicksPerMs;
        if (faults_.stray) {
            faults_.stray = false;
            queue(at, {kStrayByte}, "stray byte");
            at += kStrayLead + wireTicks(1);
        }
        // split 0 sends each answer as one chunk. With split 5, a 14-byte answer goes out as
        // chunks of 5, 5 and 4 bytes with 2 ms between them.
        const std::size_t step = faults_.split > 0 ? static_cast<std::size_t>(faults_.split) : a.bytes.size();
        for (std::size_t i = 0; i < a.bytes.size(); i += step) {
            const std::size_t len = std::min(step, a.bytes.size() - i);
            if (i > 0) at += kSplitGap;
            at += wireTicks(len);
            queue(at, Bytes(a.bytes.begin() + static_cast<long>(i), a.bytes.begin() + static_cast<long>(i + len)), note);
        }
    }
    // Set to the due time of the last chunk.
    if (!late) busyUntil_ = at;
}

// In the order they are due; equal times keep the order they were queued in.
void Simulator::queue(Ticks at, Bytes bytes, const std::string& to) {
    auto it = out_.end();
    while (it != out_.begin() && std::prev(it)->at > at) --it;
    out_.insert(it, Due{at, std::move(bytes), to});
}

std::vector<Bytes> Simulator::takeUs(std::int64_t nowUs) {
    const Ticks now = nowUs * kTicksPerUs;
    std::vector<Bytes> due;
    while (!out_.empty() && out_.front().at <= now) {
        say("-> " + hex(out_.front().bytes) + "   (" + out_.front().to + ")");
        due.push_back(std::move(out_.front().bytes));
        out_.pop_front();
    }
    return due;
}

std::int64_t Simulator::nextDueUs() const {
    // Rounded up. A chunk due at 3125 ticks gives (3125+17)/18 = 174 µs, and 174·18 = 3132 ≥ 3125,
    // so takeUs(174) delivers it.
    return out_.empty() ? -1 : (out_.front().at + kTicksPerUs - 1) / kTicksPerUs;
}

std::int64_t Simulator::nextDue() const {
    return out_.empty() ? -1 : (out_.front().at + kTicksPerMs - 1) / kTicksPerMs;
}

std::string Simulator::help() { return consoleHelp(); }

std::string Simulator::command(const std::string& line) { return consoleCommand(line, faults_, *device_, model_); }

void Simulator::loadMemory(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) return;  // a first run starts with an empty memory
    // Cleared only once the file has opened. The counter and the state keep their current values
    // when their lines are absent, and lines of any other kind are ignored.
    device_->memory().clear();
    for (std::string line; std::getline(in, line);) {
        std::istringstream ls(line);
        std::string kind;
        long long n = 0;
        ls >> kind >> n;
        if (kind == "receipts") {
            device_->receipts().setLastNumber(static_cast<long>(n));
        } else if (kind == "state") {
            device_->setState(static_cast<int>(n));  // the printer's receipt left open by the last run
        } else if (kind == "article") {
            Bytes b;
            // Each whitespace-separated word after the article number is read as one hex byte.
            for (std::string h; ls >> h;) b.push_back(static_cast<std::uint8_t>(std::stoul(h, nullptr, 16)));
            device_->memory()[static_cast<int>(n)] = b;
        }
    }
}

void Simulator::saveMemory(const std::filesystem::path& file) const {
    // Writes a temporary file and renames it over the target, so the target is replaced whole. The
    // inner block closes the stream before the rename.
    const auto tmp = file.string() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << "receipts " << device_->receipts().lastNumber() << "\n";
        // Only states above 1 are written, so loading a file without this line leaves the device's
        // state as it is.
        if (device_->state() > 1) out << "state " << device_->state() << "\n";
        for (const auto& [n, bytes] : device_->memory()) out << "article " << n << " " << hex(bytes) << "\n";
    }
    std::filesystem::rename(tmp, file);
}

}  // namespace kestora::sim
