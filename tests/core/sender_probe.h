#pragma once
// The Sender's state, reached by tests that arrange a moment of a
// conversation directly (a sequence byte, a counter, bytes in the buffer).
#include "link/sender.h"

namespace kestora {

struct SenderProbe {
    static std::uint32_t& FrameSeq(Sender& s) { return s.FrameSeq; }
    static RxBufferState& rx(Sender& s) { return s.rx; }
    static FrameCopy& ReceiptFrame(Sender& s) { return s.ReceiptFrame; }
    static FrameCopy& ServiceFrame(Sender& s) { return s.ServiceFrame; }
    static Bytes& ServiceFrameText(Sender& s) { return s.ServiceFrameText; }
    static int& ReceiptRetries(Sender& s) { return s.ReceiptRetries; }
    static int& ServiceRetries(Sender& s) { return s.ServiceRetries; }
    static int& ServiceWaiting(Sender& s) { return s.ServiceWaiting; }
};

}  // namespace kestora
