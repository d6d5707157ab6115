#include "link/sender.h"

namespace kestora {

void Sender::Write_(const Bytes& bytes) {
    sent(bytes, {});
    if (settings_.serialChosen()) link_.writeSerial(bytes);
    else link_.writeTcp(bytes);
}

void Sender::write(const WorkArea& frame, std::string_view how) {
    const Bytes bytes = frame.toBytes();
    if (!settings_.device().printer) {
        serial(bytes, how);
        return;
    }
    sent(bytes, how);
    if (settings_.serialChosen()) link_.writeSerial(bytes);
    else link_.writeTcp(bytes);
}

void Sender::sendReceipt(const WorkArea& frame, int pauseMs) {
    TimerKasa.setEnabled(true);
    ReceiptRetries = 0;
    if (settings_.device().storesReceiptCopy) ReceiptFrame = frame.bytes;
    // The record of the receipt goes to the disk before the frame, and the
    // time that takes is part of the pause before it, not added to it.
    const std::int64_t start = steadyUs_ ? steadyUs_() : 0;
    if (onReceiptFrame) onReceiptFrame();
    if (pauseMs > 0) {
        const std::int64_t spent = steadyUs_ ? steadyUs_() - start : 0;
        const std::int64_t left = std::int64_t{pauseMs} * 1000 - spent;
        if (spent == 0 || !pauseUs_) pause_(pauseMs);
        else if (left > 0) pauseUs_(left);
    }
    write(frame);
}

void Sender::sendService(const WorkArea& frame, int pauseMs) {
    TimerKasa.setEnabled(true);
    ServiceWaiting = 1;
    ServiceRetries = 0;
    if (settings_.device().family == Family::C2 && frame.bytes[0] == 0x5F) ServiceFrameText = frame.toBytes();
    else ServiceFrame = frame.bytes;
    if (pauseMs > 0) pause_(pauseMs);
    write(frame);
}

void Sender::resend(const FrameCopy& copy) {
    WorkArea w;
    w.bytes = copy;
    w.length = StoredFrameLength(copy);
    write(w, "resent");
}

}  // namespace kestora
