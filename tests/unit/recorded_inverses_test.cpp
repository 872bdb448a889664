// The left and right inverse against results recorded from the engine before the search among a
// multivector's own blades ran on doubles: every coefficient and every singular decision bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "support/recorded_products.h"

namespace {

using GeometricAlgebra::SumOfBlades;
using TestSupport::RecordedMetric;

// One case: metric, side ("left" or "right"), the multivector, and what the inverse gave: "found",
// "singular" or "failed", and the structure of the result (blades with exact coefficients).
struct InverseCase {
    std::string metric, side, x, outcome, structure;
};

std::string Hex(double x) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%a", x);
    return buffer;
}

// The blade of a bit set over the basis, "" for the scalar.
std::string BladeNames(const std::vector<std::string>& basis, unsigned mask) {
    std::string names;
    for (std::size_t i = 0; i < basis.size(); ++i) {
        if (mask & (1u << i))
            names += (names.empty() ? "" : "^") + basis[i];
    }
    return names;
}

std::string Term(const std::vector<std::string>& basis, unsigned mask, double c) {
    std::string names = BladeNames(basis, mask);
    return Hex(c) + (names.empty() ? "" : "*" + names);
}

// The coefficients of the generated cases: small integers, halves (exact arithmetic), and doubles
// of 53 significant bits between -2 and 2 (rounding in almost every step).
enum CoefficientKind { INTEGERS, HALVES, DIGITS };

double Coefficient(std::mt19937_64& rng, CoefficientKind kind) {
    const std::uint64_t bits = rng();
    const bool negative = (bits & 1) != 0;
    double c = 0.0;
    switch (kind) {
        case INTEGERS:
            c = static_cast<double>(1 + (bits >> 1) % 9);
            break;
        case HALVES:
            c = static_cast<double>(1 + (bits >> 1) % 9) * 0.5;
            break;
        default:
            c = 0.25 + static_cast<double>(bits >> 11) * 0x1p-53 * 1.75;
            break;
    }
    return negative ? -c : c;
}

// blades distinct basis blades of the metric with coefficients of the kind, the same for the same seed.
std::string RandomInput(const RecordedMetric& m, int blades, CoefficientKind kind, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    const unsigned all = 1u << m.basis.size();
    std::vector<unsigned> masks;
    std::vector<bool> taken(all, false);
    while (static_cast<int>(masks.size()) < blades) {
        unsigned mask = static_cast<unsigned>(rng() % all);
        if (taken[mask])
            continue;
        taken[mask] = true;
        masks.push_back(mask);
    }
    std::string text;
    for (unsigned mask : masks)
        text += (text.empty() ? "" : " + ") + Term(m.basis, mask, Coefficient(rng, kind));
    return text;
}

// Inputs chosen by hand: singular ones (a null vector, 1 + a unit vector, a singular factor), nearly
// singular ones, exact ones whose inverse lies among their blades, and ones whose inverse does not.
std::vector<std::string> ChosenInputs(const RecordedMetric& m) {
    const std::vector<std::string>& b = m.basis;
    const std::string& v0 = b[0];
    const std::string& v1 = b[1];
    const std::string& last = b.back();
    std::vector<std::string> inputs = {
        "0x1p+0*" + v0,
        "0x1p+0 + 0x1p+0*" + v0,
        "0x1p+0 + 0x1p+0*" + last,
        "0x1p+0*" + v0 + " + 0x1p+0*" + v0 + "^" + v1,
        "0x1p+0*" + v1 + " + 0x1p+0*" + v0 + "^" + v1,
        "0x1p+0 + 0x1.fffffffffffffp-1*" + v1,
        "0x1p+0 + 0x1.ffffffffffp-1*" + v1,
        "0x1p+0 + 0x1p+0*" + v1 + " + 0x1p-30*" + v0 + "^" + v1,
        "0x1p+0 + 0x1p+0*" + v1 + " + 0x1p-60*" + last,
        "0x1.8p+1 + 0x1p-1*" + v0 + "^" + v1,
        "0x1.999999999999ap-4*" + v0 + " + 0x1.3333333333333p-2*" + v1 + "^" + last +
            " + 0x1.6666666666666p-1",
        "0x1p+0 + 0x1p+0*" + v0 + " + 0x1p+0*" + v1 + "^" + last,
        "0x1p+0*" + v0 + "^" + v1 + " + 0x1p+0*" + last,
        "0x1p-900*" + v1,
        "0x1p+500 + 0x1p+499*" + v0 + "^" + v1,
        "0x1p+600*" + v1 + " + 0x1p+600*" + last,
        "0x1p-600 + 0x1p-601*" + v0 + "^" + v1,
    };
    if (b.size() >= 4) {
        inputs.push_back("0x1p+0*" + b[0] + "^" + b[1] + " + 0x1p+0*" + b[2] + "^" + b[3]);
        inputs.push_back("0x1p+0 + 0x1p+0*" + b[0] + "^" + b[1] + "^" + b[2] + "^" + b[3]);
        inputs.push_back("0x1.4p+1 + -0x1p+0*" + b[0] + "^" + b[1] + " + 0x1p-1*" + b[2] + "^" + b[3] +
                         " + 0x1.8p+0*" + b[0] + "^" + b[1] + "^" + b[2] + "^" + b[3]);
    }
    return inputs;
}

// The multivector as an input text: blades "c*a^b" joined by " + ", c a hexadecimal float.
std::string InputText(const SumOfBlades& m) {
    std::string text;
    for (const auto* it = m.blades.head; it; it = it->next) {
        const auto* blade = static_cast<const GeometricAlgebra::Blade*>(it);
        std::string names;
        for (const auto* v = blade->vectors.head; v; v = v->next)
            names += (names.empty() ? "" : "^") +
                     std::string(static_cast<const GeometricAlgebra::Vector*>(v)->Name());
        text += (text.empty() ? "" : " + ") + Hex(blade->coefficient.NumberValue()) +
                (names.empty() ? "" : "*" + names);
    }
    return text;
}

// Products of 1 to 3 vectors of random coefficients (versors, whose inverse lies among their own
// blades when they have one), the same for the same seed.
std::string RandomVersor(const RecordedMetric& m, int factors, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    SumOfBlades product;
    for (int f = 0; f < factors; ++f) {
        std::string vector;
        for (std::size_t i = 0; i < m.basis.size(); ++i)
            vector += (vector.empty() ? "" : " + ") + Term(m.basis, 1u << i, Coefficient(rng, DIGITS));
        SumOfBlades v, next;
        TestSupport::ParseInput(v, vector, m.metric);
        if (f == 0) {
            product.Assign(v);
            continue;
        }
        EXPECT_TRUE(next.AssignGeometricProduct(product, v));
        product.Assign(next);
    }
    return InputText(product);
}

// The cases of the table: the chosen inputs, then random ones of 1 to 8 blades of each kind of
// coefficient and random versors, each inverted from the left and from the right.
std::vector<InverseCase> GeneratedCases() {
    std::vector<InverseCase> cases;
    std::uint64_t seed = 1;
    for (const RecordedMetric& m : TestSupport::RecordedMetrics()) {
        std::vector<std::string> inputs = ChosenInputs(m);
        const int most = std::min(8, 1 << static_cast<int>(m.basis.size()));
        for (int blades = 1; blades <= most; ++blades) {
            for (CoefficientKind kind : {INTEGERS, HALVES, DIGITS}) {
                for (int draw = 0; draw < 4; ++draw) inputs.push_back(RandomInput(m, blades, kind, seed++));
            }
        }
        for (int factors = 1; factors <= 3; ++factors) {
            for (int draw = 0; draw < 6; ++draw) inputs.push_back(RandomVersor(m, factors, seed++));
        }
        for (const std::string& x : inputs) {
            for (const char* side : {"left", "right"}) cases.push_back({m.name, side, x, "", ""});
        }
    }
    return cases;
}

void Compute(InverseCase& c) {
    const RecordedMetric* metric = nullptr;
    for (const RecordedMetric& m : TestSupport::RecordedMetrics()) {
        if (m.name == c.metric)
            metric = &m;
    }
    ASSERT_NE(metric, nullptr) << c.metric;
    SumOfBlades x, inverse;
    TestSupport::ParseInput(x, c.x, metric->metric);
    SumOfBlades::InverseResult result = SumOfBlades::SINGULAR;
    const SumOfBlades::InverseType type =
        c.side == "left" ? SumOfBlades::LEFT_INVERSE : SumOfBlades::RIGHT_INVERSE;
    if (!inverse.AssignGeometricInverse(x, type, result)) {
        c.outcome = "failed";
    } else {
        c.outcome = result == SumOfBlades::INVERSE_FOUND ? "found" : "singular";
    }
    c.structure = TestSupport::Structure(inverse);
}

std::string TablePath() {
    return std::string(MIVEX_TEST_DATA_DIR) + "/recorded_inverses.txt";
}

std::vector<InverseCase> ReadTable() {
    std::vector<InverseCase> cases;
    for (const auto& f : TestSupport::ReadTabSeparated(TablePath(), 5))
        cases.push_back({f[0], f[1], f[2], f[3], f[4]});
    return cases;
}

bool WriteTable(const std::vector<InverseCase>& cases) {
    std::ofstream out(TablePath());
    out << "# Inverses recorded from the engine whose search among a multivector's own blades solved its\n"
           "# system on rational expressions; fields separated by tabs: metric, side, multivector,\n"
           "# outcome (found, singular, failed), the result's blades with exact coefficients.\n";
    for (const InverseCase& c : cases)
        out << c.metric << '\t' << c.side << '\t' << c.x << '\t' << c.outcome << '\t' << c.structure << '\n';
    return static_cast<bool>(out);
}

// The cases are the table's own inputs; MIVEX_RECORD_INVERSES=1 generates them and writes the table
// from the engine at hand instead (done once, before the search changed).
TEST(RecordedInverses, EveryCaseMatchesItsRecordBitForBit) {
    if (std::getenv("MIVEX_RECORD_INVERSES")) {
        std::vector<InverseCase> generated = GeneratedCases();
        for (InverseCase& c : generated) Compute(c);
        ASSERT_TRUE(WriteTable(generated));
        GTEST_SKIP() << "recorded " << generated.size() << " cases";
    }
    std::vector<InverseCase> recorded = ReadTable();
    ASSERT_GT(recorded.size(), 1000u) << "the table is missing or short: " << TablePath();
    std::map<std::string, int> outcomes, metrics;
    for (const InverseCase& r : recorded) {
        InverseCase c{r.metric, r.side, r.x, "", ""};
        Compute(c);
        const std::string where = c.metric + " " + c.side + " inverse of " + c.x;
        EXPECT_EQ(r.outcome, c.outcome) << where;
        EXPECT_EQ(r.structure, c.structure) << where;
        ++outcomes[r.outcome];
        ++metrics[r.metric];
    }
    // The table holds both decisions in all five metrics, and none of its cases fails.
    EXPECT_EQ(metrics.size(), 5u);
    EXPECT_GT(outcomes["found"], 0);
    EXPECT_GT(outcomes["singular"], 0);
    EXPECT_EQ(outcomes.count("failed"), 0u);
}

}  // namespace
