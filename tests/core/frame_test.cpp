#include <gtest/gtest.h>

#include "sender_probe.h"
#include "fakes.h"
#include "link/answer.h"
#include "link/frame.h"

namespace kestora::test {

static Bytes bytesOf(const WorkArea& w) { return w.toBytes(); }

TEST(Frame, CheckBytesAndHeader) {
    // Printer, end of receipt, module 123456, FrameSeq 7; the sum wraps.
    const WorkArea w = buildCommandFrame("CLOSE RECEIPT", 4, 0x01, "123456", 7, 0x0B, {});
    EXPECT_EQ(bytesOf(w), (Bytes{0xAA, 0x04, 0x01, 0x12, 0x34, 0x56, 0x07, 0x0B, 0x00, 0x5D, 0xD3, 0x0D}));
    EXPECT_EQ(CRC1(-1, w.bytes.data()), 0);
    EXPECT_EQ(CRC2(-1, w.bytes.data()), 0);
    // Data bytes are covered by both check bytes; the rest stays zero.
    const WorkArea d = buildCommandFrame("OPEN DRAWER", 1, 0x11, "000001", 0xFF, 0x29, {0x64, 0x00});
    EXPECT_EQ(d.length, 14);
    EXPECT_EQ(d.bytes[11], CRC1(10, d.bytes.data()));
    EXPECT_EQ(d.bytes[12], CRC2(10, d.bytes.data()));
    EXPECT_EQ(d.bytes[13], 0x0D);
    for (std::size_t i = 14; i < kWorkAreaSize; ++i) ASSERT_EQ(d.bytes[i], 0);
    EXPECT_EQ(StoredFrameLength(d.bytes), 14);
    EXPECT_EQ(StoredFrameLength(FrameCopy{}), 0);
}

TEST(Frame, ModuleNumberPacking) {
    struct Case { const char* text; std::array<std::uint8_t, 3> bcd; };
    const Case cases[] = {
        {"123456", {0x12, 0x34, 0x56}}, {"42", {0x00, 0x00, 0x42}}, {"7", {0x00, 0x00, 0x07}},
        {"12345678", {0x12, 0x34, 0x56}}, {"", {0, 0, 0}}, {"1A", {0x00, 0x00, 0x11}},
    };
    for (const Case& c : cases) EXPECT_EQ(FabrickiBrojToBCD(c.text), c.bcd) << c.text;
}

TEST(Frame, ShortForm) {
    EXPECT_EQ(bytesOf(buildShortFrame("DATE TIME", 0x60, {})), (Bytes{0x5F, 0x60, 0x00, 0x0D}));
    EXPECT_EQ(bytesOf(buildShortFrame("TEST", 0x31, {0x00, 0x05})), (Bytes{0x5F, 0x31, 0x02, 0x00, 0x05, 0x0D}));
}

TEST(Answer, RecognisedByStartLengthAndEndOnly) {
    struct Case { Bytes bytes; AnswerForm form; std::uint8_t code; };
    const Case cases[] = {
        {{0xAA, 9, 9, 9, 9, 9, 9, 0x1F, 0x00, 0x00, 0x00, 0x0D}, AnswerForm::Long, 0x1F},  // check bytes not examined
        {{0xAA, 0, 0, 0, 0, 0, 0, 0x1C, 0x02, 0x01, 0x02, 0, 0, 0x0D}, AnswerForm::Long, 0x1C},
        {{0xAA, 0, 0, 0, 0, 0, 0, 0x1F, 0x00, 0x00, 0x00}, AnswerForm::None, 0},        // one byte short
        {{0xAA, 0, 0, 0, 0, 0, 0, 0x1F, 0x00, 0x00, 0x00, 0x0E}, AnswerForm::None, 0},  // wrong end byte
        {{0xAA, 0, 0, 0, 0, 0, 0, 0x1F, 0x00, 0x00, 0x00, 0x0D, 0xAA}, AnswerForm::None, 0},  // more than one
        {{0x5F, 0x84, 0x00, 0x0D}, AnswerForm::Short, 0x84},
        {{0x5F, 0x20, 0x01, 0x07, 0x0D}, AnswerForm::Short, 0x20},
        {{0x5F, 0x20, 0x01, 0x07}, AnswerForm::None, 0},
    };
    for (const Case& c : cases) {
        RxBufferState rx;
        for (auto b : c.bytes) rx.append(b);
        const AnswerView a = completeAnswer(rx);
        EXPECT_EQ(a.form, c.form);
        if (a.form != AnswerForm::None) {
            EXPECT_EQ(a.code, c.code);
        }
    }
}

TEST(RxBuffer, ResetRuleAndBound) {
    Bench b;
    DeviceLink& link = b.app().link;
    RxBufferState& rx = SenderProbe::rx(b.app().sender);
    link.ReaderActive = true;
    // Serial: a chunk that starts with a stray byte is dropped whole.
    link.receivedSerialChunk({0x00, 0xAA, 0x01});
    EXPECT_EQ(rx.RxLength, 0);
    link.receivedSerialChunk({0xAA, 0x01});
    link.receivedSerialChunk({0x02});
    EXPECT_EQ(rx.RxLength, 3);
    // TCP: the rule runs after every byte, so only the stray byte goes.
    rx.clear();
    for (std::uint8_t x : {0x00, 0xAA, 0x01}) link.receivedTcpByte(x, true);
    EXPECT_EQ(rx.RxLength, 2);
    EXPECT_EQ(rx.RxBuffer[0], 0xAA);
    // Bytes arriving over TCP leave a service frame awaited: a silent
    // printer is resent to and reported as over the serial line.
    SenderProbe::ServiceWaiting(b.app().sender) = 1;
    link.receivedTcpByte(0x01, true);
    EXPECT_EQ(SenderProbe::ServiceWaiting(b.app().sender), 1);
    // With the serial link chosen, TCP bytes are not taken.
    const int before = rx.RxLength;
    link.receivedTcpByte(0x02, false);
    EXPECT_EQ(rx.RxLength, before);
    // Never past the 260th byte.
    rx.clear();
    link.receivedSerialChunk(Bytes(300, 0xAA));
    EXPECT_EQ(rx.RxLength, 260);
    // A reader that ended with its connection delivers nothing.
    rx.clear();
    link.tcpLost();
    link.receivedTcpByte(0xAA, true);
    EXPECT_EQ(rx.RxLength, 0);
}

TEST(Sequence, WrapsInTheSequenceByte) {
    Bench b;
    b.writeWorkingConfig("", 4);
    b.activate();
    SenderProbe::FrameSeq(b.app().sender) = 255;
    EXPECT_EQ(b.app().sender.target().command("STATUS", 0x0D).bytes[6], 0xFF);
    SenderProbe::FrameSeq(b.app().sender) += 2;
    EXPECT_EQ(b.app().sender.target().command("STATUS", 0x0D).bytes[6], 0x01);
}

TEST(Write, PrinterFramesFollowTheLinkChoiceCashRegistersStaySerial) {
    Bench b;
    b.writeWorkingConfig("Konekcija=1\nIP=127.0.0.1\n", 4);
    b.activate();
    App& a = b.app();
    b.serial.open("/dev/ttyS0");
    b.tcp.written.clear();
    a.commands.GetStatus();
    EXPECT_EQ(b.tcp.written.size(), 1u);
    a.FrmKonf.selectCom();
    a.commands.GetStatus();
    EXPECT_EQ(b.serial.written.size(), 1u);
    // A cash register ignores the TCP choice.
    a.FrmKonf.selectIp();
    a.Form1.Model = 5;
    a.commands.IzlazPrinter();
    EXPECT_EQ(b.serial.written.size(), 2u);
    EXPECT_EQ(b.tcp.written.size(), 1u);
}

TEST(Disciplines, ServiceArmsTheWatchdogAndKeepsACopy) {
    Bench b;
    b.writeWorkingConfig("", 4);
    b.activate();
    App& a = b.app();
    MainForm& f = a.Form1;
    a.sender.watchdog().setEnabled(false);
    SenderProbe::ServiceRetries(a.sender) = 2;
    SenderProbe::rx(a.sender).append(0xAA);
    const WorkArea w = a.sender.target().command("OPEN DRAWER", 0x15, {0x64, 0x00});
    SenderProbe::rx(a.sender).clear();
    a.sender.sendService(w, 100);
    EXPECT_TRUE(a.sender.watchdog().enabled());
    EXPECT_EQ(SenderProbe::ServiceWaiting(a.sender), 1);
    EXPECT_EQ(SenderProbe::ServiceRetries(a.sender), 0);
    EXPECT_EQ(SenderProbe::ServiceFrame(a.sender), w.bytes);
    EXPECT_EQ(b.clock.pauses.back(), 100);
    EXPECT_EQ(b.serial.written.back(), w.toBytes());
    // A resend writes the copy unchanged, its sequence byte included.
    SenderProbe::FrameSeq(a.sender) += 2;
    a.sender.resendService();
    EXPECT_EQ(b.serial.written.back(), w.toBytes());

    // The receipt discipline keeps a copy on models 2, 3 and 4 only.
    SenderProbe::ReceiptRetries(a.sender) = 3;
    a.sender.sendReceipt(w);
    EXPECT_EQ(SenderProbe::ReceiptRetries(a.sender), 0);
    EXPECT_EQ(SenderProbe::ReceiptFrame(a.sender), w.bytes);
    f.Model = 1;
    SenderProbe::ReceiptFrame(a.sender) = {};
    a.sender.sendReceipt(a.sender.target().command("OPEN RECEIPT", 0x01));
    EXPECT_EQ(StoredFrameLength(SenderProbe::ReceiptFrame(a.sender)), 0);

    // The plain send arms nothing.
    a.sender.watchdog().setEnabled(false);
    a.sender.sendPlain(a.sender.target().command("OPEN DRAWER", 0x29));
    EXPECT_FALSE(a.sender.watchdog().enabled());
}

// The receipt's record goes to the disk inside the pause before the frame:
// the pause is shortened by the time it took, to the microsecond, and never
// made longer; a clock without a steady time pauses as prescribed.
TEST(Disciplines, TheRecordsTimeIsPartOfTheReceiptPause) {
    struct Case {
        const char* what;
        std::int64_t recordUs;  // -1: no steady clock
        std::vector<std::int64_t> pausesUs;
    };
    const Case cases[] = {
        {"a record of 1.3 ms", 1300, {48700}},
        {"a record longer than the pause", 60000, {}},
        {"no steady clock", -1, {50000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        b.writeWorkingConfig("", 1);
        b.activate();
        std::int64_t now = 1000000;
        std::vector<std::int64_t> pauses;
        Sender s(b.app().link, b.app().settings, [&](int ms) { pauses.push_back(std::int64_t{ms} * 1000); },
                 c.recordUs < 0 ? std::function<std::int64_t()>{} : [&] { return now; },
                 [&](std::int64_t us) { pauses.push_back(us); });
        s.onReceiptFrame = [&] { now += std::max<std::int64_t>(c.recordUs, 0); };
        b.serial.written.clear();
        s.sendReceipt(b.app().sender.target().command("CLOSE RECEIPT", 0x0B), 50);
        EXPECT_EQ(pauses, c.pausesUs);
        EXPECT_EQ(b.serial.written.size(), 1u) << "the frame goes out after it";
    }
}

// A write that fails is a silence, not an error box: the watchdog was
// armed first and the copy kept, so the frame goes again by the silence
// rules; the link is lost, to be opened again.
TEST(Disciplines, AWriteThatFailsIsASilenceAndLosesTheLink) {
    Bench b;
    b.writeWorkingConfig("", 4);
    b.activate();
    App& a = b.app();
    a.sender.watchdog().setEnabled(false);
    b.serial.close();
    const std::size_t shown = b.op.shown.size();
    b.click([](App& x) { x.commands.GetStatus(); });
    EXPECT_EQ(b.op.shown.size(), shown);
    EXPECT_TRUE(a.sender.watchdog().enabled());
    EXPECT_EQ(StoredFrameLength(SenderProbe::ServiceFrame(a.sender)), 12);
    EXPECT_EQ(a.link.state(), DeviceLink::State::Lost);
    EXPECT_TRUE(a.link.TimerLink.enabled());
}

// The counters of silences: a frame is resent (or waited for) twice more
// after its first silence, then the operator decides; a frame built again
// for a silence keeps the count it had.
TEST(SenderCounts, ThreeSilencesThenTheOperatorAndARebuiltFrameKeepsItsCount) {
    Bench b;
    b.writeWorkingConfig("", 1);
    b.activate();
    Sender& s = b.app().sender;
    for (auto count : {&Sender::countReceiptSilence, &Sender::countServiceSilence}) {
        s.forgetService();
        s.watchReceipt();
        std::vector<bool> answers;
        for (int i = 0; i < 5; ++i) answers.push_back((s.*count)());
        EXPECT_EQ(answers, (std::vector<bool>{true, true, true, false, false}));
    }
    s.watchReceipt();
    ASSERT_TRUE(s.countReceiptSilence());
    s.rebuildReceiptFrame([&] { b.app().commands.Prijava(b.app().receipt.line(0)); });
    EXPECT_EQ(s.receiptRetries(), 1) << "sending resets the count; the rebuilt frame must not";
    EXPECT_TRUE(s.watchdog().enabled());
}

// Model 3's refused article write goes again two sequence numbers on, its
// check bytes made anew, and the stored copy keeps the new byte.
TEST(SenderResend, TheNextSequenceByteWithFreshCheckBytes) {
    Bench b;
    b.writeWorkingConfig("", 3);
    b.activate();
    Sender& s = b.app().sender;
    SenderProbe::FrameSeq(s) = 20;
    s.sendService(s.target().command("TEXT END", 0x06, {0x01, 0x02, 0x03}));
    const Bytes first = b.serial.written.back();
    s.resendServiceWithNextSequence();
    const Bytes again = b.serial.written.back();
    ASSERT_EQ(again.size(), first.size());
    EXPECT_EQ(again[6], 22);
    const int n = static_cast<int>(again.size());
    EXPECT_EQ(again[n - 3], CRC1(n - 4, again.data()));
    EXPECT_EQ(again[n - 2], CRC2(n - 4, again.data()));
    EXPECT_EQ(Bytes(s.serviceCopy().begin(), s.serviceCopy().begin() + n), again);
    // Everything but the sequence byte and the check bytes is the frame as it went.
    for (int i = 0; i < n - 3; ++i) {
        if (i != 6) {
            EXPECT_EQ(again[i], first[i]) << i;
        }
    }
}

// The receive side: two answers in one chunk are handed over one by one;
// the first, not taken, is dropped before the second goes through, and the
// second, not taken either, stays for the watchdog.
TEST(SenderReceive, EachAnswerOfAChunkInTurn) {
    Bench b;
    b.writeWorkingConfig("", 1);
    b.activate();
    Sender& s = b.app().sender;
    const Bytes answer{0xAA, 0x01, 0x11, 0x12, 0x34, 0x56, 0x00, 0x1F, 0x01, 0x00, 0x00, 0x00, 0x0D};
    Bytes two = answer;
    two.insert(two.end(), answer.begin(), answer.end());
    int seen = 0;
    s.receive(two, [&](const AnswerView& a) {
        ++seen;
        EXPECT_EQ(a.code, 0x1F);
    });
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(s.buffer().RxLength, static_cast<int>(answer.size()));
}

}  // namespace kestora::test
