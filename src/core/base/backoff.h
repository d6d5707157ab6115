#pragma once
// A wait that grows while a fault lasts: first, then twice as long each
// time, never more than last; back to nothing when the fault is over.
#include <algorithm>

namespace kestora {

class Backoff {
public:
    constexpr Backoff(int firstMs, int lastMs) : first_(firstMs), last_(lastMs) {}
    // The next wait.
    int next() {
        current_ = current_ == 0 ? first_ : std::min(current_ * 2, last_);
        return current_;
    }
    // Nothing waited yet: the fault has just begun.
    bool fresh() const { return current_ == 0; }
    void reset() { current_ = 0; }

private:
    int first_, last_, current_ = 0;
};

}  // namespace kestora
