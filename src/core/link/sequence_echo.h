#pragma once
// Whether the device echoes a request's sequence byte (byte 6) in its long
// answers, learnt from the first answers of the run, and with it which
// answers are stale: an answer carrying the byte of a frame sent before the
// one now outstanding belongs to that earlier frame (a late answer, the
// second answer to a resent frame) and must not be taken for the current
// one's. An answer carrying a byte never sent shows that the device does not
// echo, and such a device is never second-guessed.
#include <array>
#include <cstdint>

#include "base/ports.h"

namespace kestora {

class SequenceEcho {
public:
    enum class State { Learning, Echoes, DoesNotEcho };
    // Different sequence bytes that must come back in the answers to their
    // frames before the echo is trusted: one could be a device's constant.
    static constexpr int kMatchesToTrust = 2;

    // Every frame written to the device.
    void sent(const Bytes& frame);
    // A complete long answer (its first bytes); true when it is stale.
    bool stale(const std::uint8_t* answer, int length);
    State state() const { return state_; }
    int current() const { return current_; }

private:
    bool sentEarlier(std::uint8_t seq) const;
    State state_ = State::Learning;
    int matches_ = 0;
    int lastMatch_ = -1;
    int current_ = -1;  // byte 6 of the last long frame out; -1 before any
    // The bytes of the frames sent before the current one, newest first:
    // enough for an answer seconds late at a frame every few milliseconds,
    // and half of the 128 bytes FrameSeq goes round, so a device sending
    // bytes of its own is still found out.
    static constexpr std::size_t kEarlier = 64;
    std::array<int, kEarlier> earlier_ = [] {
        std::array<int, kEarlier> a{};
        a.fill(-1);
        return a;
    }();
};

}  // namespace kestora
