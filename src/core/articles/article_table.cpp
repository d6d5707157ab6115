#include "articles/article_table.h"

#include <algorithm>
#include <climits>
#include <compare>
#include <map>
#include <memory_resource>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <tuple>
#include <utility>
#include <vector>

#include "articles/article_store.h"
#include "base/ports.h"
#include "base/text.h"

namespace kestora {

namespace fs = std::filesystem;

namespace {

// Position in SIFRA order. seq keeps records with equal SIFRA in the order
// they took their SIFRA.
struct Key {
    std::int64_t sifra;  // INT64_MIN for an empty SIFRA: before every number
    std::uint64_t seq;
    auto operator<=>(const Key&) const = default;
};

std::int64_t sifraKey(const std::optional<int>& s) { return s ? *s : INT64_MIN; }

struct Record {
    Article a;
    std::optional<std::int64_t> rowid;  // its row in the file; none until saved there
};

using Records = std::map<Key, Record>;
using Node = Records::value_type;

bool sameArticle(const Article& x, const Article& y) {
    return x.KSIFRA == y.KSIFRA && x.SIFRA == y.SIFRA && x.BARKOD == y.BARKOD && x.NAZIV == y.NAZIV &&
           x.CENA == y.CENA && x.PORESKA_GRUPA == y.PORESKA_GRUPA;
}

}  // namespace

struct ArticleTable::Impl {
    Records records;
    Records::iterator cur = records.end();  // end(): nothing current
    bool eof = false;
    bool inEdit = false;
    Article buffer;
    std::uint64_t nextSeq = 0;
    std::uint64_t version = 0, generation = 0;
    // Trimmed KSIFRA and BARKOD (empty ones too, for model 2's rule) -> the
    // records holding it. Most codes belong to one record, which then costs
    // one hash node and nothing more, and the nodes come from a pool: with a
    // set per code and a heap allocation per node, building the index took
    // most of the load of a full table.
    struct Holders {
        Key first;             // the first in SIFRA order
        std::set<Key> others;  // the rest, in SIFRA order
    };
    std::pmr::unsynchronized_pool_resource pool;
    std::pmr::unordered_map<std::string, Holders> byCode{&pool};

    // What save() has to write since the last load or save.
    std::unordered_set<const Node*> changed;  // new, edited or moved
    std::vector<std::int64_t> deleted;         // rowids
    bool wipe = false;                         // empty() was called
    ArticleStore store;                        // the file, and which one our rowids refer to

    Key newKey(const std::optional<int>& sifra) { return {sifraKey(sifra), nextSeq++}; }

    void index(const Node& n) {
        std::string ksifra = trim(n.second.a.KSIFRA), barkod = trim(n.second.a.BARKOD);
        if (barkod != ksifra) indexCode(std::move(barkod), n.first);
        indexCode(std::move(ksifra), n.first);
    }
    void unindex(const Node& n) {
        const std::string ksifra = trim(n.second.a.KSIFRA), barkod = trim(n.second.a.BARKOD);
        if (barkod != ksifra) unindexCode(barkod, n.first);
        unindexCode(ksifra, n.first);
    }
    void indexCode(std::string code, Key k) {
        const auto [it, fresh] = byCode.try_emplace(std::move(code), Holders{k, {}});
        if (fresh) return;
        Holders& h = it->second;
        if (k < h.first) std::swap(k, h.first);
        h.others.emplace_hint(h.others.end(), k);  // loading comes in order
    }
    void unindexCode(const std::string& code, const Key& k) {
        const auto it = byCode.find(code);
        if (it == byCode.end()) return;
        Holders& h = it->second;
        if (h.first != k) {
            h.others.erase(k);
        } else if (h.others.empty()) {
            byCode.erase(it);
        } else {
            h.first = *h.others.begin();
            h.others.erase(h.others.begin());
        }
    }

    void requireCurrent(const char* what) const {
        if (cur == records.end()) throw PlatformError(std::string("Nema tekuceg artikla (") + what + ")");
    }
    void makeCurrent(Records::iterator it) {
        cur = it;
        eof = false;
    }
    void nothingCurrent() {
        cur = records.end();
        eof = false;
    }
    bool makeCurrent(const Key& k) {
        makeCurrent(records.find(k));
        return true;
    }

    void beginEdit() {
        if (inEdit) return;
        requireCurrent("edit");
        buffer = cur->second.a;
        inEdit = true;
    }
    void post() {
        if (!inEdit) return;
        inEdit = false;
        Record& r = cur->second;
        if (sameArticle(r.a, buffer)) return;
        unindex(*cur);
        if (buffer.SIFRA != r.a.SIFRA) {
            // Behind the records that already hold the new SIFRA, as an
            // append would put it. In the file it becomes a new row, so a
            // reload (SIFRA, then rowid) restores the same order.
            auto node = records.extract(cur);
            node.key() = newKey(buffer.SIFRA);
            if (node.mapped().rowid) deleted.push_back(*node.mapped().rowid);
            node.mapped().rowid.reset();
            node.mapped().a = std::move(buffer);
            cur = records.insert(std::move(node)).position;
            if (std::next(cur) != records.end()) eof = false;
        } else {
            r.a = std::move(buffer);
        }
        index(*cur);
        changed.insert(&*cur);
        ++version;
    }
    void cancel() { inEdit = false; }

    void clear() {
        records.clear();
        byCode.clear();
        changed.clear();
        deleted.clear();
        cur = records.end();
        eof = false;
        inEdit = false;
        ++version;
        ++generation;
    }
};

ArticleTable::ArticleTable() : d_(new Impl) {}
ArticleTable::~ArticleTable() { delete d_; }

void ArticleTable::load(const fs::path& file) {
    d_->cancel();
    std::vector<StoredArticle> rows = d_->store.load(file);
    // Equal SIFRA in rowid order: the order in which they were written. The
    // small keys are sorted, not the rows.
    std::vector<std::tuple<std::int64_t, std::int64_t, std::size_t>> order;
    order.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) order.emplace_back(sifraKey(rows[i].article.SIFRA), rows[i].rowid, i);
    std::sort(order.begin(), order.end());

    d_->clear();
    d_->nextSeq = 0;
    d_->byCode.reserve(2 * rows.size());
    for (const auto& o : order) {
        StoredArticle& r = rows[std::get<2>(o)];
        const auto it = d_->records.emplace_hint(d_->records.end(), d_->newKey(r.article.SIFRA),
                                                 Record{std::move(r.article), r.rowid});
        d_->index(*it);
    }
    d_->cur = d_->records.begin();
    d_->wipe = false;
}

void ArticleTable::save(const fs::path& file) {
    d_->post();
    // Rowids mean nothing in another file, or in one that went away: write it all.
    const bool full = !d_->store.holdsRowsOf(file);
    if (!full && d_->changed.empty() && d_->deleted.empty() && !d_->wipe) return;

    std::vector<const Node*> inserts;
    ArticleChanges changes{.replaceAll = full || d_->wipe, .deleted = d_->deleted};
    if (full) {
        inserts.reserve(d_->records.size());
        for (const Node& n : d_->records) inserts.push_back(&n);
    } else {
        for (const Node* n : d_->changed) {
            if (n->second.rowid) changes.updated.push_back({*n->second.rowid, &n->second.a});
            else inserts.push_back(n);
        }
        // Rowids grow in insertion order; equal SIFRA must come back in our order.
        std::sort(inserts.begin(), inserts.end(), [](const Node* x, const Node* y) { return x->first < y->first; });
    }
    changes.inserted.reserve(inserts.size());
    for (const Node* n : inserts) changes.inserted.push_back(&n->second.a);

    const std::vector<std::int64_t> rowids = d_->store.save(file, changes);

    for (std::size_t i = 0; i < inserts.size(); ++i) const_cast<Node*>(inserts[i])->second.rowid = rowids[i];
    d_->changed.clear();
    d_->deleted.clear();
    d_->wipe = false;
}

std::size_t ArticleTable::count() const { return d_->records.size(); }

void ArticleTable::empty() {
    d_->clear();
    d_->wipe = true;
}

void ArticleTable::first() {
    d_->post();
    d_->makeCurrent(d_->records.begin());
}

void ArticleTable::next() {
    d_->post();
    if (d_->cur == d_->records.end() || std::next(d_->cur) == d_->records.end()) {
        d_->eof = true;  // the last record (if any) stays current
        return;
    }
    ++d_->cur;
}

void ArticleTable::last() {
    d_->post();
    d_->makeCurrent(d_->records.empty() ? d_->records.end() : std::prev(d_->records.end()));
}

bool ArticleTable::Eof() const { return d_->eof || d_->records.empty(); }

bool ArticleTable::hasCurrent() const { return d_->cur != d_->records.end(); }

const Article& ArticleTable::current() const {
    d_->requireCurrent("current");
    return d_->cur->second.a;
}

void ArticleTable::append(const Article& a) {
    d_->post();
    const auto it = d_->records.emplace(d_->newKey(a.SIFRA), Record{a, std::nullopt}).first;
    d_->index(*it);
    d_->changed.insert(&*it);
    d_->makeCurrent(it);
    ++d_->version;
}

void ArticleTable::edit() { d_->beginEdit(); }

void ArticleTable::setField(const std::string& field, const std::string& text) {
    Article value = hasCurrent() && d_->inEdit ? d_->buffer : hasCurrent() ? current() : Article{};
    setArticleField(value, field, text);  // bad text throws before the edit starts
    d_->beginEdit();
    d_->buffer = std::move(value);
}

Article& ArticleTable::editing() {
    d_->beginEdit();
    return d_->buffer;
}

void ArticleTable::post() { d_->post(); }

void ArticleTable::cancel() { d_->cancel(); }

void ArticleTable::deleteCurrent() {
    d_->requireCurrent("delete");
    d_->cancel();
    const Node& n = *d_->cur;
    d_->unindex(n);
    d_->changed.erase(&n);
    if (n.second.rowid) d_->deleted.push_back(*n.second.rowid);
    ++d_->version;
    auto following = d_->records.erase(d_->cur);
    if (following == d_->records.end() && !d_->records.empty()) --following;  // the new last record
    d_->makeCurrent(following);
}

bool ArticleTable::findKey(int sifra) {
    d_->post();
    const auto it = d_->records.lower_bound(Key{sifra, 0});
    if (it == d_->records.end() || it->first.sifra != sifra) {
        d_->nothingCurrent();
        return false;
    }
    d_->makeCurrent(it);
    return true;
}

bool ArticleTable::findCandidate(const std::string& code) {
    d_->post();
    const std::string c = trim(code);
    const auto it = c.empty() ? d_->byCode.end() : d_->byCode.find(c);
    if (it == d_->byCode.end()) {
        d_->nothingCurrent();
        return false;
    }
    return d_->makeCurrent(it->second.first);
}

bool ArticleTable::findMatch(const std::string& code, const std::function<bool(const Article&)>& accept,
                             bool emptyMatchesEmpty) {
    d_->post();
    const std::string c = trim(code);
    const auto it = (c.empty() && !emptyMatchesEmpty) ? d_->byCode.end() : d_->byCode.find(c);
    if (it != d_->byCode.end()) {
        const auto take = [&](const Key& k) {
            const auto r = d_->records.find(k);
            if (!accept(r->second.a)) return false;
            d_->makeCurrent(r);
            return true;
        };
        if (take(it->second.first)) return true;
        for (const Key& k : it->second.others)
            if (take(k)) return true;
    }
    d_->nothingCurrent();
    return false;
}

std::vector<ArticleTable::Row> ArticleTable::rows() const {
    std::vector<Row> rows;
    rows.reserve(d_->records.size());
    for (const Node& n : d_->records) rows.push_back({&n});
    return rows;
}

const Article& ArticleTable::at(Row r) const { return static_cast<const Node*>(r.node)->second.a; }

ArticleTable::Row ArticleTable::currentRow() const {
    d_->requireCurrent("current");
    return {&*d_->cur};
}

void ArticleTable::makeCurrent(Row r) {
    d_->post();
    d_->makeCurrent(d_->records.find(static_cast<const Node*>(r.node)->first));
}

std::uint64_t ArticleTable::version() const { return d_->version; }
std::uint64_t ArticleTable::generation() const { return d_->generation; }

}  // namespace kestora
