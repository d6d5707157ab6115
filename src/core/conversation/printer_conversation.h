#pragma once
// The fiscal printer (model 4): its receipt goes header first and each
// article line is resolved as the previous answer arrives; the printer
// keeps its own article memory during the sale. Built so far: the
// submission and the per-line resolution. RECEIVED, the answer handling,
// is the dispatcher's target for the printer and is where its answers are
// to be handled; until then they stay in the buffer.
#include "articles/article_file.h"
#include "base/main_window.h"
#include "base/operator.h"
#include "base/settings.h"
#include "commands/commands.h"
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
    };
    explicit PrinterConversation(const Deps& d) : d_(d) {}

    int OperatorLoggedIn = 0;
    // The article number the printer gives the next article it creates.
    int NextFreeArticle = 0;
    int CloseSent = 0;
    // An article is being rewritten under its old number before the sale.
    int RenumberStep2 = 0;

    void reset() { OperatorLoggedIn = 0; }

    // A receipt passed its checks: the header goes out at once.
    void submit();
    // Resolves line index against the local table and sends its frame.
    void Provera(int index);
    // The printer's answer handling, after every delivery of bytes.
    void RECEIVED() {}

private:
    Deps d_;
};

}  // namespace kestora
