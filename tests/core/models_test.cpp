#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/models.h"
#include "fakes.h"

namespace kestora::test {

// The configuration window stores its list position + 1 as the model number,
// so its list must name the table's rows in order.
TEST(Models, ConfigurationWindowListsTheTableInModelOrder) {
    Bench b;
    std::vector<std::string> names;
    for (const ModelInfo& m : kModels) names.emplace_back(m.name);
    EXPECT_EQ(b.app().FrmKonf.CBModel.items, names);
}

TEST(Models, UnknownNumbersHaveNoOptionalCapability) {
    for (const int model : {-1, 0, static_cast<int>(kModels.size()) + 1, 99}) {
        SCOPED_TRACE(model);
        EXPECT_FALSE(validModel(model));
        const ModelInfo& m = modelInfo(model);
        EXPECT_EQ(m.model, 0);
        EXPECT_FALSE(m.printer || m.tcpAllowed || m.roundingAllowed || m.reports || m.startsWithStatus ||
                     m.drawerCommand || m.printerCommands || m.writesUnknownArticles || m.asksLeavePrinterMode);
        EXPECT_EQ(m.capacity, 0);
        EXPECT_EQ(m.skippedArticle, 0);
    }
    for (const ModelInfo& row : kModels) EXPECT_EQ(&modelInfo(row.model), &row);
}

}  // namespace kestora::test
