// The table of recorded products: metrics, inputs, the cases computed by the engine, their structural
// text, the comparison rule and the table file. Test code only.
#include "support/recorded_products.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "geometry/multivector_toolbox.h"
#include "scalar/expression.h"

namespace TestSupport {

using GeometricAlgebra::Blade;
using GeometricAlgebra::SumOfBlades;
using GeometricAlgebra::Vector;
using ScalarAlgebra::Expression;
using ScalarAlgebra::RationalExpression;

namespace {

// Pairs are asked with i <= j alone, so inner may ignore the swapped order, as the conformal
// metric does by testing for i == 3 and j == 4. Products of zero are not set.
RecordedMetric MakeMetric(const std::string& name, const std::vector<std::string>& basis,
                          double (*inner)(int, int)) {
    RecordedMetric m{name, basis, TestMetric()};
    for (std::size_t i = 0; i < basis.size(); ++i) {
        for (std::size_t j = i; j < basis.size(); ++j) {
            double x = inner(static_cast<int>(i), static_cast<int>(j));
            if (x != 0.0)
                m.metric.Set(basis[i], basis[j], x);
        }
    }
    return m;
}

// The %a form writes the binary digits of a double, so strtod reads back the same finite value
// without decimal rounding. The bitwise comparison in TextsMatch depends on this.
std::string Hex(double x) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%a", x);
    return buffer;
}

// Terms and variables are written in the order of their lists, so two equal expressions with
// differently ordered terms give different texts. An expression without terms gives an empty text.
std::string ExpressionStructure(const Expression& e) {
    std::string out;
    for (const auto* t = e.terms.head; t; t = t->next) {
        const auto* term = static_cast<const Expression::Term*>(t);
        if (!out.empty())
            out += ",";
        out += Hex(term->coefficient);
        for (const auto* v = term->variables.head; v; v = v->next) {
            const auto* variable = static_cast<const Expression::Variable*>(v);
            out += "*" + std::string(variable->name) + "^" + std::to_string(variable->exponent);
        }
    }
    return out;
}

// A numerator without terms is zero and counts as a number. That count is tested before the head
// is read, because the list has no head then.
bool IsPlainNumber(const RationalExpression& c) {
    if (!c.HasUnitDenominator() || c.numerator.terms.count > 1)
        return false;
    return c.numerator.terms.count == 0 ||
           static_cast<const Expression::Term*>(c.numerator.terms.head)->variables.count == 0;
}

bool ExactNumber(double x) {
    if (x == 0.0)
        return true;
    int exponent = 0;
    double mantissa = std::frexp(x, &exponent);
    double scaled = std::ldexp(mantissa, 24);
    return std::abs(exponent) < 64 && scaled == std::floor(scaled);
}

// Equality comes first because the difference of two equal infinities is NaN and would fail the
// test below. The scale is at least 1, so numbers below 1 get the fixed tolerance of about
// 3.6e-15, while numbers near 100 get about 3.6e-13.
bool CloseNumbers(double a, double b) {
    if (a == b)
        return true;
    double scale = std::fmax(1.0, std::fmax(std::fabs(a), std::fabs(b)));
    return std::fabs(a - b) <= 16.0 * 2.220446049250313e-16 * scale;
}

// Where a number starts in a structural text: "0x", "-0x", or a signed "inf"/"nan".
bool NumberAt(const std::string& s, std::size_t i) {
    // k is at most the size of the text, where compare is still defined and finds no match; a
    // start beyond the size would throw.
    std::size_t k = i;
    if (k < s.size() && s[k] == '-')
        ++k;
    return s.compare(k, 2, "0x") == 0 || s.compare(k, 3, "inf") == 0 || s.compare(k, 3, "nan") == 0;
}

// The rows leave printed and structure empty for ComputeRecordedCases to fill in. With 8 inputs a
// metric gets 192 + 21 + 40 + 192 + 330 = 775 rows, in the order of these loops, which is also the
// order of the computed table.
std::vector<RecordedCase> Cases(const RecordedMetric& m) {
    std::vector<RecordedCase> cases;
    std::vector<std::string> inputs = RecordedInputs(m.basis);
    for (const std::string& x : inputs) {
        for (const std::string& y : inputs) {
            for (const char* op : {"gp", "op", "ip"}) cases.push_back({m.name, op, x, y, "", ""});
        }
    }
    for (std::size_t i = 0; i + 1 < inputs.size(); ++i) {
        cases.push_back({m.name, "sum", inputs[i], inputs[i + 1], "", ""});
        cases.push_back({m.name, "dif", inputs[i], inputs[i + 1], "", ""});
        // An input minus itself is the case where every blade cancels. The loop stops one short of
        // the end because it pairs each input with its successor, so the last input has no such
        // row.
        cases.push_back({m.name, "dif", inputs[i], inputs[i], "", ""});
    }
    for (const std::string& x : inputs) {
        // The grade travels as text in the field of the second operand, and ComputeRecordedCases
        // turns it back into a number instead of parsing a multivector.
        for (int g = 0; g <= 3; ++g) cases.push_back({m.name, "grade", x, std::to_string(g), "", ""});
        cases.push_back({m.name, "rev", x, "", "", ""});
    }
    // Recorded later, still from the engine before the numeric outer and inner products: the
    // contractions and the scalar product, and every product with a scalar on either side.
    for (const std::string& x : inputs) {
        for (const std::string& y : inputs) {
            for (const char* op : {"lc", "rc", "sp"}) cases.push_back({m.name, op, x, y, "", ""});
        }
    }
    const char* const scalars[] = {"3", "0", "$s"};
    for (const char* s : scalars) {
        // The scalars join the 8 inputs as partners, which makes 11 and covers scalar with scalar
        // too. Some rows therefore occur twice, such as "3" with "3", where both orders are the
        // same.
        std::vector<std::string> others = inputs;
        others.insert(others.end(), std::begin(scalars), std::end(scalars));
        for (const std::string& x : others) {
            for (const char* op : {"op", "ip", "lc", "rc", "sp"}) {
                cases.push_back({m.name, op, s, x, "", ""});
                cases.push_back({m.name, op, x, s, "", ""});
            }
        }
    }
    return cases;
}

}  // namespace

// The list is built at the first call and lives until the program ends, so the reference and the
// metrics in it stay valid for callers.
const std::vector<RecordedMetric>& RecordedMetrics() {
    static const std::vector<RecordedMetric> metrics = {
        MakeMetric("euclidean", {"e1", "e2", "e3", "e4"}, [](int i, int j) { return i == j ? 1.0 : 0.0; }),
        MakeMetric("minkowski", {"e1", "e2", "e3", "e4"},
                   [](int i, int j) { return i != j ? 0.0 : i == 3 ? -1.0 : 1.0; }),
        MakeMetric("conformal", {"e1", "e2", "e3", "no", "ni"},
                   [](int i, int j) {
                       // Both no and ni have square zero; their only nonzero product is the one
                       // with each other, and it arrives here as the pair 3, 4.
                       if (i < 3)
                           return i == j ? 1.0 : 0.0;
                       return i == 3 && j == 4 ? -1.0 : 0.0;
                   }),
        MakeMetric("oblique", {"e1", "e2", "e3"}, [](int i, int j) { return i == j ? 1.0 : 0.5; }),
        MakeMetric("degenerate", {"e0", "e1", "e2", "e3"},
                   [](int i, int j) { return i == j && i > 0 ? 1.0 : 0.0; }),
    };
    return metrics;
}

std::vector<std::string> RecordedInputs(const std::vector<std::string>& b) {
    const std::string& last = b.back();
    std::string full;
    // Every blade over the first two and the last two vectors once (all of them in three dimensions),
    // with coefficients 1, 2, 3, ... and every other one negative.
    std::vector<std::string> some = {b[0], b[1], b[b.size() - 2], last};
    // In three dimensions the second vector and the last but one are the same, so the list of four
    // would name it twice and repeat blades.
    if (b.size() == 3)
        some = b;
    std::size_t n = some.size();
    // Bit i of mask selects some[i], so the masks run through all subsets. For the Euclidean basis
    // mask 0 gives "1", mask 1 "-2*e1", mask 2 "3*e2", mask 3 "-4*e1^e2" and mask 5 "-6*e1^e3".
    for (std::size_t mask = 0; mask < (std::size_t(1) << n); ++mask) {
        std::string names;
        for (std::size_t i = 0; i < n; ++i) {
            if (mask & (std::size_t(1) << i))
                names += (names.empty() ? "" : "^") + some[i];
        }
        int c = static_cast<int>(mask + 1) * (mask % 2 == 0 ? 1 : -1);
        full += (full.empty() ? "" : " + ") + std::to_string(c) + (names.empty() ? "" : "*" + names);
    }
    // The texts mix number and symbolic coefficients, several grades in one multivector, and
    // blades written out of basis order, such as last^b[1]. 0.1, 0.3 and 0.7 have no finite binary
    // form, so AllExact rejects the text that holds them; 0.5 and 0.25 pass.
    return {
        "1*" + b[0] + " + 2*" + b[1] + " + -3*" + b[2],
        "0.5*" + b[0] + "^" + b[1] + " + -1*" + b[1] + "^" + b[2] + " + 2*" + b[0] + "^" + last,
        "2 + 1*" + b[0] + " + 0.5*" + b[1] + "^" + b[2] + " + -1*" + b[0] + "^" + b[1] + "^" + b[2],
        "$a*" + b[0] + " + $b*" + b[1] + " + $c*" + last,
        "$a + $b*" + b[0] + "^" + b[1] + " + 2*" + last,
        "0.1*" + b[0] + " + 0.3*" + b[1] + "^" + last + " + 0.7",
        "3*" + last + "^" + b[1] + " + -0.25*" + last + "^" + b[0] + "^" + b[1],
        full,
    };
}

// Unlike Parse, this accepts "$name" coefficients and makes vectors that take their products from
// the given metric.
void ParseInput(SumOfBlades& m, const std::string& text, const TestMetric& metric) {
    m.AssignZero();
    std::size_t at = 0;
    // The bound includes the size, so an empty text still makes one pass; its empty coefficient is
    // read by strtod as 0.
    while (at <= text.size()) {
        std::size_t end = text.find(" + ", at);
        std::string term = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        std::size_t star = term.find('*');
        std::string coefficient = term, names;
        if (star != std::string::npos) {
            coefficient = term.substr(0, star);
            names = term.substr(star + 1);
        } else if (!term.empty() && (std::isalpha(static_cast<unsigned char>(term[0])))) {
            // A term that begins with a letter, such as "e1^e2", is a blade with coefficient 1.
            // "$a" does not begin with a letter, so it stays a coefficient and becomes a scalar.
            coefficient = "1";
            names = term;
        }
        RationalExpression c;
        if (coefficient[0] == '$') {
            // The dollar sign is only notation and is skipped, so the variable of "$a" is called
            // "a" in the structural text.
            c.numerator.AssignVariable(coefficient.c_str() + 1);
        } else {
            c.AssignNumber(std::strtod(coefficient.c_str(), nullptr));
        }
        Utilities::List vectors;
        // A scalar has no names, the loop then reads nothing, and the blade is made from an empty
        // list.
        std::stringstream in(names);
        std::string name;
        while (std::getline(in, name, '^')) vectors.InsertAfter(new TestVector(metric, name), vectors.tail);
        Blade blade;
        blade.AssignVectors(vectors, c);
        EXPECT_TRUE(m.AddBlade(blade)) << text;
        if (end == std::string::npos)
            break;
        at = end + 3;
    }
}

// Blades appear in the order the multivector holds them, so a change of that order changes the
// text. 2 + 3*e1^e2 reads, for instance, "=0x1p+1;e1^e2=0x1.8p+1", and a multivector without
// blades gives an empty text.
std::string Structure(const SumOfBlades& m) {
    std::string out;
    for (const auto* it = m.blades.head; it; it = it->next) {
        const auto* blade = static_cast<const Blade*>(it);
        if (it != m.blades.head)
            out += ";";
        for (const auto* v = blade->vectors.head; v; v = v->next) {
            if (v != blade->vectors.head)
                out += "^";
            out += static_cast<const Vector*>(v)->Name();
        }
        out += "=";
        const RationalExpression& c = blade->coefficient;
        // A number is written bare and any other coefficient starts with a brace; WithoutResidues
        // tells them apart by that first character.
        if (IsPlainNumber(c)) {
            out += Hex(c.NumberValue());
        } else {
            out += "{" + ExpressionStructure(c.numerator) + "}/{" + ExpressionStructure(c.denominator) + "}";
        }
    }
    return out;
}

bool AllExact(const std::vector<std::string>& texts) {
    for (const std::string& text : texts) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            // A digit right after a letter or digit belongs to a name, so the 1 of "e1" is not
            // taken for a number. The sign is not read, since it has no effect on exactness.
            bool starts = std::isdigit(static_cast<unsigned char>(text[i])) &&
                          (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1])));
            if (!starts)
                continue;
            char* end = nullptr;
            double x = std::strtod(text.c_str() + i, &end);
            if (!ExactNumber(x))
                return false;
            // The loop's own step then passes over the character that ended the number, which is
            // no digit: after "0.5" in "0.5*e1" the scan goes on at "e".
            i = static_cast<std::size_t>(end - text.c_str());
        }
    }
    return true;
}

namespace {

std::vector<std::string> SplitOn(const std::string& text, char separator) {
    std::vector<std::string> parts;
    if (text.empty())
        return parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, separator)) parts.push_back(part);
    return parts;
}

// The blades of a structural text without rounding residues: plain coefficients within 64 units in the
// last place of the largest plain coefficient, which a different order of summation may leave or not.
std::vector<std::string> WithoutResidues(const std::string& structure) {
    std::vector<std::string> blades = SplitOn(structure, ';');
    double largest = 0.0;
    for (const std::string& b : blades) {
        // The coefficient follows the first equals sign, since a scalar blade has nothing before
        // it.
        std::string c = b.substr(b.find('=') + 1);
        // Symbolic coefficients neither raise the limit nor fall under it.
        if (NumberAt(c, 0))
            largest = std::fmax(largest, std::fabs(std::strtod(c.c_str(), nullptr)));
    }
    std::vector<std::string> kept;
    for (const std::string& b : blades) {
        std::string c = b.substr(b.find('=') + 1);
        // With a largest coefficient of 2 the limit is about 2.8e-14, so 1e-16 is dropped and
        // 0.001 kept. A coefficient of zero is dropped at any limit, which makes it equal to a
        // missing blade. A tiny coefficient that stands alone is itself the largest and is kept.
        if (NumberAt(c, 0) && std::fabs(std::strtod(c.c_str(), nullptr)) <= 64.0 * 2.220446049250313e-16 * largest)
            continue;
        kept.push_back(b);
    }
    return kept;
}

// Two positions move through the texts separately, because close numbers can have hexadecimal
// forms of different length. Everything between numbers, including names and the decimal exponents
// of variables, must agree character by character.
bool TextsMatch(const std::string& recorded, const std::string& actual, bool exact, std::string* why) {
    std::size_t i = 0, j = 0;
    while (i < recorded.size() && j < actual.size()) {
        if (NumberAt(recorded, i) && NumberAt(actual, j)) {
            char *ei = nullptr, *ej = nullptr;
            double a = std::strtod(recorded.c_str() + i, &ei);
            double b = std::strtod(actual.c_str() + j, &ej);
            // Comparing the bytes tells 0.0 from -0.0, which the == operator would treat as equal.
            bool same = exact ? std::memcmp(&a, &b, sizeof a) == 0 : CloseNumbers(a, b);
            if (!same) {
                if (why)
                    *why = "number " + Hex(a) + " recorded, " + Hex(b) + " now";
                return false;
            }
            i = static_cast<std::size_t>(ei - recorded.c_str());
            j = static_cast<std::size_t>(ej - actual.c_str());
            continue;
        }
        if (recorded[i] != actual[j])
            break;
        ++i;
        ++j;
    }
    // Both texts must be used up; if one is just the beginning of the other, they differ.
    if (i == recorded.size() && j == actual.size())
        return true;
    if (why)
        *why = "texts differ at offset " + std::to_string(i);
    return false;
}

}  // namespace

bool StructuresMatch(const std::string& recorded, const std::string& actual, bool exact, std::string* why) {
    // Here residues and zero blades count as well, because the texts are compared before anything
    // is filtered out.
    if (exact)
        return TextsMatch(recorded, actual, true, why);
    // The remaining blades are paired by position, so their order must agree even when numbers may
    // differ slightly. The equal sizes checked next keep the index valid for both lists.
    std::vector<std::string> a = WithoutResidues(recorded), b = WithoutResidues(actual);
    if (a.size() != b.size()) {
        if (why)
            *why = std::to_string(a.size()) + " blades recorded, " + std::to_string(b.size()) + " now";
        return false;
    }
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (!TextsMatch(a[k], b[k], false, why))
            return false;
    }
    return true;
}

// Each row is computed from its texts alone: the operands are parsed again over the row's metric,
// the operation is chosen by name, and the result is stored both printed and as structure.
std::vector<RecordedCase> ComputeRecordedCases() {
    std::vector<RecordedCase> all;
    for (const RecordedMetric& m : RecordedMetrics()) {
        // The row is copied because its two result fields are filled in below before it is added.
        for (RecordedCase c : Cases(m)) {
            SumOfBlades x, y, r;
            ParseInput(x, c.x, m.metric);
            bool ok = true;
            // For these two operations y holds a grade or nothing, not a multivector, and must not
            // be parsed as one.
            if (c.operation != "grade" && c.operation != "rev") {
                ParseInput(y, c.y, m.metric);
            }
            if (c.operation == "gp") {
                ok = r.AssignGeometricProduct(x, y);
            } else if (c.operation == "op") {
                ok = r.AssignOuterProduct(x, y);
            } else if (c.operation == "ip") {
                ok = r.AssignInnerProduct(x, y);
            } else if (c.operation == "lc") {
                ok = GeometricAlgebra::AssignLeftContraction(r, x, y);
            } else if (c.operation == "rc") {
                ok = GeometricAlgebra::AssignRightContraction(r, x, y);
            } else if (c.operation == "sp") {
                ok = GeometricAlgebra::AssignScalarProduct(r, x, y);
            } else if (c.operation == "sum") {
                // r is new for every row, so the two additions build up x + y in it.
                ok = r.AddSum(x) && r.AddSum(y);
            } else if (c.operation == "dif") {
                ok = r.AssignDifference(x, y);
            } else if (c.operation == "grade") {
                ok = r.AssignGradePart(std::atoi(c.y.c_str()), x);
            } else if (c.operation == "rev") {
                ok = r.Assign(x) && r.Reverse();
            }
            // A failed operation is reported without ending the loop, so the row is still added
            // and later rows keep their places.
            EXPECT_TRUE(ok) << c.metric << " " << c.operation << " " << c.x << " | " << c.y;
            std::vector<char> buffer(ScalarAlgebra::kPrintBufferSize * 4);
            c.printed = r.Print(buffer.data(), static_cast<int>(buffer.size()), ScalarAlgebra::PRINT_PLAIN)
                            ? buffer.data()
                            : "<failed>";
            c.structure = Structure(r);
            all.push_back(c);
        }
    }
    return all;
}

std::string RecordedTablePath() {
    return std::string(MIVEX_TEST_DATA_DIR) + "/recorded_products.txt";
}

// A file that cannot be opened gives no rows and no message, so a caller has to treat an empty
// result as a possible failure.
std::vector<std::vector<std::string>> ReadTabSeparated(const std::string& path, std::size_t count) {
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        // getline returns no field after a final tab. A row whose last field is empty, such as the
        // structure of a zero result, therefore comes out one short and needs the padding below.
        std::stringstream split(line);
        std::string field;
        while (std::getline(split, field, '\t')) fields.push_back(field);
        while (fields.size() < count) fields.push_back("");
        rows.push_back(fields);
    }
    return rows;
}

std::vector<RecordedCase> ReadRecordedTable(const std::string& path) {
    std::vector<RecordedCase> cases;
    // Asking for 6 fields makes every index here valid even for a short line. The order must stay
    // that of WriteRecordedTable and of the members of RecordedCase.
    for (const auto& f : ReadTabSeparated(path, 6)) cases.push_back({f[0], f[1], f[2], f[3], f[4], f[5]});
    return cases;
}

bool WriteRecordedTable(const std::string& path, const std::vector<RecordedCase>& cases) {
    std::ofstream out(path);
    // Both heading lines begin with "#", which ReadTabSeparated skips.
    out << "# Products recorded from the engine before its rewrite; fields separated by tabs:\n"
           "# metric, operation, x, y (or the grade), printed result, blades with exact coefficients.\n";
    // Fields are written without escaping, so a tab or line break inside one would shift the
    // columns when the table is read back.
    for (const RecordedCase& c : cases) {
        out << c.metric << '\t' << c.operation << '\t' << c.x << '\t' << c.y << '\t' << c.printed << '\t'
            << c.structure << '\n';
    }
    return static_cast<bool>(out);
}

}  // namespace TestSupport
