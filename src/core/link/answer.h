#pragma once
// Recognising a complete answer in the receive buffer: start byte, length
// rule and end byte. Check bytes and header bytes are not examined.
#include <cstdint>

#include "link/rx_buffer.h"

namespace kestora {

enum class AnswerForm { None, Long, Short };

// Answer codes of the cash registers' long answers.
inline constexpr std::uint8_t kLineAnswerAB = 0x1F;     // models 1, 5: a receipt line or the drawer
inline constexpr std::uint8_t kCloseAnswerAB = 0x1C;    // models 1, 5: the receipt has ended
inline constexpr std::uint8_t kArticleWriteAB = 0x74;   // models 1, 5: an article written
inline constexpr std::uint8_t kArticleReadAB = 0x73;    // models 1, 5: an article read
inline constexpr std::uint8_t kArticleReadC3 = 0x16;    // model 3: an article read
inline constexpr std::uint8_t kCommandAnswerC = 0x20;   // models 2, 3: any command

struct AnswerView {
    AnswerForm form = AnswerForm::None;
    std::uint8_t code = 0;
    int dataLength = 0;
    const std::uint8_t* data = nullptr;  // first data byte
};

// Length a complete answer starting at bytes[0] has, or 0 when the bytes
// seen so far (count of them) do not yet tell.
int answerLength(const std::uint8_t* bytes, int count);
// The answer the buffer holds when it holds exactly one complete answer.
AnswerView completeAnswer(const RxBufferState& rx);

}  // namespace kestora
