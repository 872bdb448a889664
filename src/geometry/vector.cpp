// The one comparison of basis vectors: byte order of their names, as unsigned characters.
// What a name means (metric, bar) is each vector class's own business.
#include "geometry/vector.h"

#include <cstring>

#include "containers/name_ranks.h"

namespace GeometricAlgebra {

Utilities::CompareResult Vector::CompareTo(const Utilities::List::Item* other) const {
    int d = std::strcmp(Name(), static_cast<const Vector*>(other)->Name());
    if (d < 0)
        return Utilities::LessThan;
    if (d > 0)
        return Utilities::GreaterThan;
    return Utilities::EqualTo;
}

std::uint32_t Vector::NameId() const {
    return Utilities::NameRanks::Intern(Name());
}

}  // namespace GeometricAlgebra
