#pragma once
// The printer's reports, ordered from the reports window or a report
// command file. ReportPending marks a report whose answer is awaited; the
// printer's answer handling finishes it.
namespace kestora {

class ReportsConversation {
public:
    int ReportPending = 0;

    void reset() { ReportPending = 0; }
    // The report's frame was given up after its resends.
    void givenUp() { ReportPending = 0; }
};

}  // namespace kestora
