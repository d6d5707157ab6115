#pragma once
// The two frame forms sent to the devices, their check bytes and the
// packing of the fiscal-module number.
#include <array>
#include <cstdint>
#include <string>

#include "base/models.h"
#include "base/ports.h"

namespace kestora {

inline constexpr std::size_t kWorkAreaSize = 251;
using FrameCopy = std::array<std::uint8_t, kWorkAreaSize>;

// Sum of bytes 0..last, modulo 256; 0 for a negative last.
std::uint8_t CRC1(int last, const std::uint8_t* frame);
// Exclusive-or of bytes 0..last; 0 for a negative last.
std::uint8_t CRC2(int last, const std::uint8_t* frame);
// Six BCD digits from the module number text, right-aligned.
std::array<std::uint8_t, 3> FabrickiBrojToBCD(const std::string& text);
// Length of the frame held in a zero-padded copy.
int StoredFrameLength(const FrameCopy& copy);

// The zero-filled work area one frame is built in, and what the frame is
// ("SALE", "STATUS", ...: a literal, for the traffic log).
struct WorkArea {
    FrameCopy bytes{};
    int length = 0;
    const char* name = "";
    Bytes toBytes() const { return Bytes(bytes.begin(), bytes.begin() + length); }
};

// The long form: AA, device type, 0x11/0x01, module number, sequence byte,
// code, N, data, both check bytes, 0D.
WorkArea buildCommandFrame(const char* name, std::uint8_t deviceType, std::uint8_t byte2, const std::string& ibfm,
                           std::uint8_t seq, std::uint8_t code, const Bytes& data);
// The short form: 5F, code, N, data, 0D.
WorkArea buildShortFrame(const char* name, std::uint8_t code, const Bytes& data);

// Whom a command frame is for: the model's header bytes, the fiscal-module
// number and the sequence byte of the moment.
struct FrameTarget {
    const ModelInfo& device;
    std::string ibfm;
    std::uint8_t seq;
    WorkArea command(const char* name, std::uint8_t code, const Bytes& data = {}) const {
        return buildCommandFrame(name, device.deviceType, device.headerByte2, ibfm, seq, code, data);
    }
};

}  // namespace kestora
