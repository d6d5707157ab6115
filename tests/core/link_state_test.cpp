// A lost link on fake ports: said once, tried again with a growing pause,
// and what was in flight goes again when it is back.
#include <gtest/gtest.h>

#include "fakes.h"
#include "sender_probe.h"

namespace kestora::test {

TEST(LinkState, ALostPortIsTriedAgainEvery2SThenLessOftenUpTo30S) {
    Bench b;
    b.writeWorkingConfig("", 1);
    b.activate();
    App& a = b.app();
    std::vector<std::string> said;
    const auto notify = a.link.onLost;
    a.link.onLost = [&](const std::string& why) {
        said.push_back(why);
        notify(why);
    };
    b.serial.close();
    b.serial.failOpen = true;
    b.click([](App& x) { x.commands.GetStatus(); });  // not sent: the link is lost
    EXPECT_EQ(a.link.TimerLink.interval(), 2000);
    // A second frame tries the link first (a failed try: 4 s to the next)
    // and says nothing more.
    b.click([](App& x) { x.commands.GetStatus(); });
    EXPECT_EQ(said, (std::vector<std::string>{"port closed"}));
    EXPECT_EQ(a.link.state(), DeviceLink::State::Lost);
    std::vector<int> intervals;
    for (int i = 0; i < 6; ++i) {
        intervals.push_back(a.link.TimerLink.interval());
        b.click([](App& x) { x.link.TimerLink.fire(); });
    }
    EXPECT_EQ(intervals, (std::vector<int>{4000, 8000, 16000, 30000, 30000, 30000}));
    b.serial.failOpen = false;
    b.click([](App& x) { x.link.TimerLink.fire(); });
    EXPECT_EQ(a.link.state(), DeviceLink::State::Open);
    EXPECT_FALSE(a.link.TimerLink.enabled());
    EXPECT_EQ(b.serial.opens.back(), b.serial.opens.front()) << "the same device path";
}

// With nobody to answer, the break of a frame that could not go out does not
// stop the bridge: the frame waits for the link and goes again when it is
// back; with an operator, the silences count as always and a resend tries
// the link at once.
TEST(LinkState, AFrameInFlightWaitsForTheLinkWhenNobodyCanAnswer) {
    for (const bool present : {false, true}) {
        SCOPED_TRACE(present ? "an operator" : "nobody");
        Bench b;
        b.writeWorkingConfig("", 4);
        b.activate();
        App& a = b.app();
        b.op.present = present;
        b.serial.close();
        b.serial.failOpen = true;
        b.serial.written.clear();
        b.click([](App& x) { x.commands.GetStatus(); });
        ASSERT_TRUE(a.sender.watchdog().enabled());
        b.click([](App& x) { x.sender.watchdog().fire(); });
        if (!present) {
            EXPECT_FALSE(a.sender.watchdog().enabled()) << "held, not resent into a dead link";
            EXPECT_EQ(a.sender.serviceRetries(), 0);
            b.serial.failOpen = false;
            b.click([](App& x) { x.link.TimerLink.fire(); });
        } else {
            EXPECT_EQ(a.sender.serviceRetries(), 1) << "a silence counted";
            b.serial.failOpen = false;
            b.click([](App& x) { x.sender.watchdog().fire(); });  // the resend opens the link first
        }
        EXPECT_EQ(a.link.state(), DeviceLink::State::Open);
        ASSERT_EQ(b.serial.written.size(), 1u) << "the status request, sent once the link is back";
        EXPECT_EQ(b.serial.written[0][7], 0x0D);
        EXPECT_TRUE(a.sender.watchdog().enabled());
    }
}

}  // namespace kestora::test
