#pragma once
// The device's article memory from the articles window (and "IK.sys"):
// read, write the table, write all, empty, the printer's clock, and model
// 2's article mode. The window's buttons start an operation on the
// configured model's object (article_families.h); the dispatcher hands each
// answer to that family's object while its mode flag is set.
//
// ArticleMemory holds what every family does the same way: the starts'
// bookkeeping, the write loops' walk over the table, the read's kept copy
// of the table, the buttons coming back. Each family's answers and loops are
// its own class: ArticlesAB (models 1 and 5), ArticlesC2, ArticlesC3 (with
// the cash registers' shared steps in RegisterArticles) and ArticlesPrinter.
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
#include "link/answer.h"
#include "link/sender.h"

namespace kestora {

// What the article memory remembers between answers. One for the bridge,
// shared by every family's object: the dispatcher and the other
// conversations read its flags, and a model changed in the configuration
// window finds them as they were.
struct ArticleState {
    bool ArtDeviceReady = false, ArtWriteMode = false, ArtWriteAllMode = false, ArtEmptyMode = false,
         ArtReadMode = false, ArtEmptyProbe = false;
    // Write-all has passed the table's end and writes empty articles.
    bool FillEmpty = false;
    // The article number being read or last written.
    int Step = 0;
    // The random name the emptying's probe writes and reads back.
    std::string EmptyProbeName;

    // A write loop or the emptying holds the device's article writes, so a
    // write answer is not the receipt's article check.
    bool writing() const { return ArtEmptyMode || ArtWriteAllMode || ArtWriteMode; }

    // The table before a read emptied it, put back if the read is given up.
    std::optional<std::vector<Article>> beforeRead;
    // The records a write loop passed over, named when it ends.
    std::vector<std::string> skipped;
    int lastWritten = 0;  // the number of the last record written
    int sentNumber = 0;   // the article number of the last write
    // Model 2: the end of article mode also ends "IK.sys" (with this refusal).
    std::optional<std::string> modeEndRefusal;
    // Model 3: the emptying's last write is answered after it has ended.
    bool lateAnswer = false;
};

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
    };
    // The state is shared with the other families' objects.
    ArticleMemory(ArticleState& state, const Deps& d) : d_(d), s_(state) {}
    ArticleMemory(const ArticleMemory&) = delete;
    ArticleMemory& operator=(const ArticleMemory&) = delete;
    ~ArticleMemory() override = default;

    ArticleState& state() { return s_; }
    const ArticleState& state() const { return s_; }

    // One verb for each kind of ending. Activation: everything back to its
    // start.
    void reset() {
        endOperation();
        s_.ArtDeviceReady = false;
        s_.FillEmpty = false;
        s_.Step = 0;
    }
    // The operation is over (the window opens anew, the device refused):
    // no mode flag is left set.
    void endOperation() {
        s_.ArtWriteMode = s_.ArtWriteAllMode = s_.ArtEmptyMode = s_.ArtReadMode = s_.ArtEmptyProbe = false;
    }
    // Another conversation took over the printer: the write loops stop.
    void letGo() { s_.ArtWriteMode = s_.ArtWriteAllMode = s_.ArtEmptyMode = false; }
    // A service frame was given up: the window's buttons come back, and a
    // read loses nothing: the table is put back as it was. The line to add
    // to the operator's message comes back ("" when there is none).
    std::string givenUp();

    // The window's buttons: the bookkeeping here, the first frame from the
    // family (startRead, startWrite, startEmpty).
    void activated() override;
    void read() override;
    void write(bool all) override;
    void empty() override;
    void clock() override;

protected:
    virtual void startRead() = 0;
    virtual void startWrite(bool all) = 0;
    virtual void startEmpty() = 0;
    // What the window's counter counts up to while the memory is emptied.
    virtual int emptyingShown() const { return d_.settings.device().capacity; }

    // A read ends: the kept copy of the table is dropped.
    void readDone();
    // A read that did not end: the table as it was before; false when no
    // read was under way.
    bool putBackBeforeRead();
    // The buttons back, the counter emptied.
    void finish(bool clearCount = true);

    // Writes the current record when its number is within limit; false
    // (nothing sent) otherwise or on an empty table; the buttons stay off
    // then, unless only unwritable records were found.
    bool writeFirst(int limit);
    void writeCurrent();
    void writeEmpty(int n) {
        s_.sentNumber = n;
        d_.commands.UpisArtikla(n, "", "", 0, 0);
    }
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
    // named, the buttons back.
    virtual void endWriteLoop();
    void writeLoopEnded() {
        s_.ArtWriteMode = s_.ArtWriteAllMode = false;
        s_.FillEmpty = false;
    }
    // The records passed over, named to the operator.
    void nameSkipped();
    // A record's field as a number, as its text reads; empty is 0.
    static int number(const std::optional<int>& v) { return v.value_or(0); }
    std::string testName(std::size_t length);

    Deps d_;
    ArticleState& s_;
};

}  // namespace kestora
