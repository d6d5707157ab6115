#pragma once
// What the bridge counts for monitoring: frames, resends, stale answers,
// answer-watchdog expiries, lost links, receipts by outcome and how long
// each took. Plain numbers, bumped where the thing happens; the HTTP
// interface renders them.
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

namespace kestora {

struct Metrics {
    std::uint64_t framesSent = 0, resends = 0, staleAnswers = 0, watchdogBreaks = 0, linkLost = 0;
    std::uint64_t printed = 0, refused = 0, interrupted = 0;
    double lastReceiptAt = 0;  // unix time of the last receipt's end

    // Seconds from a receipt taken until it was settled.
    static constexpr std::array<double, 9> kBuckets{0.25, 0.5, 1, 2, 5, 10, 30, 60, 300};
    std::array<std::uint64_t, kBuckets.size()> buckets{};
    std::uint64_t durations = 0;
    double durationSum = 0;

    void observeReceipt(double seconds) {
        for (std::size_t i = 0; i < kBuckets.size(); ++i)
            if (seconds <= kBuckets[i]) ++buckets[i];
        ++durations;
        durationSum += seconds;
    }
    // The receipt taken now; its duration is observed when it is settled.
    void receiptTaken() { takenAt_ = std::chrono::steady_clock::now(); }
    void receiptSettled(bool printed_, bool interrupted_) {
        (printed_ ? printed : interrupted_ ? interrupted : refused) += 1;
        lastReceiptAt = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        if (takenAt_) {
            observeReceipt(std::chrono::duration<double>(std::chrono::steady_clock::now() - *takenAt_).count());
            takenAt_.reset();
        }
    }

private:
    std::optional<std::chrono::steady_clock::time_point> takenAt_;
};

}  // namespace kestora
