#include <gtest/gtest.h>

#include "base/port_access.h"

namespace kestora::test {

// The advice names a group only when joining it gives read and write, and
// never root's; otherwise it gives the device to dialout with a udev rule.
TEST(PortAccess, JoinTheGroupThatReadsAndWritesElseAUdevRule) {
    struct Case {
        const char* what;
        PortOwnership port;
        const char* joins;  // the group the advice adds the user to
        bool udevRule;
    };
    const Case cases[] = {
        {"dialout rw", {"/dev/ttyUSB0", 0660, 20, "dialout", "kasa"}, "dialout", false},
        {"uucp rw", {"/dev/ttyS0", 0660, 14, "uucp", "kasa"}, "uucp", false},
        {"root:root rw", {"/dev/ttyUSB0", 0660, 0, "root", "kasa"}, "dialout", true},
        {"tty group write only", {"/dev/pts/3", 0620, 5, "tty", "kasa"}, "dialout", true},
        {"dialout read only", {"/dev/ttyACM0", 0640, 20, "dialout", "kasa"}, "dialout", true},
        {"a group without a name", {"/dev/ttyUSB1", 0600, 1234, "", "kasa"}, "dialout", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string advice = portAccessAdvice(c.port);
        EXPECT_NE(advice.find(std::string("sudo usermod -aG ") + c.joins + " kasa"), std::string::npos) << advice;
        EXPECT_EQ(advice.find("-aG root"), std::string::npos) << advice;
        EXPECT_EQ(advice.find("udev") != std::string::npos, c.udevRule) << advice;
    }
    const std::string rule = portAccessAdvice({"/dev/ttyUSB3", 0600, 0, "root", "kasa"});
    EXPECT_NE(rule.find("KERNEL==\"ttyUSB3\", GROUP=\"dialout\", MODE=\"0660\""), std::string::npos) << rule;
    EXPECT_NE(rule.find("prava 0600"), std::string::npos) << rule;
}

}  // namespace kestora::test
