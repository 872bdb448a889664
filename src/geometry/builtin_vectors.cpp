// The table of the built-in basis (names, LaTeX names, the one name each vector pairs with, bar
// partners) and the twelve classes reading it. Composite vectors and the blade algebra live elsewhere.
#include "geometry/builtin_vectors.h"

#include <cstring>

#include "containers/name_ranks.h"

namespace GeometricAlgebra {

using ScalarAlgebra::RationalExpression;

namespace {

// One row per built-in vector: how to make one, its names and its metric. The inner product with another
// vector is `inner` when the other's name is `pairsWith`, else 0; the bar is `barFactor` times a new
// `makeBar()`.
struct BuiltinRecord {
    Vector* (*make)();
    const char* name;
    const char* latexName;
    const char* pairsWith;
    double inner;
    Vector* (*makeBar)();
    double barFactor;
};

template <typename T>
Vector* Make() {
    return new T;
}

enum BuiltinIndex { E0, E1, E2, E3, NO, NI, E0B, E1B, E2B, E3B, NOB, NIB };

const BuiltinRecord kBuiltins[] = {
    {Make<Vector_e0>, "e0", "e_0", "e0", 1.0, Make<Vector_e0_bar>, 1.0},
    {Make<Vector_e1>, "e1", "e_1", "e1", 1.0, Make<Vector_e1_bar>, 1.0},
    {Make<Vector_e2>, "e2", "e_2", "e2", 1.0, Make<Vector_e2_bar>, 1.0},
    {Make<Vector_e3>, "e3", "e_3", "e3", 1.0, Make<Vector_e3_bar>, 1.0},
    {Make<Vector_no>, "no", "o", "ni", -1.0, Make<Vector_no_bar>, 1.0},
    {Make<Vector_ni>, "ni", "\\infty", "no", -1.0, Make<Vector_ni_bar>, 1.0},
    {Make<Vector_e0_bar>, "e0b", "\\overline{e}_0", "e0b", 1.0, Make<Vector_e0>, 1.0},
    {Make<Vector_e1_bar>, "e1b", "\\overline{e}_1", "e1b", 1.0, Make<Vector_e1>, 1.0},
    {Make<Vector_e2_bar>, "e2b", "\\overline{e}_2", "e2b", 1.0, Make<Vector_e2>, 1.0},
    {Make<Vector_e3_bar>, "e3b", "\\overline{e}_3", "e3b", 1.0, Make<Vector_e3>, 1.0},
    {Make<Vector_no_bar>, "nob", "\\overline{o}", "nib", -1.0, Make<Vector_no>, -1.0},
    {Make<Vector_ni_bar>, "nib", "\\overline{\\infty}", "nob", -1.0, Make<Vector_ni>, -1.0},
};

double InnerOf(BuiltinIndex i, const Vector& other) {
    return std::strcmp(other.Name(), kBuiltins[i].pairsWith) == 0 ? kBuiltins[i].inner : 0.0;
}

Vector* BarOf(BuiltinIndex i, RationalExpression& factor) {
    factor.AssignNumber(kBuiltins[i].barFactor);
    return kBuiltins[i].makeBar();
}

// The interned number of each built-in name, looked up on first use.
std::uint32_t NameIdOf(BuiltinIndex i) {
    static std::uint32_t ids[sizeof kBuiltins / sizeof kBuiltins[0]];
    static bool known[sizeof kBuiltins / sizeof kBuiltins[0]];
    if (!known[i]) {
        ids[i] = Utilities::NameRanks::Intern(kBuiltins[i].name);
        known[i] = true;
    }
    return ids[i];
}

}  // namespace

#define MIVEX_DEFINE_BUILTIN_VECTOR(ClassName, index)           \
    Utilities::List::Item* ClassName::Clone() const {           \
        return new ClassName;                                   \
    }                                                           \
    Vector* ClassName::Bar(RationalExpression& factor) const {  \
        return BarOf(index, factor);                            \
    }                                                           \
    double ClassName::InnerProduct(const Vector& other) const { \
        return InnerOf(index, other);                           \
    }                                                           \
    const char* ClassName::Name() const {                       \
        return kBuiltins[index].name;                           \
    }                                                           \
    const char* ClassName::LatexName() const {                  \
        return kBuiltins[index].latexName;                      \
    }                                                           \
    std::uint32_t ClassName::NameId() const {                   \
        return NameIdOf(index);                                 \
    }

MIVEX_DEFINE_BUILTIN_VECTOR(Vector_e0, E0)
MIVEX_DEFINE_BUILTIN_VECTOR(Vector_e1, E1)
MIVEX_DEFINE_BUILTIN_VECTOR(Vector_e2, E2)
MIVEX_DEFINE_BUILTIN_VECTOR(Vector_e3, E3)
MIVEX_DEFINE_BUILTIN_VECTOR(Vector_no, NO)
MIVEX_DEFINE_BUILTIN_VECTOR(Vector_ni, NI)
MIVEX_DEFINE_BUILTIN_VECTOR(Vector_e0_bar, E0B)
MIVEX_DEFINE_BUILTIN_VECTOR(Vector_e1_bar, E1B)
MIVEX_DEFINE_BUILTIN_VECTOR(Vector_e2_bar, E2B)
MIVEX_DEFINE_BUILTIN_VECTOR(Vector_e3_bar, E3B)
MIVEX_DEFINE_BUILTIN_VECTOR(Vector_no_bar, NOB)
MIVEX_DEFINE_BUILTIN_VECTOR(Vector_ni_bar, NIB)

#undef MIVEX_DEFINE_BUILTIN_VECTOR

Vector* CreateBuiltinVector(const char* name) {
    for (const BuiltinRecord& record : kBuiltins) {
        if (std::strcmp(record.name, name) == 0)
            return record.make();
    }
    return nullptr;
}

}  // namespace GeometricAlgebra
