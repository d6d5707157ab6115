#include "link/sender.h"

#include <algorithm>

namespace kestora {

namespace {
// "-> SALE:" before a frame's bytes; the arrow alone for a frame without a name.
std::string frameLabel(std::string_view arrow, const char* name) {
    std::string label(arrow);
    if (name && *name) label = label + ' ' + name + ':';
    return label;
}
}  // namespace

void Sender::write(const WorkArea& frame, std::string_view how) {
    transmit(frame.toBytes(), frame.name, how, settings_.device().printer && !settings_.serialChosen());
}

void Sender::transmit(const Bytes& bytes, const char* name, std::string_view how, bool tcp) {
    // A frame sent while the link is lost (sent again, as a rule) tries the
    // link first: the operator's "Ponovi" does not wait for the next attempt.
    if (linkLost()) link_.reopen();
    flushReceivedLog();
    try {
        if (tcp) link_.writeTcp(bytes);
        else link_.writeSerial(bytes);
    } catch (const PlatformError& e) {
        if (logging())
            log->bytes(frameLabel("->", name), bytes.data(), bytes.size(),
                       std::string(how.empty() ? "" : std::string(how) + ", ") + "not sent: " + e.what());
        link_.lost(e.what());
        return;
    }
    sentName_ = name;
    echo.sent(bytes);
    if (metrics) {
        ++metrics->framesSent;
        if (how.find("resent") != std::string_view::npos) ++metrics->resends;
    }
    if (logging()) log->bytes(frameLabel("->", name), bytes.data(), bytes.size(), how);
}

void Sender::sendReceipt(const WorkArea& frame, int pauseMs) {
    usualPace();
    TimerKasa.setEnabled(true);
    ReceiptRetries = 0;
    if (settings_.device().storesReceiptCopy) {
        ReceiptFrame = frame.bytes;
        receiptName_ = frame.name;
    }
    // The record of the receipt is written before the frame, and the time
    // that takes is part of the pause before it, not added to it.
    const std::int64_t start = steadyUs_ ? steadyUs_() : 0;
    if (onReceiptFrame) onReceiptFrame();
    if (pauseMs > 0) {
        const std::int64_t spent = steadyUs_ ? steadyUs_() - start : 0;
        const std::int64_t left = std::int64_t{pauseMs} * 1000 - spent;
        if (spent == 0 || !pauseUs_) pause_(pauseMs);
        else if (left > 0) pauseUs_(left);
    }
    write(frame);
    // The disk's time overlaps the frame's on the wire and the device's.
    if (onReceiptFrameSent) onReceiptFrameSent();
}

void Sender::sendService(const WorkArea& frame, int pauseMs) {
    usualPace();
    TimerKasa.setEnabled(true);
    ServiceWaiting = 1;
    ServiceRetries = 0;
    if (settings_.device().family == Family::C2 && frame.bytes[0] == 0x5F) ServiceFrameText = frame.toBytes();
    else ServiceFrame = frame.bytes;
    serviceName_ = frame.name;
    if (pauseMs > 0) pause_(pauseMs);
    write(frame);
}

void Sender::resendService() {
    if (settings_.device().family == Family::C2) transmit(ServiceFrameText, serviceName_, "resent", false);
    else resend(ServiceFrame, serviceName_);
}

void Sender::resendServiceWithNextSequence() {
    const int n = StoredFrameLength(ServiceFrame);
    ServiceFrame[6] = static_cast<std::uint8_t>(ServiceFrame[6] + 2);
    if (n >= 12) {
        ServiceFrame[static_cast<std::size_t>(n - 3)] = CRC1(n - 4, ServiceFrame.data());
        ServiceFrame[static_cast<std::size_t>(n - 2)] = CRC2(n - 4, ServiceFrame.data());
    }
    resend(ServiceFrame, serviceName_);
}

void Sender::resend(const FrameCopy& copy, const char* name) {
    WorkArea w;
    w.bytes = copy;
    w.length = StoredFrameLength(copy);
    w.name = name;
    write(w, "resent");
}

void Sender::flushReceivedLog(const char* answers) {
    if (receivedLog_.empty()) return;
    if (logging())
        log->bytes(answers ? frameLabel("<- answer to", answers) : "<-", receivedLog_.data(), receivedLog_.size());
    receivedLog_.clear();
}

void Sender::receive(const Bytes& bytes, const std::function<void(const AnswerView&)>& route) {
    if (logging()) {
        if (receivedLog_.size() + bytes.size() > kReceivedLogBytes) flushReceivedLog();
        receivedLog_.insert(receivedLog_.end(), bytes.begin(), bytes.end());
    }
    for (std::uint8_t b : bytes) rx.append(b);
    if (logging() && !rx.startsWell()) {
        flushReceivedLog();
        log->bytes("dropped by the reset rule:", rx.RxBuffer.data(), static_cast<std::size_t>(rx.RxLength));
    }
    rx.applyResetRule();
    completeAnswers(route);
}

// Two answers arriving in one chunk are taken one after the other: the
// first is cut off, handled, and the rest put back under the reset rule.
// An answer nobody took is dropped before the rest goes back, so the next
// round starts with the rest (kept, it would be cut off again forever).
void Sender::completeAnswers(const std::function<void(const AnswerView&)>& route) {
    for (;;) {
        const int length = answerLength(rx.RxBuffer.data(), rx.RxLength);
        if (length <= 0 || rx.RxLength <= length || rx.RxBuffer[static_cast<std::size_t>(length - 1)] != 0x0D) {
            if (const AnswerView a = completeAnswer(rx); a.form != AnswerForm::None) deliver(a, route);
            return;
        }
        const Bytes rest(rx.RxBuffer.begin() + length, rx.RxBuffer.begin() + rx.RxLength);
        std::fill(rx.RxBuffer.begin() + length, rx.RxBuffer.end(), 0);
        rx.RxLength = length;
        if (const AnswerView a = completeAnswer(rx); a.form != AnswerForm::None) deliver(a, route);
        if (rx.RxLength == length) {
            if (logging()) log->bytes("answer not taken:", rx.RxBuffer.data(), static_cast<std::size_t>(length));
            rx.clear();
        }
        for (std::uint8_t b : rest) rx.append(b);
        rx.applyResetRule();
    }
}

// An answer carrying the sequence byte of a frame sent before the one now
// outstanding is late: taken, it would stand for the current frame's answer
// (a line lost on the way would never print) or end a receipt twice.
void Sender::deliver(const AnswerView& a, const std::function<void(const AnswerView&)>& route) {
    const bool stale = echo.stale(rx.RxBuffer.data(), rx.RxLength);
    flushReceivedLog(stale ? nullptr : sentName_);
    if (stale) {
        if (metrics) ++metrics->staleAnswers;
        if (logging())
            log->bytes("stale answer dropped (the sequence byte of an earlier frame):", rx.RxBuffer.data(),
                       static_cast<std::size_t>(rx.RxLength));
        rx.clear();
        return;
    }
    route(a);
}

}  // namespace kestora
