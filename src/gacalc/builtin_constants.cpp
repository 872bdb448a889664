// The name tables of the built-in constants and the multivector each name builds. A fresh number is
// built on every lookup, so a constant node never shares its value with another.
#include "gacalc/builtin_constants.h"

#include <cstring>

#include "calculator/evaluator.h"
#include "gacalc/multivector_number.h"
#include "geometry/builtin_vectors.h"
#include "geometry/composite_vector.h"

namespace Vantor {

using GeometricAlgebra::Blade;
using GeometricAlgebra::CompositeVector;
using GeometricAlgebra::SumOfBlades;
using GeometricAlgebra::Vector;

namespace {

// A composite vector's name joins one of the six plain vectors and one of the six bar vectors.
const char* const compositeFirsts[] = {"e0", "e1", "e2", "e3", "no", "ni"};
const char* const compositeSeconds[] = {"e0b", "e1b", "e2b", "e3b", "nob", "nib"};

// The named values: one blade, or a sum of blades (Omega). Each blade is the outer product of its
// vectors in the order listed with coefficient 1, then put in canonical order, which may change its
// sign: E2 is held as -e1^e3, E1 as -e0^e2.
struct NamedValue {
    const char* name;
    const char* blades[3][5];  // unused vector and blade slots are none
};

// clang-format off
const NamedValue namedValues[] = {
    {"i",     {{"e1", "e2", "e3"}}},
    {"I",     {{"e1", "e2", "e3", "ni", "no"}}},
    {"E2",    {{"e3", "e1"}}},
    {"E1",    {{"e2", "e0"}}},
    {"E3",    {{"e1", "e2"}}},
    {"Omega", {{"e1", "e1b"}, {"e2", "e2b"}, {"e3", "e3b"}}},
    {"Alpha", {{"ni", "nib"}}},
};
// clang-format on

// A new basis vector named by one of the given names, or none.
template <size_t N>
Vector* CreateVectorAmong(const char* name, const char* const (&allowed)[N]) {
    for (const char* candidate : allowed) {
        if (std::strcmp(candidate, name) == 0)
            return GeometricAlgebra::CreateBuiltinVector(name);
    }
    return nullptr;
}

bool BuildBlade(const char* const (&vectorNames)[5], Blade& blade) {
    Utilities::DeletingList vectors;
    for (const char* vectorName : vectorNames) {
        if (!vectorName)
            break;
        vectors.InsertAfter(GeometricAlgebra::CreateBuiltinVector(vectorName), vectors.tail);
    }
    return blade.AssignVectors(vectors, ScalarAlgebra::RationalExpression(1.0));
}

MultivectorNumber* CreateNamedValueNumber(const char* name) {
    for (const NamedValue& named : namedValues) {
        if (std::strcmp(named.name, name) != 0)
            continue;
        if (!named.blades[1][0]) {
            Blade blade;
            return BuildBlade(named.blades[0], blade) ? new MultivectorNumber(blade) : nullptr;
        }
        SumOfBlades sum;
        for (const auto& vectorNames : named.blades) {
            Blade blade;
            if (vectorNames[0] && (!BuildBlade(vectorNames, blade) || !sum.AddBlade(blade)))
                return nullptr;
        }
        return new MultivectorNumber(sum);
    }
    return nullptr;
}

// "first_second" with first a plain vector and second a bar vector, nothing before or after.
MultivectorNumber* CreateCompositeNumber(const char* name) {
    const char* underscore = std::strchr(name, '_');
    if (!underscore)
        return nullptr;
    char first[8];
    size_t firstLength = static_cast<size_t>(underscore - name);
    if (firstLength >= sizeof first)
        return nullptr;
    std::memcpy(first, name, firstLength);
    first[firstLength] = '\0';
    Utilities::ScopeDelete<Vector> a(CreateVectorAmong(first, compositeFirsts));
    Utilities::ScopeDelete<Vector> b(a.object ? CreateVectorAmong(underscore + 1, compositeSeconds) : nullptr);
    if (!b.object)
        return nullptr;
    CompositeVector composite(a.object, b.object);  // owns both factors
    a.object = b.object = nullptr;
    return new MultivectorNumber(composite);
}

}  // namespace

Evaluator* CreateBuiltinConstant(const char* name) {
    if (!name)
        return nullptr;
    MultivectorNumber* value = nullptr;
    if (Vector* vector = GeometricAlgebra::CreateBuiltinVector(name)) {
        Utilities::ScopeDelete<Vector> owned(vector);
        value = new MultivectorNumber(*vector);
    } else {
        value = CreateNamedValueNumber(name);
        if (!value)
            value = CreateCompositeNumber(name);
    }
    if (!value)
        return nullptr;
    Utilities::ScopeDelete<MultivectorNumber> owned(value);
    Evaluator* constant = new ConstantEvaluator(value);
    owned.object = nullptr;  // the constant owns it now
    return constant;
}

}  // namespace Vantor
