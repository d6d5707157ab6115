#pragma once
// The device's article memory from the articles window (and "IK.sys"):
// read, write the table, write all, empty, the printer's clock, and model
// 2's article mode. The window's buttons start an operation here; the
// dispatcher hands each answer back while its mode flag is set. The starts
// and the printer's answers are in article_memory.cpp, the cash registers'
// answers in register_articles.cpp.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "articles/art_form.h"
#include "articles/article_file.h"
#include "base/operator.h"
#include "base/settings.h"
#include "commands/commands.h"
#include "conversation/command_files.h"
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
        CommandFiles& commandFiles;   // "IK.sys" ends with the emptying
        Control& Labela;              // the main window's progress label
        const int& ReceiptActive;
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
    // A service frame was given up: the window's buttons come back, and a
    // read loses nothing: the table is put back as it was. The line to add
    // to the operator's message comes back ("" when there is none).
    std::string givenUp();

    // The window's buttons.
    void activated() override;
    void read() override;
    void write(bool all) override;
    void empty() override;
    void clock() override;

    // The cash registers' answers. Models 1 and 5: the read answer 0x73
    // and the write answer 0x74 while a loop writes.
    void readAnswerAB();
    void writeAnswerAB();
    // Model 2's short answers of article mode (0xFD, 0x00, 0x20, 0x10) and
    // its loops (0x85, 0x80); false when the answer is none of them.
    bool shortAnswerC2(const AnswerView& a);
    // Model 3: the read answer 0x16; the answer 0x20 outside a receipt
    // while an article operation runs (false when none runs); accepted:
    // the device took the frame (an answer to a resent one counts as taken).
    void readAnswerC3();
    bool commandAnswerC3(bool accepted);

    // The printer's answers.
    void printerShortAnswer(const AnswerView& a);  // 0x60, 0x20, 0xF5, 0x84
    void printerEmptied();                          // the memory emptied
    void printerWritten(const PrinterAnswer& a);    // one article written (or deleted)
    // The printer refused an article operation (or the rewrite of an
    // article during a receipt): the operation ends with the error.
    void printerError(const AnswerView& a);

private:
    // Cash registers: the model's article numbers.
    int firstNumber() const;
    int lastNumber() const;
    // A read answer's record into the table (nothing for an empty slot).
    void readRecord(int number, const std::string& name, double price, int tax, const std::string& code);
    // A read ends: the kept copy of the table is dropped.
    void readDone();
    // A read that did not end: the table as it was before; false when no
    // read was under way.
    bool putBackBeforeRead();
    // Emptying: the probe's answer read back; the table kept in step with
    // the number just emptied; the emptying's progress; its end.
    void probeRead(const std::string& name);
    void emptiedInStep(int n);
    void showEmptying(int shown);
    void emptyingEnded(const std::string& refusal = "");
    void probeRefused();
    void readAnswerC2();
    void writeAnswerC2();
    void emptyAnswerC2();
    void writeAllC3();
    void emptyAnswerC3();
    void refusedC3();
    void writeEmpty(int n) {
        sentNumber_ = n;
        d_.commands.UpisArtikla(n, "", "", 0, 0);
    }
    // The records passed over, named to the operator.
    void nameSkipped();
    // A record's field as a number, as its text reads; empty is 0.
    static int number(const std::optional<int>& v) { return v.value_or(0); }
    // Model 2: the end of article mode also ends "IK.sys" (with this refusal).
    std::optional<std::string> modeEndRefusal_;
    // Model 3: the emptying's last write is answered after it has ended.
    bool lateAnswer_ = false;
    int sentNumber_ = 0;  // the article number of the last write
    // The answer's name bytes from..to (inclusive) up to the first 0x00.
    std::string nameUpToZero(int from, int to) const;
    const std::uint8_t* rx() const { return d_.sender.answer(); }
    // The table before a read emptied it, put back if the read is given up.
    std::optional<std::vector<Article>> beforeRead_;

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
    // A write loop is over: its flags cleared, the records passed over
    // named, the buttons back (model 2: article mode off first).
    void endWriteLoop();
    // Models 1, 2 and 5, one write answered: write-table's next record, or
    // write-all's next record and then the next number written empty.
    void writeTableNext();
    void writeAllNext();
    // The next record, over the number the model reserves; false past the
    // table's end.
    bool nextRecord();
    std::vector<std::string> skipped_;
    int lastWritten_ = 0;  // the number of the last record written
    std::string testName(std::size_t length);
    Deps d_;
};

}  // namespace kestora
