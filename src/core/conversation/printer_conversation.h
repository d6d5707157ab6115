#pragma once
// The fiscal printer (model 4): its receipt goes header first (the
// operator login), each article line is resolved as the previous answer
// arrives, and the printer keeps its own article memory during the sale,
// reporting what it did; the receipt is archived under its number when the
// status answer after the closing reports the printer idle. Here are the
// status answers, the receipt answers and their errors; the dispatcher
// decides, by the printer's order of checks, which of them an answer is.
#include "articles/article_file.h"
#include "base/backoff.h"
#include "base/core_timer.h"
#include "base/main_window.h"
#include "base/operator.h"
#include "base/settings.h"
#include "commands/commands.h"
#include "conversation/command_files.h"
#include "conversation/endings.h"
#include "conversation/printer_requests.h"
#include "conversation/printer_answer.h"
#include "intake/file_moves.h"
#include "intake/receipt_in_work.h"
#include "link/sender.h"

namespace kestora {

class PrinterConversation {
public:
    struct Deps {
        Sender& sender;
        Commands& commands;
        const Settings& settings;
        Operator& op;
        ArticleFile& articles;
        ReceiptInWork& receipt;
        MainWindow& main;
        FileMoves& moves;
        CommandFiles& commandFiles;
        PrinterRequests& printerRequests;
        std::function<void(int)> pause;
    };
    explicit PrinterConversation(const Deps& d) : d_(d) {}

    bool OperatorLoggedIn = false;
    // The article number the printer gives the next article it creates.
    int NextFreeArticle = 0;
    // An article is being rewritten under its old number before the sale.
    bool RenumberStep2 = false;
    // The printer closed (or voided) the receipt in work: its file waits
    // for the status answer that brings the receipt number.
    bool AwaitingArchive = false;

    void reset() {
        OperatorLoggedIn = AwaitingArchive = voidedForNobody_ = false;
        refusalOver();
    }
    // The bridge stops before the status answer came: a receipt the
    // printer closed is archived now (without its number), so that it is
    // never taken again as a new receipt.
    void settlePrinted() {
        if (AwaitingArchive) archivePrinted(0, false);
    }

    // A receipt passed its checks: the login goes out at once.
    void submit();
    // Resolves line index against the local table and sends its frame.
    void Provera(int index);

    // Status answers (the printer's state decides).
    void openReceiptFound();               // state 2: the recovery dialog
    void closeOpenReceipt();               // states 3, 4
    void askStatusAgain(int afterMs);      // waiting states (5 s), 70 (at once)
    void completion(const PrinterAnswer& a);
    // Returns the operator's choice.
    int statusError(const PrinterAnswer& a);
    // Command answers carried out.
    void rewriteConfirmed();
    void receiptAnswer(const PrinterAnswer& a);
    // Command answers refused.
    void errorWhilePaying();               // states 3, 4
    void errorWithOpenReceipt(const PrinterAnswer& a);
    void receiptError(const PrinterAnswer& a);

private:
    void bookkeeping(const PrinterAnswer& a);
    // A receipt the printer closed, archived once under name (number when
    // known) and forgotten.
    void archivePrinted(long long number, bool withNumber);
    void noteSaleFailed() { d_.receipt.ErrorText += kSaleFailed; }
    void resendReceiptFrame();
    // A sale refused with nobody to decide: sent again after a growing
    // pause; a refusal that outlasts the pauses voids the receipt.
    void refusedWithNobody(const std::string& text, bool receiptOpen);
    static constexpr int kRefusalTries = 6;
    Backoff refusalWait_{1000, 10000};
    int refusalTries_ = 0;
    void refusalOver() {
        refusalWait_.reset();
        refusalTries_ = 0;
    }
    bool voidedForNobody_ = false;
    Deps d_;
};

}  // namespace kestora
