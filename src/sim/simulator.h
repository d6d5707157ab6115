#pragma once
// The device as the bridge sees it on the wire: takes the bytes the bridge
// writes, checks every frame, lets the device answer, and hands out the
// answer bytes when they are due. Time is given by the caller (a real clock
// in the program, a virtual one in tests), so a whole conversation with
// latencies and silences can run in an instant.
//
// Due times are kept in ticks of 1/18 µs: a byte's 10 bits at 57600 bit/s
// take exactly 3125 of them, so the wire time of any number of frames and
// chunks adds up without rounding. Callers speak microseconds or, on a
// millisecond clock, milliseconds.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "device.h"

namespace kestora::sim {

class Simulator {
public:
    explicit Simulator(int model, const std::string& moduleNumber = "000000");
    ~Simulator();

    int model() const { return model_; }
    // Bytes written by the bridge at time nowUs (microseconds).
    void receiveUs(const Bytes& bytes, std::int64_t nowUs);
    // Answer chunks due by nowUs, oldest first.
    std::vector<Bytes> takeUs(std::int64_t nowUs);
    // The first microsecond at which the next chunk is due; -1 when nothing
    // is waiting.
    std::int64_t nextDueUs() const;

    // The same on a millisecond clock. nextDue() is rounded up, so
    // take(nextDue()) always delivers the chunk it announced.
    void receive(const Bytes& bytes, std::int64_t nowMs) { receiveUs(bytes, nowMs * 1000); }
    std::vector<Bytes> take(std::int64_t nowMs) { return takeUs(nowMs * 1000); }
    std::int64_t nextDue() const;

    // The time bytes take on the wire with `wire on` (zero otherwise), in
    // microseconds, not rounded: 14 bytes are 2430.55 µs.
    double wireUs(std::size_t bytes) const;

    // A console line ("silent 3", "refuse 0x10", ...; console_commands.h).
    // Returns an empty text when understood, otherwise what is wrong.
    std::string command(const std::string& line);
    static std::string help();

    Faults& faults() { return faults_; }
    Journal& journal() { return journal_; }
    const Journal& journal() const { return journal_; }
    Device& device() { return *device_; }
    void putArticle(const ArticleSpec& a) { device_->put(a); }
    void setClock(std::function<ClockReading()> clock) { clock_ = std::move(clock); }

    // The article memory and the receipt counter, kept between runs.
    void loadMemory(const std::filesystem::path& file);
    void saveMemory(const std::filesystem::path& file) const;

    // Hex of every frame in and out, and every anomaly.
    std::function<void(const std::string&)> log;

    struct Counts {
        int frames = 0, rejected = 0, lost = 0, resends = 0, answersLost = 0, answersLate = 0;
    };
    const Counts& counts() const { return counts_; }

private:
    using Ticks = std::int64_t;  // 1/18 µs
    void parse(Ticks now);
    void process(const Frame& f, Ticks arrival);
    bool wellFormed(const Frame& f, std::string& why) const;
    void schedule(const std::vector<Answer>& answers, Ticks arrival, const Frame& request);
    void queue(Ticks at, Bytes bytes, const std::string& to);
    Ticks wireTicks(std::size_t bytes) const;
    void say(const std::string& s) const {
        if (log) log(s);
    }

    int model_;
    std::array<std::uint8_t, 3> module_;
    Faults faults_;
    Journal journal_;
    std::function<ClockReading()> clock_;
    std::unique_ptr<Device> device_;
    Bytes rx_;
    Ticks lastRx_ = 0;
    struct Due {
        Ticks at;
        Bytes bytes;
        std::string to;  // the frame it answers, for the log
    };
    std::deque<Due> out_;
    Ticks busyUntil_ = 0;  // the line back to the bridge is taken until then
    Bytes lastCarriedOut_;
    std::vector<Answer> lastAnswers_;
    Counts counts_;
};

}  // namespace kestora::sim
