#pragma once
// A receipt on a cash register (models 1, 2, 3, 5), from the checked file
// to the archive: the articles resolved against the local table (written
// into the device where needed), the lines sent one per answer, refusals
// and silences put to the operator. Its silences also serve the printer's
// receipt, which resends its stored copy like models 2 and 3.
#include <functional>
#include <string>

#include "articles/article_file.h"
#include "base/backoff.h"
#include "base/main_window.h"
#include "base/operator.h"
#include "base/settings.h"
#include "commands/commands.h"
#include "intake/file_moves.h"
#include "intake/receipt_in_work.h"
#include "link/answer.h"
#include "link/sender.h"

namespace kestora {

class ReceiptConversation {
public:
    struct Deps {
        Sender& sender;
        Commands& commands;
        const Settings& settings;
        Operator& op;
        FileMoves& moves;
        ArticleFile& articles;
        ReceiptInWork& receipt;
        MainWindow& main;
        std::function<void(int)> pause;
    };
    explicit ReceiptConversation(const Deps& d) : d_(d) {}

    // The article line being checked, and what its write asked the device.
    int CheckLine = 0;
    bool NewArticlePending = false, RenumberPending = false, PricePending = false, RenumberStep2 = false;
    std::string SavedKsifra, SavedBarkod;
    // Models 2 and 3: the closing command is out.
    bool CloseSent = false;
    // Model 3: the header went out before the article check.
    bool HeaderFirst = false;
    // Models 1 and 5: the closing payment was accepted and the end-of-receipt
    // answer is awaited under the watchdog.
    bool AwaitingClose = false;

    void reset() {
        HeaderFirst = false;
        paperWait_.reset();
    }

    // A receipt passed its checks.
    void submit();
    void Provera(int index);
    void Send();
    void SendLine();

    // The answers the dispatcher hands over.
    void lineAnswerAB(const AnswerView& a);   // 0x1F, models 1 and 5
    void closeAnswerAB(const AnswerView& a);  // 0x1C, models 1 and 5
    void lineAnswerC(const AnswerView& a);    // 0x20, models 2 and 3
    void articleCheckAnswer(const AnswerView& a);
    // An article write of the check is outstanding (model 3 tells its
    // answers apart by this).
    bool checkingArticles() const { return NewArticlePending || RenumberPending || PricePending || RenumberStep2; }

    // The watchdog's receipt branches apply: a receipt frame is awaited.
    bool watched() const;
    void silence();

private:
    // What the check made of one article line.
    enum class Resolution { Known, Writing, Refused };
    bool tableUsable();
    Resolution match();
    Resolution resolve(const std::optional<int>& lastSifra);
    void afterArticleWrite();
    void resendCheckedArticle();
    // The endings.
    void archiveReceipt();
    void archiveNoted(bool withNumber);
    void refusedReceipt(int choice);
    // The watchdog's branches.
    void storedReceiptSilence();
    void rebuiltReceiptSilence();
    void closeSilence();
    void rebuildLine();
    void paperOut();
    // The pause before a line refused for paper goes again, nobody answering.
    Backoff paperWait_{1000, 10000};
    // The frame of a header, sale, payment or end line (the end as its
    // closing payment); false for any other line, when nothing is sent.
    bool sendLineFrame(const racun& line);
    Deps d_;
};

}  // namespace kestora
