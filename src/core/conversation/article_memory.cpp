#include "conversation/article_memory.h"

#include "conversation/reports_conversation.h"

namespace kestora {

void ArticleMemory::printerError(const AnswerView& a) {
    window_.enableActionButtons();
    window_.LblCount.caption.clear();
    stopWriting();
    op_.notice("Greska!", commandErrorText(a), ButtonSet::OkOnly);
    sender_.clearBuffer();
}

}  // namespace kestora
