#pragma once
// The link's conversation state and the only way frames go out: the
// sequence byte, the receive buffer, the stored copies for resending, the
// answer watchdog with its counters, and whether a service frame is awaited.
// Exactly one frame is outstanding at a time.
#include <cstdint>
#include <functional>
#include <string>

#include "base/core_timer.h"
#include "base/metrics.h"
#include "base/settings.h"
#include "base/traffic_log.h"
#include "link/device_link.h"
#include "link/answer.h"
#include "link/frame.h"
#include "link/rx_buffer.h"
#include "link/sequence_echo.h"

namespace kestora {

class Sender {
public:
    // A frame is resent (or waited for again) while its counter is at most this.
    static constexpr int kResends = 2;

    // pauseUs: a pause to the microsecond (the receipt's, shortened by the
    // time its record took); steadyUs: a steady clock, 0 on a virtual one.
    Sender(DeviceLink& link, const Settings& settings, std::function<void(int)> pause,
           std::function<std::int64_t()> steadyUs = {}, std::function<void(std::int64_t)> pauseUs = {})
        : link_(link), settings_(settings), pause_(std::move(pause)), steadyUs_(std::move(steadyUs)),
          pauseUs_(std::move(pauseUs)) {}

    // What went over the line and what became of it.
    TrafficLog* log = nullptr;
    void note(const std::string& event) const {
        if (log) log->write(event);
    }
    bool logging() const { return log && log->on(); }
    // Counted for monitoring; none in tests that do not look.
    Metrics* metrics = nullptr;
    // Every receipt frame, just before it goes out (before its pause), and
    // just after (the disk's time then overlaps the frame's on the wire).
    std::function<void()> onReceiptFrame;
    std::function<void()> onReceiptFrameSent;

    // ------------------------------------------------------------ reading
    std::uint32_t sequence() const { return FrameSeq; }
    const RxBufferState& buffer() const { return rx; }
    const std::uint8_t* answer() const { return rx.RxBuffer.data(); }
    const FrameCopy& serviceCopy() const { return ServiceFrame; }
    int receiptRetries() const { return ReceiptRetries; }
    int serviceRetries() const { return ServiceRetries; }
    bool serviceAwaited() const { return ServiceWaiting; }
    // The code a model-2 short answer to the awaited text frame carries
    // (its byte 1), or -1 when no text frame is awaited.
    int awaitedShortCode() const {
        return ServiceWaiting && ServiceFrameText.size() >= 2 ? ServiceFrameText[1] : -1;
    }
    // The device's link is lost and being opened again.
    bool linkLost() const { return link_.state() == DeviceLink::State::Lost; }
    // The awaited service frame went out more than once.
    bool serviceResent() const { return ServiceRetries > 0; }
    // The answer watchdog, driven by the front end's timers.
    CoreTimer& watchdog() { return TimerKasa; }

    // The header a command frame of the configured model carries now.
    FrameTarget target() const {
        return {settings_.device(), settings_.IbfmText, static_cast<std::uint8_t>(FrameSeq & 0xFF)};
    }

    // ------------------------------------------------------------ activation
    // A new run: the sequence byte the device sees first.
    void startSequence(std::uint32_t first) { FrameSeq = first; }
    // No service frame is awaited any more, and its counter starts again.
    void forgetService() { ServiceWaiting = ServiceRetries = 0; }

    // ------------------------------------------------------------ sending
    // The send disciplines; pauseMs is the pause before the write (0: none).
    // Receipt: watchdog armed, receipt counter 0, a copy kept where the model
    // resends copies. Service: watchdog armed, ServiceWaiting, counter 0, a copy.
    void sendReceipt(const WorkArea& frame, int pauseMs = 0);
    void sendService(const WorkArea& frame, int pauseMs = 0);
    // Written to the serial port; nothing armed or kept.
    void sendPlain(const WorkArea& frame) { transmit(frame.toBytes(), frame.name, {}, false); }
    // Model 2's article-mode frames: written as text and watched like a
    // service frame, so a silence is resent and then given up.
    void sendServiceText(const Bytes& text, const char* name) {
        usualPace();
        TimerKasa.setEnabled(true);
        ServiceWaiting = 1;
        ServiceRetries = 0;
        ServiceFrameText = text;
        serviceName_ = name;
        transmit(text, name, {}, false);
    }
    // A receipt frame built again for a silence (models without a stored
    // copy): sent by `build` under the counter it already has.
    template <class Build>
    void rebuildReceiptFrame(Build&& build) {
        const int retries = ReceiptRetries;
        if (metrics) ++metrics->resends;
        build();
        ReceiptRetries = retries;
    }
    // The stored copies sent again unchanged, by the route of their first sending.
    void resendReceipt() { resend(ReceiptFrame, receiptName_); }
    void resendService();
    // The stored service frame sent again under the sequence byte of the
    // moment (two on from its own), its check bytes made anew; the copy
    // keeps the new byte.
    void resendServiceWithNextSequence();
    // The next frame goes out under the sequence byte of the last one: the
    // same frame repeated, which a device that knows repeats recognises.
    void repeatSequence() { FrameSeq -= 2; }
    // ------------------------------------------------------------ receiving
    // Bytes from the link: a serial chunk whole, or one TCP byte. They are
    // collected under the reset rule, and every complete answer is handed to
    // route in order; a stale one is dropped first.
    void receive(const Bytes& bytes, const std::function<void(const AnswerView&)>& route);

    // An answer was taken: watchdog off, buffer length 0, sequence byte + 2.
    void accept() {
        if (logging()) note("answer accepted");
        TimerKasa.setEnabled(false);
        rx.RxLength = 0;
        FrameSeq += 2;
    }
    // The answer to a service frame was taken: as accept, none awaited.
    void acceptService() {
        ServiceWaiting = 0;
        accept();
    }
    // The printer's answer was taken (the buffer is cleared by whoever acts
    // on it): watchdog off, no service frame awaited, sequence byte + 2.
    void acceptPrinterAnswer() {
        if (logging()) note("answer accepted");
        TimerKasa.setEnabled(false);
        ServiceWaiting = 0;
        FrameSeq += 2;
    }
    // An article answer was read and is done with: watchdog off, no service
    // frame awaited, the buffer cleared, sequence byte + 2.
    void takeAnswer() {
        takeShortAnswer();
        FrameSeq += 2;
    }
    // Model 2's short answer to a text frame, which carries no sequence byte.
    void takeShortAnswer() {
        TimerKasa.setEnabled(false);
        ServiceWaiting = 0;
        rx.clear();
    }
    // The buffer's contents zeroed, its length kept.
    void zeroBuffer() { rx.RxBuffer.fill(0); }
    void clearBuffer() { rx.clear(); }

    // ------------------------------------------------------------ the watchdog
    void arm() { TimerKasa.setEnabled(true); }
    void disarm() { TimerKasa.setEnabled(false); }
    // The receipt counter from 0 and the watchdog armed: a wait for an
    // answer that no frame of its own stands for (the end of a receipt, the
    // drawer).
    void watchReceipt() {
        ReceiptRetries = 0;
        usualPace();
        arm();
    }
    // One more silence of the receipt (service) frame: true while it may be
    // resent or waited for again, false once the operator is to decide.
    bool countReceiptSilence() { return count(ReceiptRetries); }
    bool countServiceSilence() { return count(ServiceRetries); }
    // The awaited service frame is given up: its counter from 0 and its
    // text copy gone.
    void giveUpService() {
        ServiceRetries = 0;
        ServiceFrameText.clear();
    }
    // The stored service frame is the printer's status request.
    bool statusRequestStored() const { return settings_.device().printer && ServiceFrame[7] == 0x0D; }
    // The stored service frame is forgotten.
    void forgetServiceCopy() { ServiceFrame.fill(0); }
    // Nobody can answer the break of a frame whose silences are spent: its
    // count goes back one short of the break, so the next silence sends it
    // once more, and the watchdog waits ms for it.
    void waitLonger(int ms, bool receiptFrame) {
        (receiptFrame ? ReceiptRetries : ServiceRetries) = kResends;
        TimerKasa.setInterval(ms);
        arm();
    }
    static constexpr int kWatchdogMs = 3000;

private:
    friend struct SenderProbe;  // tests arrange the state directly
    static bool count(int& retries) {
        if (retries > kResends) return false;
        ++retries;
        return true;
    }
    void resend(const FrameCopy& copy, const char* name);
    // Writes to the serial port or the TCP connection, logged under the
    // frame's name with how it went out (resent). A write that fails loses
    // the link and is logged as not sent; the frame's watchdog, armed
    // before, treats it as a silence.
    void transmit(const Bytes& bytes, const char* name, std::string_view how, bool tcp);
    // The printer over TCP unless the serial port is chosen; the cash
    // registers to the serial port.
    void write(const WorkArea& frame, std::string_view how = {});
    void completeAnswers(const std::function<void(const AnswerView&)>& route);
    void deliver(const AnswerView& a, const std::function<void(const AnswerView&)>& route);
    // Bytes in, in whatever pieces they came (a TCP byte, a serial chunk),
    // are logged as one line when their answer is complete, the reset rule
    // drops them, the next frame goes out or 4 KiB gather; a complete
    // answer's line names the frame it answers.
    static constexpr std::size_t kReceivedLogBytes = 4096;
    void flushReceivedLog(const char* answers = nullptr);
    Bytes receivedLog_;
    // The last frame written, and what the stored copies are.
    const char* sentName_ = "";
    const char* receiptName_ = "";
    const char* serviceName_ = "";

    std::uint32_t FrameSeq = 0;
    RxBufferState rx;
    // Copies of the last receipt and service frame, for resending.
    FrameCopy ReceiptFrame{};
    FrameCopy ServiceFrame{};
    Bytes ServiceFrameText;  // the last model-2 short frame, resent unchanged
    CoreTimer TimerKasa{"TimerKasa", kWatchdogMs};
    // A new frame is watched at the usual pace again.
    void usualPace() {
        if (TimerKasa.interval() != kWatchdogMs) TimerKasa.setInterval(kWatchdogMs);
    }
    int ReceiptRetries = 0, ServiceRetries = 0;
    // A service frame (article, drawer, display, report, status) is awaited.
    int ServiceWaiting = 0;
    // Whether answers echo the request's sequence byte; tells stale answers.
    SequenceEcho echo;
    DeviceLink& link_;
    const Settings& settings_;
    std::function<void(int)> pause_;
    std::function<std::int64_t()> steadyUs_;
    std::function<void(std::int64_t)> pauseUs_;
};

}  // namespace kestora
