#pragma once
// Models 1 and 5: the article memory over the read answer 0x73 and the
// write answer 0x74. Articles are numbered from 0; the emptying writes a
// random name first and reads it back to learn whether the device lets its
// memory go before the daily report.
#include "conversation/register_articles.h"

namespace kestora {

class ArticlesAB : public RegisterArticles {
public:
    // How the device's "daily report first" is shown to the operator: as
    // a message with its own button (model 5) or as a notice.
    enum class ReportDue { Notice, Message };
    ArticlesAB(ArticleState& state, const Deps& d, ReportDue reportDue)
        : RegisterArticles(state, d), reportDue_(reportDue) {}

    // The read answer (also the emptying probe's read back), and the write
    // answer while a loop writes.
    void readAnswer();
    void writeAnswer();

protected:
    void startRead() override;
    void startWrite(bool all) override;
    void startEmpty() override;
    int firstNumber() const override { return 0; }
    void mustReport() override;

private:
    ReportDue reportDue_;
};

}  // namespace kestora
