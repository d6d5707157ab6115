#pragma once
// Model 2: every article operation runs in the device's article mode,
// opened (0x00, or 0xFD when the daily report is due), continued (0x20) and
// closed (0x10) by short text frames; the read answer is 0x80, a write's 0x85.
#include "conversation/register_articles.h"

namespace kestora {

class ArticlesC2 : public RegisterArticles {
public:
    using RegisterArticles::RegisterArticles;

    // The short answers of article mode (0xFD, 0x00, 0x20, 0x10) and of
    // its loops (0x85, 0x80); false when the answer is none of them.
    bool shortAnswer(const AnswerView& a);

protected:
    void startRead() override;
    void startWrite(bool all) override;
    void startEmpty() override;
    int firstNumber() const override { return 1; }
    // Article mode off first; its answer gives the buttons back.
    void endWriteLoop() override;

private:
    void readAnswer();
    void writeAnswer();
    void emptyAnswer();
};

}  // namespace kestora
