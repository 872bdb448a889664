// Unit tests of the built-in names of the geometric-algebra environment: the basis vectors, the named
// blades and their canonical signs, Omega, the composite vectors, and the names that are no constants.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calculator/evaluator.h"
#include "gacalc/builtin_constants.h"
#include "gacalc/geometric_algebra_environment.h"
#include "gacalc/multivector_number.h"
#include "geometry/composite_vector.h"
#include "support/ga_session.h"

using namespace Vantor;
using GeometricAlgebra::Blade;
using GeometricAlgebra::CompositeVector;
using GeometricAlgebra::Vector;
using TestSupport::GaSession;
using Strings = std::vector<std::string>;

namespace {

// Checks built-in names from two sides: a GaSession evaluates a name as typed text and the printed
// value is compared, while ConstantValue asks CreateBuiltinConstant directly and exposes the
// blades behind that text. The two arrays here feed the nested loops of AllConstants and of the
// composite test, giving 6 x 6 = 36 names from e0_e0b to ni_nib. The unbarred part comes first and
// the barred part second; the list of refused names holds pairs that break this order, such as
// nob_nib and e1_e2.
const char* const kFirsts[] = {"e0", "e1", "e2", "e3", "no", "ni"};
const char* const kSeconds[] = {"e0b", "e1b", "e2b", "e3b", "nob", "nib"};

// The printed value of every built-in name: 12 vectors, 7 named values, 36 composites.
std::vector<std::pair<std::string, std::string>> AllConstants() {
    std::vector<std::pair<std::string, std::string>> all;
    // A basis vector prints as its own name, so name and expected text are the same string.
    for (const char* v : {"e0", "e1", "e2", "e3", "e0b", "e1b", "e2b", "e3b", "no", "ni", "nob", "nib"})
        all.emplace_back(v, v);
    // The minus signs come from sorting: e3^e1 needs one swap to become e1^e3, so E2 prints as
    // -e1^e3. In I, ni sorts before no.
    all.insert(all.end(), {
                              {"i", "e1^e2^e3"},
                              {"I", "e1^e2^e3^ni^no"},
                              {"E2", "-e1^e3"},
                              {"E1", "-e0^e2"},
                              {"E3", "e1^e2"},
                              {"Omega", "e1^e1b + e2^e2b + e3^e3b"},
                              {"Alpha", "ni^nib"},
                          });
    for (const char* first : kFirsts)
        for (const char* second : kSeconds) {
            // A composite prints under its own name too, not as a sum or a wedge of its two parts.
            std::string name = std::string(first) + "_" + second;
            all.emplace_back(name, name);
        }
    return all;
}

// The one blade of a constant's number; none when the name is no constant or holds another shape.
struct ConstantValue {
    // An unknown name gives a null node and leaves number null. Both type names are tested before
    // the static_casts, since a cast to the wrong class would not be noticed at run time.
    explicit ConstantValue(const char* name) : node(CreateBuiltinConstant(name)) {
        if (node && node->IsTypeOf("ConstantEvaluator")) {
            Number* n = static_cast<ConstantEvaluator*>(node)->value;
            if (n && n->IsTypeOf("MultivectorNumber"))
                number = static_cast<MultivectorNumber*>(n);
        }
    }
    // The node is owned here, and number only points to the value the node holds, so neither
    // number nor a blade taken from it may be used after this object ends.
    ~ConstantValue() { delete node; }
    // The count must be exactly 1: Omega, with three blades, gives null here just as an unknown
    // name does. Callers therefore assert on the result before they read it.
    const Blade* OnlyBlade() const {
        return number && number->multivector.blades.count == 1
                   ? static_cast<const Blade*>(number->multivector.blades.head)
                   : nullptr;
    }
    Evaluator* node;
    MultivectorNumber* number = nullptr;
};

TEST(BuiltinConstants, EveryNameEvaluatesToItsValue) {
    GaSession session;
    auto all = AllConstants();
    // 12 + 7 + 36 = 55. Without this check a row lost from the table would go unnoticed, because
    // the loop tests only the rows it is given.
    ASSERT_EQ(all.size(), 55u);
    for (const auto& [name, text] : all) EXPECT_EQ(session.Value(name), text) << name;
}

// Looks at the stored form rather than the text: the sign must sit in the coefficient and the
// vectors must already be sorted. E1, for example, has to hold e0, e2 and the coefficient -1.
TEST(BuiltinConstants, TheNamedBladesStandInCanonicalOrderWithTheirSign) {
    struct Case {
        const char* name;
        Strings vectors;
        double coefficient;
    } cases[] = {
        {"i", {"e1", "e2", "e3"}, 1},
        {"I", {"e1", "e2", "e3", "ni", "no"}, 1},
        {"E2", {"e1", "e3"}, -1},
        {"E1", {"e0", "e2"}, -1},
        {"E3", {"e1", "e2"}, 1},
        {"Alpha", {"ni", "nib"}, 1},
        {"e2", {"e2"}, 1},
        {"nib", {"nib"}, 1},
    };
    for (const Case& c : cases) {
        ConstantValue value(c.name);
        const Blade* blade = value.OnlyBlade();
        ASSERT_NE(blade, nullptr) << c.name;
        Strings names;
        // The list order is the order of the factors in the wedge product, so comparing the names
        // in sequence also checks the sorting.
        for (auto* it = blade->vectors.head; it; it = it->next)
            names.push_back(static_cast<Vector*>(it)->Name());
        EXPECT_EQ(names, c.vectors) << c.name;
        double coefficient = 0;
        ASSERT_TRUE(blade->coefficient.GetNumber(coefficient)) << c.name;
        EXPECT_EQ(coefficient, c.coefficient) << c.name;
    }
}

// OnlyBlade cannot serve here, so the sum is read through number, which has to be asserted first.
TEST(BuiltinConstants, OmegaIsOneSumOfThreeBlades) {
    ConstantValue omega("Omega");
    ASSERT_NE(omega.number, nullptr);
    EXPECT_EQ(omega.number->multivector.blades.count, 3);
    EXPECT_TRUE(omega.number->multivector.IsCanonical());
}

// A product such as e1^e2b would be a blade of grade 2 with two vectors. A composite is a single
// vector of grade 1 that carries both parts inside, which is why the grade and IsComposite are
// asserted before the cast to CompositeVector.
TEST(BuiltinConstants, ACompositeNameIsOneCompositeVectorNotAProduct) {
    for (const char* first : kFirsts)
        for (const char* second : kSeconds) {
            std::string name = std::string(first) + "_" + second;
            ConstantValue value(name.c_str());
            const Blade* blade = value.OnlyBlade();
            ASSERT_NE(blade, nullptr) << name;
            ASSERT_EQ(blade->Grade(), 1) << name;
            const Vector* v = static_cast<const Vector*>(blade->vectors.head);
            ASSERT_TRUE(v->IsComposite()) << name;
            const auto* composite = static_cast<const CompositeVector*>(v);
            EXPECT_STREQ(composite->first->Name(), first);
            EXPECT_STREQ(composite->second->Name(), second);
            EXPECT_TRUE(blade->coefficient.EqualsNumber(1.0)) << name;
        }
}

TEST(BuiltinConstants, EveryLookupBuildsAFreshNumber) {
    ConstantValue a("E1"), b("E1");
    ASSERT_NE(a.number, nullptr);
    ASSERT_NE(b.number, nullptr);
    // Both values are alive at this point, so different addresses prove different objects.
    EXPECT_NE(a.number, b.number);
    GaSession session;
    // If lookups shared one number, clearing it here would also empty b and turn later uses of E1
    // into 0. The two checks that follow cover an existing value and a new lookup.
    a.number->AssignZero(session.env);
    EXPECT_EQ(b.number->multivector.blades.count, 1);
    EXPECT_EQ(session.Value("E1"), "-e0^e2");
}

// Near misses of real names: wrong case, an unbarred second part, a barred first part, missing or
// doubled separators, stray spaces and an overlong first part. The match has to be exact over the
// whole string.
TEST(BuiltinConstants, OtherNamesAreNoConstants) {
    GeometricAlgebraEnvironment env;
    for (const char* name :
         {"foo",     "E4",      "e4",      "Ni",      "NI",    "E",       "omega",          "alpha",
          "ii",      "e1_e2",   "e1b_e2b", "e1_",     "_e1b",  "e1_e2b_", "e1_e2b ",        " e1",
          "e1__e2b", "nob_nib", "e0_e0",   "ni_nibb", "e1e2b", "",        "e0123456789_e0b"}) {
        Evaluator* node = env.CreateConstant(name);
        EXPECT_EQ(node, nullptr) << '"' << name << '"';
        // Does nothing for the expected null, and frees the node if the expectation above fails.
        delete node;
    }
    EXPECT_EQ(env.CreateConstant(nullptr), nullptr);
    // Silence matters because a name that is no constant may still be a variable; the lookup error
    // for E4 in the next test comes from reading the variable.
    EXPECT_EQ(env.ErrorCount(), 0);  // the factory reports nothing
}

TEST(BuiltinConstants, AnOrdinaryNameIsAVariableAndABuiltinNameIsNot) {
    GaSession session;
    EXPECT_EQ(session.Value("foo = e1 + Alpha"), "e1 + ni^nib");
    EXPECT_EQ(session.Value("foo"), "e1 + ni^nib");
    // Only foo was stored: reading e1 and Alpha on the right-hand side adds no variables.
    EXPECT_EQ(session.env.variables.count, 1);
    // The assignment is refused at evaluation with two messages, the cause first and the
    // operator's own after it. E1 keeps its value afterwards.
    auto outcome = session.Run("E1 = e1");
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.errors, (Strings{"A number cannot be stored into a contant.",
                                       "Assignment operator failed to assign its right operand to its left "
                                       "operand."}));
    EXPECT_EQ(session.Value("E1"), "-e0^e2");
    outcome = session.Run("E4");
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.errors, (Strings{"Failed to find variable \"E4\" in the environment.",
                                       "Failed to lookup variable \"E4\"."}));
}

// no and ni are null vectors whose product with each other is -1, so no.no is 0 while no.ni is
// not. The last row shows that the constant E3 and a computed e1^e2 count as the same blade and
// cancel.
TEST(BuiltinConstants, TheBuiltinMetricReachesTheOperators) {
    GaSession session;
    EXPECT_EQ(session.Value("e1.e1"), "1.00");
    EXPECT_EQ(session.Value("no.ni"), "-1.00");
    EXPECT_EQ(session.Value("no.no"), "0");
    EXPECT_EQ(session.Value("e1^e2"), "e1^e2");
    EXPECT_EQ(session.Value("e2^e1"), "-e1^e2");
    EXPECT_EQ(session.Value("E3 - e1^e2"), "0");
}

TEST(BuiltinConstants, LatexForms) {
    GaSession session;
    struct Case {
        const char* name;
        const char* latex;
    } cases[] = {
        {"E1", "-e_0\\wedge e_2"},
        {"no", "o"},
        {"e1_nib", "[e_1\\wedge \\overline{\\infty}]"},
    };
    for (const Case& c : cases) {
        // The second argument asks for LaTeX text instead of the plain form. Each doubled
        // backslash in the table is one backslash in the output.
        auto outcome = session.Run(c.name, true);
        EXPECT_TRUE(outcome.ok) << c.name;
        EXPECT_EQ(outcome.text, c.latex) << c.name;
    }
}

}  // namespace
