#pragma once
// The device's article memory from the articles window (and "IK.sys"):
// read, write the table, write all, empty, the printer's clock, and model
// 2's article mode. The window's buttons start an operation here; the
// dispatcher hands each answer back while its mode flag is set. Built: the
// starts on every model and the printer's whole conversation; the cash
// registers' answers are to come.
#include <cstdint>
#include <string>
#include <vector>

#include "articles/art_form.h"
#include "articles/article_file.h"
#include "base/operator.h"
#include "base/settings.h"
#include "commands/commands.h"
#include "conversation/printer_answer.h"
#include "link/answer.h"
#include "link/sender.h"

namespace kestora {

class ArticleMemory : public ArticleOperations {
public:
    struct Deps {
        ArtForm& window;
        Operator& op;
        Sender& sender;
        Commands& commands;
        const Settings& settings;
        ArticleFile& articles;
        Random& random;
        const int& OperatorLoggedIn;  // the printer's login
    };
    explicit ArticleMemory(const Deps& d) : d_(d) {}

    std::uint8_t ArtDeviceReady = 0, ArtWriteMode = 0, ArtWriteAllMode = 0, ArtEmptyMode = 0, ArtReadMode = 0,
                 ArtEmptyProbe = 0;
    // Write-all has passed the table's end and writes empty articles.
    int FillEmpty = 0;
    // The article number being read or last written.
    int Step = 0;
    // The random name the emptying's probe writes and reads back.
    std::string EmptyProbeName;

    void resetModes() { ArtWriteMode = ArtWriteAllMode = ArtEmptyMode = ArtReadMode = ArtEmptyProbe = 0; }
    void reset() {
        resetModes();
        ArtDeviceReady = 0;
        FillEmpty = 0;
        Step = 0;
    }
    // A write loop or the emptying holds the device's article writes, so a
    // write answer is not the receipt's article check.
    bool writing() const { return ArtEmptyMode || ArtWriteAllMode || ArtWriteMode; }
    // Another conversation took over the printer: the write loops stop.
    void stopWriting() { ArtWriteMode = ArtWriteAllMode = ArtEmptyMode = 0; }
    // A service frame was given up: the window's buttons come back.
    void givenUp() { d_.window.enableActionButtons(); }

    // The window's buttons.
    void activated() override;
    void read() override;
    void write(bool all) override;
    void empty() override;
    void clock() override;

    // The printer's answers.
    void printerShortAnswer(const AnswerView& a);  // 0x60, 0x20, 0xF5, 0x84
    void printerEmptied();                          // the memory emptied
    void printerWritten(const PrinterAnswer& a);    // one article written (or deleted)
    // The printer refused an article operation (or the rewrite of an
    // article during a receipt): the operation ends with the error.
    void printerError(const AnswerView& a);

private:
    // The buttons back, the counter emptied.
    void finish(bool clearCount = true);
    // Writes the current record when its number is within limit; false
    // (nothing sent) otherwise or on an empty table; the buttons stay off
    // then, unless only unwritable records were found.
    bool writeFirst(int limit);
    void writeCurrent();
    // A record without its number, price or tax group is never written
    // (its frame would carry garbage): it is passed over and named to the
    // operator when the loop ends.
    static bool writable(const Article& a) { return a.SIFRA && a.CENA && a.PORESKA_GRUPA; }
    // From the current record on, the first writable one; false when the
    // table ends first.
    bool skipUnwritable();
    // Moves to the next writable record; false when there is none.
    bool advance();
    void endWriting();
    std::vector<std::string> skipped_;
    int lastWritten_ = 0;  // the number of the last record written
    std::string testName(std::size_t length);
    // The answer is taken: watchdog off, no service frame awaited.
    void taken();
    Deps d_;
};

}  // namespace kestora
