// Basis-blade products by the rewriting on doubles: blades as sums of vector sequences, sequences
// multiplied and cancelled, and turned back into blades. The tables that cache them are in blade_table.cpp.
#include "geometry/rewritten_products.h"

#include <map>
#include <utility>

#include "containers/work_budget.h"
#include "geometry/blade_table.h"

namespace GeometricAlgebra {

namespace {

using Mask = std::uint64_t;
using Sequence = std::vector<int>;
// Sums of sequences and of blades by their numbers; the order of the terms plays no part.
using Sequences = std::map<Sequence, double>;
using BladeSums = std::map<Mask, double>;

class Rewriting {
  public:
    Rewriting(const std::vector<double>& gram, std::size_t n) : gram_(gram), n_(n) {}

    // One step of the work budget; once refused, every later step is refused too and the results
    // are incomplete.
    bool Step() {
        if (!stopped_ && !Utilities::WorkBudget::Charge())
            stopped_ = true;
        return !stopped_;
    }
    bool Stopped() const { return stopped_; }

    double Inner(int i, int j) const {
        return gram_[static_cast<std::size_t>(i) * n_ + static_cast<std::size_t>(j)];
    }

    // The basis blade as sequences: q ^ R = q R - q . R on its first vector q.
    const Sequences& Expand(Mask blade) {
        auto known = expanded_.find(blade);
        if (known != expanded_.end())
            return known->second;
        Sequences out;
        if (blade == 0) {
            out[Sequence()] = 1.0;
        } else {
            const int q = __builtin_ctzll(blade);
            const Mask rest = blade & (blade - 1);
            for (const auto& s : Expand(rest)) {
                if (!Step())
                    break;
                Sequence longer;
                longer.reserve(s.first.size() + 1);
                longer.push_back(q);
                longer.insert(longer.end(), s.first.begin(), s.first.end());
                out[longer] += s.second;
            }
            int k = 0;
            for (Mask bits = rest; bits; bits &= bits - 1, ++k) {
                const int r = __builtin_ctzll(bits);
                const double g = Inner(q, r);
                if (g == 0.0)
                    continue;
                const double factor = -(k % 2 ? -g : g);
                for (const auto& s : Expand(rest & ~(Mask(1) << r))) {
                    if (!Step())
                        break;
                    out[s.first] += factor * s.second;
                }
            }
            Drop(out);
        }
        return expanded_.emplace(blade, std::move(out)).first->second;
    }

    // Cancels equal vectors until none can be brought together; false when the sequence is 0.
    bool Simplify(Sequence& s, double& c) const {
        for (;;) {
            bool changed = false;
            for (std::size_t q = 0; q < s.size() && !changed; ++q) {
                int between = 0;
                for (std::size_t t = q + 1; t < s.size(); ++t) {
                    if (s[t] == s[q]) {
                        const double x = Inner(s[q], s[q]);
                        if (x == 0.0)
                            return false;
                        c *= x;
                        if (between % 2 != 0)
                            c = -c;
                        s.erase(s.begin() + static_cast<std::ptrdiff_t>(t));
                        s.erase(s.begin() + static_cast<std::ptrdiff_t>(q));
                        changed = true;
                        break;
                    }
                    if (Inner(s[q], s[t]) != 0.0)
                        break;
                    ++between;
                }
            }
            if (!changed)
                return true;
        }
    }

    // The sequence s[from..] as blades: p R = p . R + p ^ (R - <R>_0).
    void AddBlades(const Sequence& s, std::size_t from, double c, BladeSums& out) {
        BladeSums r;
        Back(s, from, r);
        for (const auto& b : r) out[b.first] += c * b.second;
    }

  private:
    void Back(const Sequence& s, std::size_t from, BladeSums& out) {
        out.clear();
        if (from == s.size()) {
            out[0] = 1.0;
            return;
        }
        const int p = s[from];
        BladeSums rest;
        Back(s, from + 1, rest);
        const Mask bit = Mask(1) << p;
        for (const auto& b : rest) {
            if (!Step())
                break;
            const Mask blade = b.first;
            if (blade == 0) {
                // The scalar part s of R gives s p.
                out[bit] += b.second;
                continue;
            }
            // p . B: each vector c_i of B in its place i gives (-1)^i (p . c_i) B without c_i.
            int i = 0;
            for (Mask bits = blade; bits; bits &= bits - 1, ++i) {
                const int v = __builtin_ctzll(bits);
                const double g = Inner(p, v);
                if (g != 0.0)
                    out[blade & ~(Mask(1) << v)] += (i % 2 ? -g : g) * b.second;
            }
            // p ^ B, p moved past the vectors of B before it.
            if (!(blade & bit)) {
                const bool odd = __builtin_popcountll(blade & (bit - 1)) % 2 != 0;
                out[blade | bit] += odd ? -b.second : b.second;
            }
        }
        Drop(out);
    }

    template <typename Map>
    static void Drop(Map& m) {
        for (auto it = m.begin(); it != m.end();) {
            it = it->second == 0.0 ? m.erase(it) : std::next(it);
        }
    }

    const std::vector<double>& gram_;
    std::size_t n_;
    bool stopped_ = false;
    std::map<Mask, Sequences> expanded_;
};

// The blades of the sums whose number is not 0, unless the rewriting was stopped.
bool KeepNonzeroSums(const Rewriting& rewriting, const BladeSums& sums, std::vector<BladeTerm>& out) {
    if (rewriting.Stopped())
        return false;
    for (const auto& term : sums) {
        if (term.second != 0.0)
            out.push_back({term.first, term.second});
    }
    return true;
}

}  // namespace

bool RewrittenProduct(const std::vector<double>& gram, std::size_t n, std::uint64_t a, std::uint64_t b,
                      std::vector<BladeTerm>& out) {
    out.clear();
    Rewriting rewriting(gram, n);
    const Sequences& x = rewriting.Expand(a);
    const Sequences& y = rewriting.Expand(b);
    BladeSums sums;
    for (const auto& s : x) {
        for (const auto& t : y) {
            if (!rewriting.Step())
                return false;
            Sequence joined = s.first;
            joined.insert(joined.end(), t.first.begin(), t.first.end());
            double c = s.second * t.second;
            if (!rewriting.Simplify(joined, c))
                continue;
            rewriting.AddBlades(joined, 0, c, sums);
        }
    }
    return KeepNonzeroSums(rewriting, sums, out);
}

bool RewrittenReverse(const std::vector<double>& gram, std::size_t n, std::uint64_t a,
                      std::vector<BladeTerm>& out) {
    out.clear();
    Rewriting rewriting(gram, n);
    const Sequences& x = rewriting.Expand(a);
    BladeSums sums;
    for (const auto& s : x) {
        if (!rewriting.Step())
            return false;
        Sequence reversed(s.first.rbegin(), s.first.rend());
        rewriting.AddBlades(reversed, 0, s.second, sums);
    }
    return KeepNonzeroSums(rewriting, sums, out);
}

}  // namespace GeometricAlgebra
