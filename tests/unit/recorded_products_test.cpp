// The engine against products recorded from the engine it replaced: geometric, outer and inner
// products, contractions, scalar products, sums, differences, grade parts and reverses in five metrics,
// numeric and symbolic.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "support/recorded_products.h"

namespace {

using TestSupport::RecordedCase;

TEST(RecordedProducts, EveryCaseMatchesItsRecord) {
    std::vector<RecordedCase> now = TestSupport::ComputeRecordedCases();
    // MIVEX_RECORD_PRODUCTS=1 writes the table instead; done once, before the engine changed.
    if (std::getenv("MIVEX_RECORD_PRODUCTS")) {
        ASSERT_TRUE(TestSupport::WriteRecordedTable(TestSupport::RecordedTablePath(), now));
        GTEST_SKIP() << "recorded " << now.size() << " cases";
    }
    std::vector<RecordedCase> recorded = TestSupport::ReadRecordedTable(TestSupport::RecordedTablePath());
    ASSERT_EQ(recorded.size(), now.size()) << "the table does not hold the cases the test computes";
    std::map<std::string, int> perMetric;
    for (std::size_t i = 0; i < now.size(); ++i) {
        const RecordedCase& r = recorded[i];
        const RecordedCase& c = now[i];
        std::string where = c.metric + " " + c.operation + " (" + c.x + ") (" + c.y + ")";
        ASSERT_EQ(r.metric + r.operation + r.x + r.y, c.metric + c.operation + c.x + c.y) << where;
        bool exact = TestSupport::AllExact({c.x, c.y});
        // Rounding may move a printed number across a rounding boundary ("-0.32" or "-0.33", "1.00*e1"
        // or "e1"): where inputs are not exact, the structure is the record to match.
        if (exact) {
            EXPECT_EQ(r.printed, c.printed) << where;
        }
        std::string why;
        EXPECT_TRUE(TestSupport::StructuresMatch(r.structure, c.structure, exact, &why))
            << where << ": " << why << "\nrecorded " << r.structure << "\nnow      " << c.structure;
        ++perMetric[c.metric];
    }
    EXPECT_EQ(perMetric.size(), 5u);
}

TEST(RecordedProducts, TheRuleTellsExactFromRounded) {
    struct Case {
        const char* recorded;
        const char* actual;
        bool exact;
        bool match;
    };
    const Case cases[] = {
        {"e1=0x1p+0", "e1=0x1p+0", true, true},
        {"e1=0x1.8p+1;e2=-0x1p-1", "e1=0x1.8p+1;e2=-0x1p-1", true, true},
        {"e1=0x1.3333333333333p-2", "e1=0x1.3333333333334p-2", true, false},
        {"e1=0x1.3333333333333p-2", "e1=0x1.3333333333334p-2", false, true},
        {"e1=0x1.3333333333333p-2", "e1=0x1.3333333333383p-2", false, false},
        {"e1=0x1p+0", "e2=0x1p+0", false, false},
        {"e1=0x1p+0;e2=0x1p+0", "e2=0x1p+0;e1=0x1p+0", false, false},
        {"e1=0x1p+0", "e1=0x1p+0;e2=0x1p-30", false, false},
        {"={0x1p+0*a^1}/{0x1p+0}", "={0x1p+0*b^1}/{0x1p+0}", false, false},
        {"={0x1p+0*a^1}/{0x1p+0}", "={0x1p+0*a^2}/{0x1p+0}", true, false},
        // A rounding residue may come or go where the inputs are not exact, nowhere else.
        {"=0x1.8p+1;e1=0x1p-54;e2=0x1p+0", "=0x1.8p+1;e2=0x1p+0", false, true},
        {"=0x1.8p+1;e2=0x1p+0", "=0x1.8p+1;e1=-0x1p-53;e2=0x1p+0", false, true},
        {"=0x1.8p+1;e1=0x1p-54;e2=0x1p+0", "=0x1.8p+1;e2=0x1p+0", true, false},
        {"=0x1.8p+1;e1=0x1p-40;e2=0x1p+0", "=0x1.8p+1;e2=0x1p+0", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TestSupport::StructuresMatch(c.recorded, c.actual, c.exact, nullptr), c.match)
            << c.recorded << " vs " << c.actual;
    }
    EXPECT_TRUE(TestSupport::AllExact({"0.5*e1 + -3*e2^e3", "2"}));
    EXPECT_FALSE(TestSupport::AllExact({"0.5*e1 + 0.1*e2"}));

}

}  // namespace
