// The table of recorded products for unit tests: the five metrics, the input multivectors and the
// cases, the structural text of results and the rule that compares a result with its record.
#pragma once

#include <string>
#include <vector>

#include "geometry/sum_of_blades.h"
#include "support/test_vectors.h"

namespace TestSupport {

// One algebra of the table: its basis names and its inner products.
struct RecordedMetric {
    std::string name;
    std::vector<std::string> basis;
    TestMetric metric;
};

// Euclidean, Minkowski, conformal (no.ni = -1), oblique (e_i.e_j = 0.5) and degenerate (e0.e0 = 0).
const std::vector<RecordedMetric>& RecordedMetrics();

// Input texts for a basis: blades "c*a^b" joined by " + ", c a number or "$name"; the same text is an
// expression of the module's language.
std::vector<std::string> RecordedInputs(const std::vector<std::string>& basis);

// One row of the table: metric, operation (gp op ip sum dif grade rev lc rc sp), operands, printed
// result and structural result.
struct RecordedCase {
    std::string metric, operation, x, y, printed, structure;
};

// Every case of the table computed by the engine at hand (records have printed and structure set).
std::vector<RecordedCase> ComputeRecordedCases();

// The multivector of an input text over a metric's vectors.
void ParseInput(GeometricAlgebra::SumOfBlades& m, const std::string& text, const TestMetric& metric);

// Blades in order joined by ";", each "names=coefficient" (scalars: "=coefficient"); a plain number
// is a hexadecimal float, other coefficients "{terms}/{terms}" with terms "hex*name^exponent...".
std::string Structure(const GeometricAlgebra::SumOfBlades& m);

// True when every number of the texts is a binary fraction of at most 24 significant bits.
bool AllExact(const std::vector<std::string>& texts);

// The rule: exactly the same text when exact is true. Otherwise numbers may differ by a few units in
// the last place, and a blade whose coefficient is a rounding residue (64 units in the last place of
// the largest coefficient or less) may be there in one and not the other. why says where they differ.
bool StructuresMatch(const std::string& recorded, const std::string& actual, bool exact, std::string* why);

// The path of the checked-in table.
std::string RecordedTablePath();

// The rows of a file of one row per line and fields separated by tabs, lines starting with "#" left
// out; each row has at least count fields (missing ones empty).
std::vector<std::vector<std::string>> ReadTabSeparated(const std::string& path, std::size_t count);

// Reads and writes the table: one case per line, fields separated by tabs.
std::vector<RecordedCase> ReadRecordedTable(const std::string& path);
bool WriteRecordedTable(const std::string& path, const std::vector<RecordedCase>& cases);

}  // namespace TestSupport
