/*
 * Runs virtual time by repeatedly picking whichever comes first, the earliest due enabled core
 * timer or the loopback's next answer, advancing the shared clock to it and dispatching it through
 * the app's deferrable entry, until nothing falls due before the window ends.
 */
#include "virtual_loop.h"

#include <algorithm>

namespace kestora::sim {

std::vector<VirtualLoop::Tracked>& VirtualLoop::timers() {
    // Built on the first call only, so each timer's start is the clock at that moment.
    if (tracked_.empty())
        for (CoreTimer* t : {&app_.Form1.Timer, &app_.sender.watchdog(), &app_.link.TimerLink})
            tracked_.push_back({t, t->epoch(), now_});
    return tracked_;
}

void VirtualLoop::run(long long ms) {
    const long long end = now_ + ms;
    for (;;) {
        // One past end means nothing is due inside the window.
        long long next = end + 1;
        CoreTimer* due = nullptr;
        for (Tracked& t : timers()) {
            // A timer switched on (or given a new interval) counts from then.
            if (t.epoch != t.timer->epoch()) {
                t.epoch = t.timer->epoch();
                t.start = now_;
            }
            if (!t.timer->enabled()) continue;
            const long long at = t.start + t.timer->interval();
            if (at < next) next = at, due = t.timer;
        }
        const long long answer = link_.nextDue();
        // A tie goes to the answer because the test is <=.
        const bool answerFirst = answer >= 0 && answer <= next;
        if (answerFirst) next = answer;
        if (next > end) break;
        // max keeps the clock from going back when something was already overdue.
        now_ = std::max(now_, next);
        if (answerFirst) {
            link_.deliver(now_, [this](const kestora::Bytes& chunk, bool overTcp) {
                if (overTcp) {
                    // TCP chunks reach the link one byte per entry.
                    for (std::uint8_t b : chunk)
                        app_.deferrableEntry([this, b] { app_.link.receivedTcpByte(b, app_.FrmKonf.tcpChosen()); });
                } else {
                    app_.deferrableEntry([this, chunk] { app_.link.receivedSerialChunk(chunk); });
                }
            });
        } else {
            for (Tracked& t : timers())
                if (t.timer == due) t.start = now_;  // the next round of a periodic timer
            app_.deferrableEntry([due] { due->fire(); });
        }
    }
    // Leaves the clock exactly at end even when nothing fired.
    now_ = std::max(now_, end);
}

}  // namespace kestora::sim
