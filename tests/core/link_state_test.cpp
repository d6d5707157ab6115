// A lost link on fake ports: said once, tried again with a growing pause,
// and what was in flight goes again when it is back.
#include <gtest/gtest.h>

#include "fakes.h"
#include "sender_probe.h"

namespace kestora::test {

// A serial device is tried every 2 s (it fails at once while it is not
// there); a TCP connection, which may take seconds to fail, 2 s and then
// further apart up to 30 s; the failures are logged at that growing pace.
TEST(LinkState, ALostLinkIsSaidOnceAndTriedAgainByItself) {
    struct Case {
        const char* what;
        bool tcp;
        std::vector<int> intervals;  // before each of 8 failed tries
        int reports;                 // failed tries logged among them
    };
    const Case cases[] = {
        {"serial", false, {2000, 2000, 2000, 2000, 2000, 2000, 2000, 2000}, 3},  // after 2, 4 (6 s) and 8 s (14 s)
        {"tcp", true, {2000, 4000, 8000, 16000, 30000, 30000, 30000, 30000}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        b.writeWorkingConfig(c.tcp ? "Konekcija=1\nIP=127.0.0.1\n" : "", 4);
        b.activate();
        App& a = b.app();
        std::vector<std::string> said;
        int reports = 0;
        a.link.onLost = [&](const std::string& why) { said.push_back(why); };
        a.link.onRetryFailed = [&](const std::string&) { ++reports; };
        if (c.tcp) {
            b.tcp.connected_ = false;
            b.tcp.failConnect = true;
        } else {
            b.serial.close();
            b.serial.failOpen = true;
        }
        b.click([](App& x) { x.link.lost("unplugged"); });
        b.click([](App& x) { x.link.lost("unplugged again"); });  // said once
        EXPECT_EQ(said, (std::vector<std::string>{"unplugged"}));
        EXPECT_EQ(a.link.state(), DeviceLink::State::Lost);
        std::vector<int> intervals;
        for (std::size_t i = 0; i < c.intervals.size(); ++i) {
            intervals.push_back(a.link.TimerLink.interval());
            b.click([](App& x) { x.link.TimerLink.fire(); });
        }
        EXPECT_EQ(intervals, c.intervals);
        EXPECT_EQ(reports, c.reports);
        b.serial.failOpen = b.tcp.failConnect = false;
        b.click([](App& x) { x.link.TimerLink.fire(); });
        EXPECT_EQ(a.link.state(), DeviceLink::State::Open);
        EXPECT_FALSE(a.link.TimerLink.enabled());
        if (!c.tcp) {
            EXPECT_EQ(b.serial.opens.back(), b.serial.opens.front()) << "the same device path";
        }
    }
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
