// The article memory's family objects: the configured model's is chosen at
// the moment of use, and all of them keep one state, so a model changed in
// the configuration window finds an operation's flags as they were.
#include <gtest/gtest.h>

#include "fakes.h"

namespace kestora::test {

TEST(ArticleFamilies, TheConfiguredModelsObjectOverOneState) {
    Bench b;
    b.writeWorkingConfig("", 1);
    b.activate();
    ArticleFamilies& m = b.app().articleMemory;
    const struct {
        int model;
        ArticleMemory* object;
    } cases[] = {{1, &m.a}, {5, &m.b}, {2, &m.c2}, {3, &m.c3}, {4, &m.printer}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        b.app().Form1.Model = c.model;
        EXPECT_EQ(&m.current(), c.object);
        EXPECT_EQ(&m.current().state(), &m.state);
    }
    b.app().Form1.Model = 5;
    EXPECT_EQ(&m.ab(), &m.b);
    b.app().Form1.Model = 1;
    EXPECT_EQ(&m.ab(), &m.a);
}

TEST(ArticleFamilies, AModelChangedDuringAReadFindsTheReadUnderWay) {
    Bench b;
    b.writeWorkingConfig("", 1);
    b.activate();
    b.app().setArtikli.append({"x", 5, "x", "HLEB", 45.0, 2});
    b.click([](App& a) { a.frmArt.BtnKasaReadClick(); });
    ArticleFamilies& m = b.app().articleMemory;
    ASSERT_TRUE(m.a.state().ArtReadMode);
    b.app().Form1.Model = 3;  // as the configuration window's saving sets it
    EXPECT_TRUE(m.current().state().ArtReadMode);
    EXPECT_TRUE(b.app().setArtikli.isEmpty()) << "the read emptied the table";
    // Given up now, the read puts the table back whichever family answers.
    const std::string kept = m.current().givenUp();
    EXPECT_FALSE(kept.empty());
    EXPECT_EQ(b.app().setArtikli.count(), 1u);
}

}  // namespace kestora::test
