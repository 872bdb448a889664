// A sum of blades under construction with an index by sort key: adding a blade finds its like blade
// and its place in logarithmic time. The finished sum is an ordinary SumOfBlades.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "geometry/sum_of_blades.h"

namespace GeometricAlgebra {

// Adds exactly as SumOfBlades::AddBlade does, with the same coefficient arithmetic in the same order:
// a blade whose coefficient is the number 0 is skipped, a like blade takes the sum and leaves when it
// reaches 0, a new blade goes just before the first blade whose sort key is not smaller.
class BladeAccumulator {
  public:
    BladeAccumulator() = default;
    BladeAccumulator(const BladeAccumulator&) = delete;
    BladeAccumulator& operator=(const BladeAccumulator&) = delete;
    ~BladeAccumulator();

    // Moves the blades of src in (src ends empty), each negated first when subtract is set.
    bool Take(SumOfBlades& src, bool subtract);
    // Moves the sum into out (emptied first); the accumulator ends empty.
    void Finish(SumOfBlades& out);

  private:
    bool Add(std::unique_ptr<Blade> blade);
    // In sort-key order (compared name by name, no key texts); blades of one key, which are not like
    // (a vector named "a^b" and the blade a^b), the one added last first.
    std::vector<Blade*> blades_;
};

// The sort key of a blade: its vector names in order joined by "^" ("" for a scalar).
std::string SortKeyOf(const Blade& blade);

}  // namespace GeometricAlgebra
