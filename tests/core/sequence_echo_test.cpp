// Telling a stale answer from the current one by the echoed sequence byte,
// and never second-guessing a device that does not echo it.
#include <gtest/gtest.h>

#include "link/sequence_echo.h"

namespace kestora::test {
namespace {

Bytes frame(std::uint8_t seq) { return {0xAA, 0x01, 0x11, 0x12, 0x34, 0x56, seq, 0x0B, 0x00, 0x00, 0x00, 0x0D}; }

// Sends a frame and answers it with the sequence byte given; true when the
// answer is stale.
struct Link {
    SequenceEcho echo;
    bool answer(std::uint8_t seq) {
        const Bytes a = frame(seq);
        return echo.stale(a.data(), static_cast<int>(a.size()));
    }
    void send(std::uint8_t seq) { echo.sent(frame(seq)); }
    void learn() {
        for (std::uint8_t s : {2, 4}) {
            send(s);
            ASSERT_FALSE(answer(s));
        }
        ASSERT_EQ(echo.state(), SequenceEcho::State::Echoes);
    }
};

TEST(SequenceEcho, TheEchoIsTrustedOnlyOnceTwoDifferentBytesCameBack) {
    Link l;
    l.send(0);
    EXPECT_FALSE(l.answer(0));
    l.send(0);  // not accepted: the next frame carries the same byte
    EXPECT_FALSE(l.answer(0));
    EXPECT_EQ(l.echo.state(), SequenceEcho::State::Learning) << "a device's constant 0 would look the same";
    l.send(2);
    EXPECT_FALSE(l.answer(0)) << "while learning, an earlier byte is taken";
    EXPECT_EQ(l.echo.state(), SequenceEcho::State::Learning);
    EXPECT_FALSE(l.answer(2));
    EXPECT_EQ(l.echo.state(), SequenceEcho::State::Echoes);

    // A device answering with a byte of its own is never doubted again.
    for (const bool trusted : {false, true}) {
        SCOPED_TRACE(trusted);
        Link other;
        if (trusted) other.learn();
        other.send(8);
        EXPECT_FALSE(other.answer(0x51));
        EXPECT_EQ(other.echo.state(), SequenceEcho::State::DoesNotEcho);
        for (std::uint8_t s : {10, 12}) {
            other.send(s);
            EXPECT_FALSE(other.answer(8)) << "an earlier byte is not stale when nothing is echoed";
        }
    }
}

TEST(SequenceEcho, AnAnswerToAnEarlierFrameIsStale) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> sent;
        std::uint8_t answered;
        bool stale;
    };
    const Case cases[] = {
        {"the current frame", {8, 10}, 10, false},
        {"the frame before", {8, 10}, 8, true},
        {"a frame resent unchanged is still current", {8, 10, 10}, 10, false},
        {"resending does not make the one before current", {8, 10, 10}, 8, true},
        {"forty frames late", [] {
             std::vector<std::uint8_t> v;
             for (int i = 0; i <= 40; ++i) v.push_back(static_cast<std::uint8_t>(8 + 2 * i));
             return v;
         }(), 8, true},
        {"the byte coming round again is current", {254, 0, 2, 4, 6, 8, 10, 12, 14, 254}, 254, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Link l;
        l.learn();
        for (std::uint8_t s : c.sent) l.send(s);
        EXPECT_EQ(l.answer(c.answered), c.stale);
    }
}

TEST(SequenceEcho, ShortFramesAndShortAnswersCarryNoByte) {
    Link l;
    l.learn();
    l.send(8);
    l.echo.sent({0x5F, 0x20, 0x00, 0x0D});
    EXPECT_EQ(l.echo.current(), 8) << "a short frame leaves the long one current";
    const Bytes shortAnswer{0x5F, 0x20, 0x00, 0x0D};
    EXPECT_FALSE(l.echo.stale(shortAnswer.data(), 4));
}

}  // namespace
}  // namespace kestora::test
