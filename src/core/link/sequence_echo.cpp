#include "link/sequence_echo.h"

#include <algorithm>

namespace kestora {

void SequenceEcho::sent(const Bytes& frame) {
    if (frame.size() < 9 || frame[0] != 0xAA) return;  // short frames carry no sequence byte
    const int seq = frame[6];
    if (seq == current_) return;  // sent again unchanged
    // The byte comes round again after 128 frames: it is the current one now.
    std::replace(earlier_.begin(), earlier_.end(), seq, -1);
    if (current_ >= 0) {
        std::rotate(earlier_.rbegin(), earlier_.rbegin() + 1, earlier_.rend());
        earlier_[0] = current_;
    }
    current_ = seq;
}

bool SequenceEcho::sentEarlier(std::uint8_t seq) const {
    return std::find(earlier_.begin(), earlier_.end(), seq) != earlier_.end();
}

bool SequenceEcho::stale(const std::uint8_t* answer, int length) {
    if (length < 9 || answer[0] != 0xAA || current_ < 0 || state_ == State::DoesNotEcho) return false;
    const std::uint8_t seq = answer[6];
    if (seq == current_) {
        if (state_ == State::Learning && seq != lastMatch_ && ++matches_ >= kMatchesToTrust) state_ = State::Echoes;
        lastMatch_ = seq;
        return false;
    }
    if (!sentEarlier(seq)) {
        state_ = State::DoesNotEcho;
        return false;
    }
    // An earlier frame's byte: stale once the echo is known; while it is
    // still being learnt the answer is taken, as from any device.
    return state_ == State::Echoes;
}

}  // namespace kestora
