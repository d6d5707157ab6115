#pragma once
// The link's conversation state and the only way frames go out: the
// sequence byte, the receive buffer, the stored copies for resending, the
// answer watchdog with its counters, and whether a service frame is awaited.
// Exactly one frame is outstanding at a time.
#include <cstdint>
#include <functional>
#include <string>

#include "base/core_timer.h"
#include "base/settings.h"
#include "base/traffic_log.h"
#include "link/device_link.h"
#include "link/frame.h"
#include "link/rx_buffer.h"
#include "link/sequence_echo.h"

namespace kestora {

class Sender {
public:
    // pauseUs: a pause to the microsecond (the receipt's, shortened by the
    // time its record took); steadyUs: a steady clock, 0 on a virtual one.
    Sender(DeviceLink& link, const Settings& settings, std::function<void(int)> pause,
           std::function<std::int64_t()> steadyUs = {}, std::function<void(std::int64_t)> pauseUs = {})
        : link_(link), settings_(settings), pause_(std::move(pause)), steadyUs_(std::move(steadyUs)),
          pauseUs_(std::move(pauseUs)) {}

    std::uint32_t FrameSeq = 0;
    RxBufferState rx;
    // Copies of the last receipt and service frame, for resending.
    FrameCopy ReceiptFrame{};
    FrameCopy ServiceFrame{};
    Bytes ServiceFrameText;  // the last model-2 short frame, resent unchanged
    CoreTimer TimerKasa{"TimerKasa", 3000};
    int ReceiptRetries = 0, ServiceRetries = 0;
    // A service frame (article, drawer, display, report, status) is awaited.
    int ServiceWaiting = 0;
    // Whether answers echo the request's sequence byte; tells stale answers.
    SequenceEcho echo;
    // What went over the line and what became of it.
    TrafficLog* log = nullptr;
    void note(const std::string& event) const {
        if (log) log->write(event);
    }
    bool logging() const { return log && log->on(); }

    // The header a command frame of the configured model carries now.
    FrameTarget target() const {
        return {settings_.device(), settings_.IbfmText, static_cast<std::uint8_t>(FrameSeq & 0xFF)};
    }

    // The send disciplines; pauseMs is the pause before the write (0: none).
    // Receipt: watchdog armed, receipt counter 0, a copy kept where the model
    // resends copies. Service: watchdog armed, ServiceWaiting, counter 0, a copy.
    void sendReceipt(const WorkArea& frame, int pauseMs = 0);
    void sendService(const WorkArea& frame, int pauseMs = 0);
    // Written to the serial port; nothing armed or kept.
    void sendPlain(const Bytes& bytes) { serial(bytes); }
    // Every receipt frame, just before it goes out.
    std::function<void()> onReceiptFrame;
    // Model 2's article-mode frames: written as text and watched like a
    // service frame, so a silence is resent and then given up.
    void sendServiceText(const Bytes& text) {
        TimerKasa.setEnabled(true);
        ServiceWaiting = 1;
        ServiceRetries = 0;
        ServiceFrameText = text;
        serial(text);
    }
    // Resends a stored copy unchanged, by the route of its first sending.
    void resend(const FrameCopy& copy);
    void resendServiceFrameText() { serial(ServiceFrameText, "resent"); }
    // Writes to the link chosen in the configuration window at this moment.
    void Write_(const Bytes& bytes);

    // An answer was taken: watchdog off, buffer length 0, sequence byte + 2.
    void accept() {
        if (logging()) note("answer accepted");
        TimerKasa.setEnabled(false);
        rx.RxLength = 0;
        FrameSeq += 2;
    }
    // The printer's answer was taken (the buffer is cleared by whoever acts
    // on it): watchdog off, no service frame awaited, sequence byte + 2.
    void acceptPrinterAnswer() {
        if (logging()) note("answer accepted");
        TimerKasa.setEnabled(false);
        ServiceWaiting = 0;
        FrameSeq += 2;
    }
    // The buffer's contents zeroed, its length kept.
    void zeroBuffer() { rx.RxBuffer.fill(0); }
    void clearBuffer() { rx.clear(); }
    void arm() { TimerKasa.setEnabled(true); }
    void disarm() { TimerKasa.setEnabled(false); }

private:
    void serial(const Bytes& bytes, std::string_view how = {}) {
        sent(bytes, how);
        link_.writeSerial(bytes);
    }
    void sent(const Bytes& bytes, std::string_view how) {
        echo.sent(bytes);
        if (logging()) log->bytes("->", bytes.data(), bytes.size(), how);
    }
    void write(const WorkArea& frame, std::string_view how = {});  // the printer through Write_, cash registers to the serial port
    DeviceLink& link_;
    const Settings& settings_;
    std::function<void(int)> pause_;
    std::function<std::int64_t()> steadyUs_;
    std::function<void(std::int64_t)> pauseUs_;
};

}  // namespace kestora
