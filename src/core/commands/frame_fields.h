#pragma once
// Placing encoded fields into a frame's data.
#include <array>
#include <cstddef>
#include <cstdint>

#include "base/ports.h"

namespace kestora::frames {

template <std::size_t N>
void place(Bytes& data, std::size_t at, const std::array<std::uint8_t, N>& v) {
    for (std::size_t i = 0; i < N; ++i) data[at + i] = v[i];
}

// Data index of CommandFrame byte b (data starts at byte 9).
constexpr std::size_t at(std::size_t frameByte) { return frameByte - 9; }
// Data index of ShortFrame byte b (data starts at byte 3).
constexpr std::size_t shortAt(std::size_t frameByte) { return frameByte - 3; }

}  // namespace kestora::frames
