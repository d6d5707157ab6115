/*
 * Holds one article-memory object per family over one shared ArticleState and picks one by the
 * configured family on every call. A and B are the same class, built with different ReportDue
 * values.
 */
#include "conversation/article_families.h"

namespace kestora {

ArticleFamilies::ArticleFamilies(const ArticleMemory::Deps& d)
    : a(state, d, ArticlesAB::ReportDue::Notice),
      b(state, d, ArticlesAB::ReportDue::Message),
      c2(state, d),
      c3(state, d),
      printer(state, d),
      settings_(d.settings) {}

ArticleMemory& ArticleFamilies::current() {
    switch (settings_.device().family) {
        case Family::A: return a;
        case Family::B: return b;
        case Family::C2: return c2;
        case Family::C3: return c3;
        case Family::P: return printer;
    }
    // Reached only with a family value outside the listed ones; the printer object answers then.
    return printer;
}

// Any family other than B gets the A object.
ArticlesAB& ArticleFamilies::ab() { return settings_.device().family == Family::B ? b : a; }

}  // namespace kestora
