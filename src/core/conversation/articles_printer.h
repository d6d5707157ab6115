#pragma once
// The printer's article memory, the whole conversation: the short answers
// (clock, information, refusal, article record), the read loop, write-table,
// write-all with its deleting phase, and the emptying in one command (the
// window's and "IK.sys"). The operator logs in when the window opens.
#include "conversation/article_memory.h"
#include "conversation/printer_answer.h"

namespace kestora {

class ArticlesPrinter : public ArticleMemory {
public:
    using ArticleMemory::ArticleMemory;

    void activated() override;

    void shortAnswer(const AnswerView& a);  // 0x60, 0x20, 0xF5, 0x84
    void emptied();                          // the memory emptied
    void written(const PrinterAnswer& a);    // one article written (or deleted)
    // The printer refused an article operation (or the rewrite of an
    // article during a receipt): the operation ends with the error.
    void error(const AnswerView& a);

protected:
    void startRead() override;
    void startWrite(bool all) override;
    void startEmpty() override;
    // The memory is emptied in one command: nothing to count.
    int emptyingShown() const override { return 0; }
};

}  // namespace kestora
