#pragma once
// What the cash registers' article memories share: their article numbers,
// a read answer's record into the table, write-table's and write-all's next
// step, and the emptying with its probe.
#include <string>

#include "conversation/article_memory.h"

namespace kestora {

class RegisterArticles : public ArticleMemory {
public:
    using ArticleMemory::ArticleMemory;

protected:
    // The model's article numbers: models 1 and 5 number from 0 to one
    // below their size, models 2 and 3 from 1 to their size.
    virtual int firstNumber() const = 0;
    int lastNumber() const;
    // The answer's name bytes from..to (inclusive) up to the first 0x00.
    std::string nameUpToZero(int from, int to) const;
    const std::uint8_t* rx() const { return d_.sender.answer(); }
    // A read answer's record into the table (nothing for an empty slot).
    void readRecord(int number, const std::string& name, double price, int tax, const std::string& code);

    // One write answered: write-table's next record, or write-all's next
    // record and then the next number written empty.
    void writeTableNext();
    void writeAllNext();
    // The next record, over the number the model reserves; false past the
    // table's end.
    bool nextRecord();

    // Emptying: the probe's answer read back (and the first write after a
    // probe that came back); the table kept in step with the number just
    // emptied; the emptying's progress; its end.
    void probeRead(const std::string& name);
    virtual void probeConfirmed() { writeEmpty(s_.Step); }
    void probeRefused();
    // How the device's refusal to empty before the daily report is shown.
    virtual void mustReport();
    void emptiedInStep(int n);
    void showEmptying(int shown);
    void emptyingEnded(const std::string& refusal = "");
};

// The test record's name the emptying leaves at the first number, and the
// refusal of a memory the daily report has to empty first.
inline constexpr const char* kTestName = "ТЕСТ АРТИКАЛ 1";
inline constexpr const char* kMustReport = "Morate uraditi dnevni izvestaj da bi ispraznili kasu!";
inline constexpr const char* kMustReportFirst = "Morate prvo uraditi dnevni izvestaj da bi ispraznili kasu!";

}  // namespace kestora
