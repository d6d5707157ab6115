// The priority a line on standard error carries in the journal.
#include <gtest/gtest.h>

#include "base/journal_line.h"

namespace kestora::test {

// Plain progress lines stay Info. Faults the bridge retries or skips, such as a lost link, an
// unmoved file, an unsent frame, a failed listen or an unused setting, are Warnings. Lines on
// which the bridge stops or refuses to start are Errors.
TEST(JournalLine, FaultsAreWarningsAndWhatStopsTheBridgeIsAnError) {
    const struct {
        const char* line;
        Priority priority;
    } cases[] = {
        {"HTTP on http://127.0.0.1:8417/", Priority::Info},
        {"link to /dev/ttyUSB0 is back", Priority::Info},
        {"link to /dev/ttyUSB0 lost: No such device; it is tried again by itself", Priority::Warning},
        {"file /x/Bon/1.bon not moved to /x/Arhiva/1-1-2026: Not a directory; it is not taken again", Priority::Warning},
        {"-> AA 01 not sent: Input/output error", Priority::Warning},
        {"the HTTP server could not listen on 127.0.0.1:8417 (the port is in use)", Priority::Warning},
        {"/x/Konfiguracija.dat: [Konfiguracija] Model=VIREO is not used: expected a whole number", Priority::Warning},
        {"the receipt folder /x is in use by another kestora (pid 7); this one does not start", Priority::Error},
        {"the HTTP server does not listen on 10.0.0.5: an address other than loopback needs HttpToken", Priority::Error},
        {"receipt folder Bon=/x/Bon does not exist", Priority::Error},
    };
    // The line is streamed after the check, so a failure names the case that failed.
    for (const auto& c : cases) EXPECT_EQ(priorityOf(c.line), c.priority) << c.line;
}

}  // namespace kestora::test
