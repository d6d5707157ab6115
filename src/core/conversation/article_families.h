#pragma once
// The article memory of every family over one shared state: the configured
// model's object is chosen at the moment of use, so a model changed in the
// configuration window is followed at once. The articles window's buttons
// reach the chosen object through this one.
#include "conversation/article_memory.h"
#include "conversation/articles_ab.h"
#include "conversation/articles_c2.h"
#include "conversation/articles_c3.h"
#include "conversation/articles_printer.h"

namespace kestora {

class ArticleFamilies : public ArticleOperations {
public:
    explicit ArticleFamilies(const ArticleMemory::Deps& d);

    ArticleState state;
    ArticlesAB a, b;
    ArticlesC2 c2;
    ArticlesC3 c3;
    ArticlesPrinter printer;

    // The configured model's object; ab() on model 1 or 5.
    ArticleMemory& current();
    ArticlesAB& ab();

    void activated() override { current().activated(); }
    void read() override { current().read(); }
    void write(bool all) override { current().write(all); }
    void empty() override { current().empty(); }
    void clock() override { current().clock(); }

private:
    const Settings& settings_;
};

}  // namespace kestora
