#pragma once
// Model 3: each article operation opens with the article login; the read
// answer is 0x16, and every write (and the login) is answered by 0x20,
// accepted or refused. The emptying probes as models 1 and 5 do.
#include "conversation/register_articles.h"

namespace kestora {

class ArticlesC3 : public RegisterArticles {
public:
    using RegisterArticles::RegisterArticles;

    // The read answer (also the emptying probe's read back).
    void readAnswer();
    // The answer 0x20 outside a receipt while an article operation runs
    // (false when none runs); accepted: the device took the frame (an
    // answer to a resent one counts as taken).
    bool commandAnswer(bool accepted);

protected:
    void startRead() override;
    void startWrite(bool all) override;
    void startEmpty() override;
    int firstNumber() const override { return 1; }
    void probeConfirmed() override;

private:
    void writeAll();
    void emptyAnswer();
    void refused();
};

}  // namespace kestora
