// The numeric geometric product on bit-set blades: numbering the vectors, the qualifying check, the
// orthogonal sign and weight, the cached tables of non-orthogonal metrics and the way back to blades.
#include "geometry/blade_table.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "containers/work_budget.h"

namespace GeometricAlgebra {

using ScalarAlgebra::Expression;
using ScalarAlgebra::RationalExpression;
using Utilities::List;

namespace {

bool PlainNumber(const RationalExpression& c, double& value) {
    if (!c.HasUnitDenominator() || c.numerator.terms.count > 1)
        return false;
    if (c.numerator.terms.count == 1 &&
        static_cast<const Expression::Term*>(c.numerator.terms.head)->variables.count != 0) {
        return false;
    }
    value = c.NumberValue();
    return std::isfinite(value);
}

int Popcount(std::uint64_t x) {
    return __builtin_popcountll(x);
}

// The exchanges that bring a b (each in index order) into index order: every vector of b passes the
// vectors of a with a larger index.
int Exchanges(std::uint64_t a, std::uint64_t b) {
    int swaps = 0;
    while (b) {
        int j = __builtin_ctzll(b);
        b &= b - 1;
        swaps += Popcount(j >= 63 ? 0 : a >> (j + 1));
    }
    return swaps;
}

struct Numbered {
    std::vector<const Vector*> vectors;  // borrowed, one per name, in name order
    std::vector<std::pair<std::uint64_t, double>> x, y;              // bit sets, up to 64 vectors
    std::vector<std::pair<std::vector<int>, double>> wideX, wideY;  // index lists, past 64 vectors
    bool wide = false;
};

bool Number(const SumOfBlades& X, const SumOfBlades& Y, Numbered& out) {
    if (!CollectVectorsByName({&X, &Y}, out.vectors))
        return false;
    out.wide = out.vectors.size() > static_cast<std::size_t>(BladeTable::kMaxVectors);
    for (int side = 0; side < 2; ++side) {
        const SumOfBlades& m = side == 0 ? X : Y;
        auto& terms = side == 0 ? out.x : out.y;
        auto& wideTerms = side == 0 ? out.wideX : out.wideY;
        for (const List::Item* it = m.blades.head; it; it = it->next) {
            const auto* blade = static_cast<const Blade*>(it);
            double c = 0.0;
            if (!PlainNumber(blade->coefficient, c))
                return false;
            std::uint64_t mask = 0;
            std::vector<int> indexes;
            int previous = -1;
            for (const List::Item* v = blade->vectors.head; v; v = v->next) {
                int i = IndexOfVectorName(out.vectors, static_cast<const Vector*>(v)->Name());
                // Canonical order with distinct vectors: strictly increasing indexes.
                if (i <= previous)
                    return false;
                previous = i;
                if (out.wide) {
                    indexes.push_back(i);
                } else {
                    mask |= std::uint64_t(1) << i;
                }
            }
            if (out.wide) {
                wideTerms.emplace_back(std::move(indexes), c);
            } else {
                terms.emplace_back(mask, c);
            }
        }
    }
    return true;
}

// Tables of non-orthogonal metrics, known by the vector names and their inner products.
struct CachedTable {
    std::string key;
    std::shared_ptr<BladeTable> table;  // shared with a caller that outlives an eviction
};

std::vector<CachedTable>& Cache() {
    static std::vector<CachedTable> cache;
    return cache;
}

const std::size_t kCachedTables = 8;

std::string KeyOf(const std::vector<const Vector*>& vectors, const std::vector<double>& gram) {
    std::string key;
    for (const Vector* v : vectors) {
        key += v->Name();
        key += '\0';
    }
    key.append(reinterpret_cast<const char*>(gram.data()), gram.size() * sizeof(double));
    return key;
}

}  // namespace

bool CollectVectorsByName(std::initializer_list<const SumOfBlades*> multivectors,
                          std::vector<const Vector*>& vectors) {
    for (const SumOfBlades* m : multivectors) {
        for (const List::Item* it = m->blades.head; it; it = it->next) {
            const auto* blade = static_cast<const Blade*>(it);
            if (!blade->canonical)
                return false;
            for (const List::Item* v = blade->vectors.head; v; v = v->next) {
                const auto* vector = static_cast<const Vector*>(v);
                if (std::strchr(vector->Name(), '^'))
                    return false;
                vectors.push_back(vector);
            }
        }
    }
    auto less = [](const Vector* a, const Vector* b) { return std::strcmp(a->Name(), b->Name()) < 0; };
    auto same = [](const Vector* a, const Vector* b) { return std::strcmp(a->Name(), b->Name()) == 0; };
    std::stable_sort(vectors.begin(), vectors.end(), less);
    vectors.erase(std::unique(vectors.begin(), vectors.end(), same), vectors.end());
    return true;
}

int IndexOfVectorName(const std::vector<const Vector*>& vectors, const char* name) {
    auto it = std::lower_bound(vectors.begin(), vectors.end(), name,
                               [](const Vector* v, const char* n) { return std::strcmp(v->Name(), n) < 0; });
    return it != vectors.end() && std::strcmp((*it)->Name(), name) == 0 ? static_cast<int>(it - vectors.begin())
                                                                        : -1;
}

BladeTable::~BladeTable() = default;

const std::vector<BladeTerm>& BladeTable::Product(std::uint64_t a, std::uint64_t b) {
    const std::size_t n = vectors.size();
    if (orthogonal) {
        scratch_.clear();
        double weight = Exchanges(a, b) % 2 ? -1.0 : 1.0;
        for (std::uint64_t common = a & b; common; common &= common - 1) {
            int i = __builtin_ctzll(common);
            weight *= gram[static_cast<std::size_t>(i) * n + static_cast<std::size_t>(i)];
        }
        if (weight != 0.0)
            scratch_.push_back({a ^ b, weight});
        return scratch_;
    }
    std::size_t at = static_cast<std::size_t>(a << n | b);
    if (products_.empty()) {
        products_.resize(std::size_t(1) << (2 * n));
        known_.assign(products_.size(), false);
    }
    if (known_[at])
        return products_[at];
    // e_a = e_i ^ e_rest = e_i e_rest - e_i . e_rest with i the first vector of a, so
    // e_a e_b = e_i (e_rest e_b) - sum over the vectors r_k of rest of (-1)^k (e_i . e_r_k) e_rest\r_k e_b.
    std::vector<double> sum(std::size_t(1) << n, 0.0);
    std::vector<char> seen(sum.size(), 0);
    std::vector<std::uint64_t> order;
    auto add = [&](std::uint64_t blade, double weight) {
        if (!seen[blade]) {
            seen[blade] = 1;
            order.push_back(blade);
        }
        sum[blade] += weight;
    };
    if (a == 0) {
        add(b, 1.0);
    } else {
        const std::size_t i = static_cast<std::size_t>(__builtin_ctzll(a));
        const std::uint64_t rest = a & (a - 1);
        const std::vector<BladeTerm> inner = Product(rest, b);
        for (const BladeTerm& t : inner) {
            // e_i e_B = e_i . e_B + e_i ^ e_B
            int k = 0;
            for (std::uint64_t bits = t.blade; bits; bits &= bits - 1, ++k) {
                std::size_t j = static_cast<std::size_t>(__builtin_ctzll(bits));
                double g = gram[i * n + j];
                if (g != 0.0)
                    add(t.blade & ~(std::uint64_t(1) << j), (k % 2 ? -g : g) * t.weight);
            }
            if (!(t.blade & (std::uint64_t(1) << i))) {
                int below = Popcount(t.blade & ((std::uint64_t(1) << i) - 1));
                add(t.blade | (std::uint64_t(1) << i), below % 2 ? -t.weight : t.weight);
            }
        }
        int k = 0;
        for (std::uint64_t bits = rest; bits; bits &= bits - 1, ++k) {
            std::size_t j = static_cast<std::size_t>(__builtin_ctzll(bits));
            double g = gram[i * n + j];
            if (g == 0.0)
                continue;
            const std::vector<BladeTerm> lower = Product(rest & ~(std::uint64_t(1) << j), b);
            for (const BladeTerm& t : lower) add(t.blade, (k % 2 ? g : -g) * t.weight);
        }
    }
    std::vector<BladeTerm> terms;
    for (std::uint64_t blade : order) {
        if (sum[blade] != 0.0)
            terms.push_back({blade, sum[blade]});
    }
    products_[at] = std::move(terms);
    known_[at] = true;
    return products_[at];
}

namespace {

// The blades of a result in sort-key order: names without "^" give every blade its own key.
void BuildResult(SumOfBlades& r, const std::vector<const Vector*>& vectors,
                 std::vector<std::pair<std::string, std::pair<std::vector<int>, double>>>& result) {
    std::sort(result.begin(), result.end(), [](const auto& p, const auto& q) { return p.first < q.first; });
    r.AssignZero();
    for (const auto& entry : result) {
        // Owned here until the sum holds it, so that a failed allocation on the way releases it.
        Utilities::ScopeDelete<Blade> blade(new Blade);
        for (int i : entry.second.first) {
            blade.object->vectors.InsertAfter(vectors[static_cast<std::size_t>(i)]->Clone(),
                                              blade.object->vectors.tail);
        }
        blade.object->coefficient.AssignNumber(entry.second.second);
        blade.object->canonical = true;
        r.blades.InsertAfter(blade.object, r.blades.tail);
        blade.object = nullptr;
    }
    CHECK_CANONICAL(r);
}

std::string KeyOfIndexes(const std::vector<const Vector*>& vectors, const std::vector<int>& indexes) {
    std::string key;
    for (int i : indexes) {
        if (!key.empty())
            key += '^';
        key += vectors[static_cast<std::size_t>(i)]->Name();
    }
    return key;
}

// Orthogonal metrics with more vectors than a bit set holds: blades as ascending index lists, merged
// pair by pair with the sign of the exchanges and the weight of the vectors that meet.
bool WideOrthogonalProduct(SumOfBlades& r, const Numbered& numbered, const std::vector<double>& gram) {
    const std::size_t n = numbered.vectors.size();
    std::unordered_map<std::string, std::size_t> slot;
    std::vector<std::pair<std::vector<int>, double>> sums;
    std::vector<int> merged;
    for (const auto& a : numbered.wideX) {
        for (const auto& b : numbered.wideY) {
            // Each term is one step of the work budget; past it the product stops (the rewriting it
            // falls back to stops at once too).
            if (!Utilities::WorkBudget::Charge())
                return false;
            const std::vector<int>& A = a.first;
            const std::vector<int>& B = b.first;
            double weight = a.second * b.second;
            int swaps = 0;
            merged.clear();
            std::size_t i = 0, j = 0;
            while (i < A.size() || j < B.size()) {
                if (j == B.size() || (i < A.size() && A[i] < B[j])) {
                    merged.push_back(A[i++]);
                } else if (i == A.size() || A[i] > B[j]) {
                    swaps += static_cast<int>(A.size() - i);
                    merged.push_back(B[j++]);
                } else {
                    std::size_t k = static_cast<std::size_t>(A[i]);
                    weight *= gram[k * n + k];
                    swaps += static_cast<int>(A.size() - i - 1);
                    ++i;
                    ++j;
                }
            }
            if (weight == 0.0)
                continue;
            if (swaps % 2)
                weight = -weight;
            std::string key(reinterpret_cast<const char*>(merged.data()), merged.size() * sizeof(int));
            auto found = slot.emplace(std::move(key), sums.size());
            if (found.second)
                sums.emplace_back(merged, 0.0);
            sums[found.first->second].second += weight;
        }
    }
    std::vector<std::pair<std::string, std::pair<std::vector<int>, double>>> result;
    for (auto& entry : sums) {
        if (!std::isfinite(entry.second))
            return false;
        if (entry.second != 0.0)
            result.push_back({KeyOfIndexes(numbered.vectors, entry.first), std::move(entry)});
    }
    BuildResult(r, numbered.vectors, result);
    return true;
}

}  // namespace

std::shared_ptr<BladeTable> CachedNonOrthogonalTable(const std::vector<const Vector*>& vectors,
                                                     const std::vector<double>& gram) {
    std::string key = KeyOf(vectors, gram);
    std::vector<CachedTable>& cache = Cache();
    auto found = std::find_if(cache.begin(), cache.end(), [&](const CachedTable& c) { return c.key == key; });
    if (found == cache.end()) {
        // The table is complete before the cache holds it: a failed allocation leaves no entry
        // without its inner products behind.
        std::shared_ptr<BladeTable> made(new BladeTable);
        made->orthogonal = false;
        made->gram = gram;
        CachedTable entry{key, std::move(made)};
        if (cache.size() >= kCachedTables)
            cache.erase(cache.begin());
        cache.push_back(std::move(entry));
        found = cache.end() - 1;
    }
    // The products run on the caller's vectors: the cache keeps numbers only.
    found->table->vectors = vectors;
    return found->table;
}

bool AssignNumericGeometricProduct(SumOfBlades& r, const SumOfBlades& X, const SumOfBlades& Y) {
    if (&X == &r || &Y == &r)
        return false;
    Numbered numbered;
    if (!Number(X, Y, numbered))
        return false;
    const std::size_t n = numbered.vectors.size();
    std::vector<double> gram(n * n);
    bool orthogonal = true;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            double g = numbered.vectors[i]->InnerProduct(*numbered.vectors[j]);
            gram[i * n + j] = g;
            if (i != j && g != 0.0)
                orthogonal = false;
        }
    }
    if (numbered.wide)
        return orthogonal && WideOrthogonalProduct(r, numbered, gram);
    BladeTable local;
    BladeTable* table = &local;
    if (orthogonal) {
        local.gram = gram;
        local.vectors = numbered.vectors;
    } else {
        if (n > static_cast<std::size_t>(BladeTable::kMaxTableVectors))
            return false;
        // The expansion pairs each vector with the ones after it: it needs a symmetric table.
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = 0; j < i; ++j) {
                if (gram[i * n + j] != gram[j * n + i])
                    return false;
            }
        }
        table = CachedNonOrthogonalTable(numbered.vectors, gram).get();
    }
    // Coefficients by blade: dense for small algebras, hashed for large ones.
    const bool dense = n <= 16;
    std::vector<double> denseSum(dense ? std::size_t(1) << n : 0, 0.0);
    std::vector<bool> touched(denseSum.size(), false);
    std::unordered_map<std::uint64_t, double> sparseSum;
    std::vector<std::uint64_t> order;
    for (const auto& a : numbered.x) {
        for (const auto& b : numbered.y) {
            if (!Utilities::WorkBudget::Charge())
                return false;
            double ab = a.second * b.second;
            for (const BladeTerm& t : table->Product(a.first, b.first)) {
                double term = ab * t.weight;
                if (dense) {
                    if (!touched[t.blade]) {
                        touched[t.blade] = true;
                        order.push_back(t.blade);
                    }
                    denseSum[t.blade] += term;
                } else {
                    auto inserted = sparseSum.emplace(t.blade, 0.0);
                    if (inserted.second)
                        order.push_back(t.blade);
                    inserted.first->second += term;
                }
            }
        }
    }
    table->vectors.clear();
    std::vector<std::pair<std::string, std::pair<std::vector<int>, double>>> result;
    for (std::uint64_t mask : order) {
        double c = dense ? denseSum[mask] : sparseSum[mask];
        if (!std::isfinite(c))
            return false;
        if (c == 0.0)
            continue;
        std::vector<int> indexes;
        for (std::uint64_t bits = mask; bits; bits &= bits - 1) indexes.push_back(__builtin_ctzll(bits));
        std::string key = KeyOfIndexes(numbered.vectors, indexes);
        result.push_back({std::move(key), {std::move(indexes), c}});
    }
    BuildResult(r, numbered.vectors, result);
    return true;
}

bool ReverseNumerically(SumOfBlades& m) {
    Numbered numbered;
    SumOfBlades none;
    if (!Number(m, none, numbered))
        return false;
    // The rewriting turns a blade into products of its vectors less their inner products, so its
    // reverse is the blade's sign of reversion only when each pair's inner product reads the same both ways.
    const std::size_t n = numbered.vectors.size();
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (numbered.vectors[i]->InnerProduct(*numbered.vectors[j]) !=
                numbered.vectors[j]->InnerProduct(*numbered.vectors[i])) {
                return false;
            }
        }
    }
    for (List::Item* it = m.blades.head; it;) {
        List::Item* next = it->next;
        auto* blade = static_cast<Blade*>(it);
        double c = blade->coefficient.NumberValue();
        int k = blade->Grade();
        if (c == 0.0) {
            m.blades.Remove(blade, true);
        } else if ((k * (k - 1) / 2) % 2 != 0) {
            blade->coefficient.AssignNumber(-c);
        }
        it = next;
    }
    CHECK_CANONICAL(m);
    return true;
}

}  // namespace GeometricAlgebra
