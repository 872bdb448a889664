// The numeric products on bit-set blades: numbering the vectors, the qualifying check, the orthogonal
// sign and weight, the cached tables of non-orthogonal metrics, the contractions and the way back to blades.
#include "geometry/blade_table.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "containers/name_ranks.h"
#include "containers/work_budget.h"
#include "geometry/rewritten_products.h"
#include "geometry/wide_blades.h"

namespace GeometricAlgebra {

using ScalarAlgebra::Expression;
using ScalarAlgebra::RationalExpression;
using Utilities::List;

namespace {

using Mask = std::uint64_t;

// A vector of trivially destructible elements whose first N live in the object itself, so that the
// operands and results of small products take no allocation.
template <typename T, std::size_t N>
class SmallVector {
    static_assert(std::is_trivially_destructible<T>::value, "elements are never destroyed");

  public:
    SmallVector() {}
    SmallVector(const SmallVector&) = delete;
    SmallVector& operator=(const SmallVector&) = delete;

    template <typename... Arguments>
    void emplace_back(Arguments&&... arguments) {
        if (size_ == capacity_)
            Reserve(2 * capacity_);
        new (data_ + size_) T(std::forward<Arguments>(arguments)...);
        ++size_;
    }
    void push_back(const T& value) { emplace_back(value); }
    void reserve(std::size_t n) {
        if (n > capacity_)
            Reserve(n);
    }
    void clear() { size_ = 0; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }

  private:
    void Reserve(std::size_t n) {
        std::unique_ptr<T[]> larger(new T[n]);
        std::copy(data_, data_ + size_, larger.get());
        heap_ = std::move(larger);
        data_ = heap_.get();
        capacity_ = n;
    }
    union Storage {
        Storage() {}
        T items[N];
    } inline_;
    T* data_ = inline_.items;
    std::size_t size_ = 0;
    std::size_t capacity_ = N;
    std::unique_ptr<T[]> heap_;
};

using Terms = SmallVector<std::pair<Mask, double>, 64>;
using Indexes = SmallVector<int, 128>;

bool PlainNumber(const RationalExpression& c, double& value) {
    if (!c.HasUnitDenominator() || c.numerator.terms.count > 1)
        return false;
    if (c.numerator.terms.count == 0) {
        value = 0.0;
        return true;
    }
    const auto* term = static_cast<const Expression::Term*>(c.numerator.terms.head);
    if (term->variables.count != 0)
        return false;
    value = term->coefficient;  // over the denominator 1, as NumberValue reads it
    return std::isfinite(value);
}

int Popcount(Mask x) {
    x = x - ((x >> 1) & 0x5555555555555555ull);
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0full;
    return static_cast<int>((x * 0x0101010101010101ull) >> 56);
}

bool OddParity(Mask x) {
    return __builtin_parityll(x) != 0;
}

// Bit j: the parity of the bits of a above j.
Mask ParityAbove(Mask a) {
    Mask t = a >> 1;
    t ^= t >> 1;
    t ^= t >> 2;
    t ^= t >> 4;
    t ^= t >> 8;
    t ^= t >> 16;
    t ^= t >> 32;
    return t;
}

// True when bringing a b (each in index order) into index order takes an odd number of exchanges:
// every vector of b passes the vectors of a with a larger index.
bool OddExchanges(Mask a, Mask b) {
    return OddParity(ParityAbove(a) & b);
}

int Lowest(Mask x) {
    return __builtin_ctzll(x);
}

int Highest(Mask x) {
    return 63 - __builtin_clzll(x);
}

Mask Bit(int i) {
    return Mask(1) << i;
}

// The vectors of one or two multivectors in name order and their blades as bit sets (index lists past
// a bit set), with the names kept for ordering the result.
struct Numbered {
    std::vector<const Vector*> vectors;  // borrowed, one per name, in name order
    SmallVector<const char*, 32> names;
    Terms x, y;               // bit sets, up to 64 vectors
    WideBlades wideX, wideY;  // lists of vector numbers, past 64 vectors
    bool wide = false;
};

// The number of distinct names looked up one by one; more are sorted and searched.
const std::size_t kLinearNames = 24;

// The index of each vector of the blades of X and Y (in blade order) among the distinct names in name
// order. The vectors of one basis name share their name text, so a name is found by its address first.
bool NumberVectors(const SumOfBlades& X, const SumOfBlades& Y, std::vector<const Vector*>& vectors,
                   Indexes& indexes) {
    const Vector* seen[kLinearNames];
    const char* seenNames[kLinearNames];
    std::size_t count = 0;
    bool many = false;
    for (const SumOfBlades* m : {&X, &Y}) {
        for (const List::Item* it = m->blades.head; it && !many; it = it->next) {
            const auto* blade = static_cast<const Blade*>(it);
            if (!blade->canonical)
                return false;
            for (const List::Item* v = blade->vectors.head; v; v = v->next) {
                const auto* vector = static_cast<const Vector*>(v);
                const char* name = vector->Name();
                std::size_t k = 0;
                while (k < count && seenNames[k] != name) ++k;
                if (k == count) {
                    k = 0;
                    while (k < count && std::strcmp(seenNames[k], name) != 0) ++k;
                }
                if (k == count) {
                    // A composite vector or an empty name (whose blade's key reads as the scalar's).
                    if (*name == '\0' || std::strchr(name, '^'))
                        return false;
                    if (count == kLinearNames) {
                        many = true;
                        break;
                    }
                    seen[count] = vector;
                    seenNames[count++] = name;
                }
                indexes.push_back(static_cast<int>(k));
            }
        }
    }
    if (many) {
        indexes.clear();
        if (!CollectVectorsByName({&X, &Y}, vectors))
            return false;
        for (const SumOfBlades* m : {&X, &Y}) {
            for (const List::Item* it = m->blades.head; it; it = it->next) {
                for (const List::Item* v = static_cast<const Blade*>(it)->vectors.head; v; v = v->next)
                    indexes.push_back(IndexOfVectorName(vectors, static_cast<const Vector*>(v)->Name()));
            }
        }
        return true;
    }
    int order[kLinearNames], rank[kLinearNames];
    for (std::size_t k = 0; k < count; ++k) order[k] = static_cast<int>(k);
    std::sort(order, order + count, [&](int a, int b) {
        return std::strcmp(seenNames[static_cast<std::size_t>(a)], seenNames[static_cast<std::size_t>(b)]) <
               0;
    });
    vectors.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        rank[static_cast<std::size_t>(order[k])] = static_cast<int>(k);
        vectors.push_back(seen[static_cast<std::size_t>(order[k])]);
    }
    for (int& index : indexes) index = rank[static_cast<std::size_t>(index)];
    return true;
}

bool Number(const SumOfBlades& X, const SumOfBlades& Y, Numbered& out) {
    Indexes indexes;
    indexes.reserve(static_cast<std::size_t>(X.blades.count + Y.blades.count) * 2);
    if (!NumberVectors(X, Y, out.vectors, indexes))
        return false;
    out.names.reserve(out.vectors.size());
    for (const Vector* v : out.vectors) out.names.push_back(v->Name());
    out.x.reserve(static_cast<std::size_t>(X.blades.count));
    out.y.reserve(static_cast<std::size_t>(Y.blades.count));
    out.wide = out.vectors.size() > static_cast<std::size_t>(BladeTable::kMaxVectors);
    std::size_t at = 0;
    for (int side = 0; side < 2; ++side) {
        const SumOfBlades& m = side == 0 ? X : Y;
        Terms& terms = side == 0 ? out.x : out.y;
        WideBlades& wideTerms = side == 0 ? out.wideX : out.wideY;
        if (out.wide)
            wideTerms.Reserve(static_cast<std::size_t>(m.blades.count), indexes.size());
        for (const List::Item* it = m.blades.head; it; it = it->next) {
            const auto* blade = static_cast<const Blade*>(it);
            double c = 0.0;
            if (!PlainNumber(blade->coefficient, c))
                return false;
            Mask mask = 0;
            int previous = -1;
            for (int k = 0; k < blade->vectors.count; ++k) {
                int i = indexes[at++];
                // Canonical order with distinct vectors: strictly increasing indexes.
                if (i <= previous)
                    return false;
                previous = i;
                if (out.wide) {
                    wideTerms.AddVector(static_cast<std::uint32_t>(i));
                } else {
                    mask |= Bit(i);
                }
            }
            if (out.wide) {
                wideTerms.EndBlade(c);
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

// Sums of coefficients by blade, in any order (results are sorted later): dense for small algebras,
// hashed for large ones.
class Accumulator {
  public:
    // Dense when every blade of the vectors has a place and the pairs of blades fill enough of them
    // (a product of two vectors in sixteen dimensions clears no array of 65536 sums).
    Accumulator(std::size_t vectors, std::size_t pairs)
        : dense_(vectors <= 10 || (vectors <= 16 && (std::size_t(1) << vectors) <= 16 * pairs)) {
        const std::size_t expected =
            vectors < 12 ? std::min(pairs, std::size_t(1) << vectors) : std::min<std::size_t>(pairs, 4096);
        if (!dense_) {
            order_.reserve(expected);
            return;
        }
        size_ = std::size_t(1) << vectors;
        scan_ = size_ <= kScanned;
        if (!scan_)
            order_.reserve(expected);
        const std::size_t size = size_;
        if (size <= kInline) {
            sum_ = inlineSum_;
            touched_ = inlineTouched_;
            std::fill(sum_, sum_ + size, 0.0);
            std::fill(touched_, touched_ + size, false);
        } else {
            heapSum_.assign(size, 0.0);
            heapTouched_.reset(new bool[size]());
            sum_ = heapSum_.data();
            touched_ = heapTouched_.get();
        }
    }
    Accumulator(const Accumulator&) = delete;
    Accumulator& operator=(const Accumulator&) = delete;

    // Inline where small products spend their time, the rest out of line.
    void Add(Mask blade, double c) {
        if (scan_) {
            sum_[blade] += c;
        } else {
            AddRecorded(blade, c);
        }
    }
    // The blades whose sum is not 0; false when a sum is not finite. A small product reads them in
    // the order of order (all 2^n blades of its n vectors) when given, in any order otherwise.
    bool Collect(Terms& out, const std::uint8_t* order) const {
        if (scan_ && order) {
            for (std::size_t k = 0; k < size_; ++k) {
                const Mask blade = order[k];
                if (!std::isfinite(sum_[blade]))
                    return false;
                if (sum_[blade] != 0.0)
                    out.emplace_back(blade, sum_[blade]);
            }
            return true;
        }
        if (scan_) {
            for (Mask blade = 0; blade < size_; ++blade) {
                if (!std::isfinite(sum_[blade]))
                    return false;
                if (sum_[blade] != 0.0)
                    out.emplace_back(blade, sum_[blade]);
            }
            return true;
        }
        out.reserve(order_.size());
        for (Mask blade : order_) {
            double c = dense_ ? sum_[blade] : sparse_.at(blade);
            if (!std::isfinite(c))
                return false;
            if (c != 0.0)
                out.emplace_back(blade, c);
        }
        return true;
    }

  private:
    __attribute__((noinline)) void AddRecorded(Mask blade, double c) {
        if (dense_) {
            if (!touched_[blade]) {
                touched_[blade] = true;
                order_.push_back(blade);
            }
            sum_[blade] += c;
        } else {
            auto inserted = sparse_.emplace(blade, 0.0);
            if (inserted.second)
                order_.push_back(blade);
            inserted.first->second += c;
        }
    }

    static const std::size_t kInline = 256;
    // Up to this many blades every sum is read at the end (a blade never added holds 0), so adding
    // keeps no record of the blades met.
    static const std::size_t kScanned = 64;
    bool dense_;
    bool scan_ = false;
    std::size_t size_ = 0;
    double* sum_ = nullptr;
    bool* touched_ = nullptr;
    double inlineSum_[kInline];
    bool inlineTouched_[kInline];
    std::vector<double> heapSum_;
    std::unique_ptr<bool[]> heapTouched_;
    std::unordered_map<Mask, double> sparse_;
    SmallVector<Mask, 256> order_;
};

// The pairs of blades of a product.
std::size_t Pairs(const Numbered& numbered) {
    return numbered.x.size() * numbered.y.size();
}

// True when no name of the vectors of used (bits of names, which are in name order) begins another:
// a name that begins a later one begins the next.
bool NoNameBeginsAnother(const char* const* names, Mask used) {
    for (int k = used ? Lowest(used) : 0; used && k < Highest(used); ++k) {
        const char* a = names[k];
        const char* b = names[k + 1];
        while (*a && *a == *b) {
            ++a;
            ++b;
        }
        if (*a == '\0')
            return false;
    }
    return true;
}

// The blades of n vectors for n up to 6, in lexicographic order of their lists of vector numbers: the
// sort-key order where no name begins another. Each list is followed by itself and one more number
// past its last, or by its last number's successor once no more numbers fit.
struct ListOrders {
    static const int kVectors = 6;
    constexpr ListOrders() : of() {
        for (int n = 0; n <= kVectors; ++n) {
            std::uint8_t blade = 0;
            for (int k = 0; k < (1 << n); ++k) {
                of[n][k] = blade;
                if (k + 1 == (1 << n))
                    break;
                int last = 7;
                while (last >= 0 && !(blade & (1 << last))) --last;
                if (last + 1 < n) {
                    blade = static_cast<std::uint8_t>(blade | (1 << (last + 1)));
                } else {
                    blade = static_cast<std::uint8_t>(blade & ~(1 << last));
                    int before = last - 1;
                    while (before >= 0 && !(blade & (1 << before))) --before;
                    if (before >= 0)
                        blade = static_cast<std::uint8_t>((blade & ~(1 << before)) | (1 << (before + 1)));
                }
            }
        }
    }
    std::uint8_t of[kVectors + 1][1 << kVectors];
};
constexpr ListOrders kListOrders;

// Each list of kListOrders before the next, with the rule of KeyOrder for names that begin no other:
// 2^n blades in strictly increasing order are every blade of n vectors once.
constexpr bool InListOrder() {
    for (int n = 0; n <= ListOrders::kVectors; ++n) {
        for (int k = 0; k + 1 < (1 << n); ++k) {
            const int x = kListOrders.of[n][k], y = kListOrders.of[n][k + 1];
            const int differ = x ^ y, lowest = differ & -differ, above = ~(lowest | (lowest - 1));
            if (x >= (1 << n) || y >= (1 << n) || differ == 0 ||
                !((x & lowest) ? (y & above) != 0 : (x & above) == 0))
                return false;
        }
    }
    return true;
}
static_assert(InListOrder(), "the lists of vector numbers in sort-key order");

// Sort-key order of bit-set blades (the names of the vectors joined by "^"), without building keys:
// past the vectors both hold, the keys differ where the next names differ or one of them ends, and a
// name ending inside the other reads "^" when more vectors follow, the end of the key when none do.
class KeyOrder {
  public:
    // The order of blades of the vectors of used (bits of names, which are in name order).
    KeyOrder(const char* const* names, Mask used)
        : names_(names), prefixFree_(NoNameBeginsAnother(names, used)) {}
    bool operator()(Mask x, Mask y) const {
        if (x == y)
            return false;
        Mask differ = x ^ y;
        if (prefixFree_) {
            // No name begins another (a name beginning a later one begins the next): the blade with
            // the lowest vector not in both comes first unless it is the other's vectors and more.
            const Mask lowest = differ & (~differ + 1), above = ~(lowest | (lowest - 1));
            return (x & lowest) ? (y & above) != 0 : (x & above) == 0;
        }
        Mask shared = (differ & (~differ + 1)) - 1;  // the bits below the lowest difference
        Mask restX = x & ~shared, restY = y & ~shared;
        if (!restX)
            return true;
        if (!restY)
            return false;
        return Utilities::CompareNameTokens(
                   names_[static_cast<std::size_t>(Lowest(restX))], (restX & (restX - 1)) != 0,
                   names_[static_cast<std::size_t>(Lowest(restY))], (restY & (restY - 1)) != 0) < 0;
    }

  private:
    const char* const* names_;
    bool prefixFree_;
};

// The multivector of bit-set blades over vectors in name order: the entries (a blade and what gives its
// coefficient) sorted into sort-key order and appended, each blade made once from clones of the
// vectors; set(entry, coefficient) gives each its coefficient, false when that fails.
template <typename Entries, typename SetCoefficient>
bool AppendInKeyOrder(SumOfBlades& r, const Vector* const* vectors, const char* const* names, Entries& entries,
                      SetCoefficient set) {
    Mask used = 0;
    for (const auto& entry : entries) used |= entry.first;
    KeyOrder less(names, used);
    std::sort(entries.begin(), entries.end(),
              [&](const auto& p, const auto& q) { return less(p.first, q.first); });
    r.AssignZero();
    for (const auto& entry : entries) {
        // Owned here until the sum holds it, so that a failed allocation on the way releases it.
        Utilities::ScopeDelete<Blade> blade(new Blade);
        for (Mask bits = entry.first; bits; bits &= bits - 1) {
            blade.object->vectors.InsertAfter(vectors[static_cast<std::size_t>(Lowest(bits))]->Clone(),
                                              blade.object->vectors.tail);
        }
        if (!set(entry, blade.object->coefficient))
            return false;
        blade.object->canonical = true;
        r.blades.InsertAfter(blade.object, r.blades.tail);
        blade.object = nullptr;
    }
    CHECK_CANONICAL(r);
    return true;
}

// A new blade's coefficient is 0 over 1: the numerator alone takes the number.
bool SetNumber(const std::pair<Mask, double>& entry, RationalExpression& coefficient) {
    coefficient.numerator.AssignNumber(entry.second);
    return true;
}

std::vector<const char*> NamesOf(const std::vector<const Vector*>& vectors) {
    std::vector<const char*> names(vectors.size());
    for (std::size_t i = 0; i < vectors.size(); ++i) names[i] = vectors[i]->Name();
    return names;
}

// The result from its blades (sums not 0, in any order).
void BuildResult(SumOfBlades& r, const Numbered& numbered, Terms& terms) {
    AppendInKeyOrder(r, numbered.vectors.data(), numbered.names.begin(), terms, SetNumber);
}

bool Finish(SumOfBlades& r, const Numbered& numbered, const Accumulator& sums) {
    Terms terms;
    const std::size_t n = numbered.vectors.size();
    // The result's blades then come in order: its sort finds them so.
    const bool listed = n <= ListOrders::kVectors &&
                        NoNameBeginsAnother(numbered.names.begin(), Bit(static_cast<int>(n)) - 1);
    if (!sums.Collect(terms, listed ? kListOrders.of[n] : nullptr))
        return false;
    BuildResult(r, numbered, terms);
    return true;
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

bool GramOf(const std::vector<const Vector*>& vectors, std::vector<double>& gram, bool& orthogonal) {
    const std::size_t n = vectors.size();
    gram.resize(n * n);
    orthogonal = true;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            double g = vectors[i]->InnerProduct(*vectors[j]);
            if (!std::isfinite(g))
                return false;
            gram[i * n + j] = g;
            if (i != j && g != 0.0)
                orthogonal = false;
        }
    }
    return true;
}

int IndexOfVectorName(const std::vector<const Vector*>& vectors, const char* name) {
    auto it = std::lower_bound(vectors.begin(), vectors.end(), name,
                               [](const Vector* v, const char* n) { return std::strcmp(v->Name(), n) < 0; });
    return it != vectors.end() && std::strcmp((*it)->Name(), name) == 0
               ? static_cast<int>(it - vectors.begin())
               : -1;
}

BladeTable::~BladeTable() = default;

const std::vector<BladeTerm>& BladeTable::Reverse(std::uint64_t a) {
    auto known = reversed_.find(a);
    if (known != reversed_.end())
        return known->second;
    std::vector<BladeTerm> terms;
    if (!RewrittenReverse(gram, vectors.size(), a, terms)) {
        scratch_.clear();
        return scratch_;
    }
    return reversed_.emplace(a, std::move(terms)).first->second;
}

const std::vector<BladeTerm>& BladeTable::Product(std::uint64_t a, std::uint64_t b) {
    const std::size_t n = vectors.size();
    if (orthogonal) {
        scratch_.clear();
        double weight = OddExchanges(a, b) ? -1.0 : 1.0;
        for (std::uint64_t common = a & b; common; common &= common - 1) {
            int i = __builtin_ctzll(common);
            weight *= gram[static_cast<std::size_t>(i) * n + static_cast<std::size_t>(i)];
        }
        if (weight != 0.0)
            scratch_.push_back({a ^ b, weight});
        return scratch_;
    }
    if (rewritten) {
        auto known = rewritten_.find({a, b});
        if (known != rewritten_.end())
            return known->second;
        std::vector<BladeTerm> terms;
        if (!RewrittenProduct(gram, n, a, b, terms)) {
            scratch_.clear();
            return scratch_;
        }
        return rewritten_.emplace(std::make_pair(a, b), std::move(terms)).first->second;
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

// The table for the products of a call: the local one of an orthogonal metric, or the cached one of a
// non-orthogonal metric (gram may be taken), held in shared. The caller puts the vectors the table held before (previous)
// back after the call.
BladeTable* TableFor(const Numbered& numbered, std::vector<double>& gram, bool orthogonal, BladeTable& local,
                     std::shared_ptr<BladeTable>& shared, std::vector<const Vector*>& previous) {
    const std::size_t n = numbered.vectors.size();
    if (orthogonal) {
        // The products of an orthogonal metric read the squares alone, never the vectors.
        local.gram.swap(gram);
        return &local;
    }
    if (n > static_cast<std::size_t>(BladeTable::kMaxVectors))
        return nullptr;
    shared = CachedNonOrthogonalTable(numbered.vectors, gram, &previous);
    return shared.get();
}

// The grades of the blades of a table of at most 8 vectors, looked up.
struct TableGrades {
    constexpr TableGrades() : of() {
        for (int blade = 0; blade < 256; ++blade) {
            for (int bits = blade; bits; bits &= bits - 1) ++of[blade];
        }
    }
    std::uint8_t of[256];
};
constexpr TableGrades kTableGrades;

// target(i, j): the grade a graded product keeps of the product of blades of grades i and j, -1 for
// none, kEveryGrade for the geometric product itself.

// The sum of the products of every pair of blades, each pair one step of the work budget, keeping
// the grade target(i, j) of each; false when the budget stops the product.
template <typename Target>
bool SumOfProducts(const Numbered& numbered, BladeTable& table, Accumulator& sums, Target target) {
    const std::size_t n = numbered.vectors.size();
    // Squares of 1, -1 or 0 only (orthonormal and degenerate bases): the weight of a pair is its sign,
    // negated once per vector of square -1 the blades share, or 0 when they share a null vector.
    bool unitSquares = table.orthogonal;
    Mask negativeSquares = 0, zeroSquares = 0;
    for (std::size_t v = 0; v < n && unitSquares; ++v) {
        double g = table.gram[v * n + v];
        if (g == -1.0) {
            negativeSquares |= Bit(static_cast<int>(v));
        } else if (g == 0.0) {
            zeroSquares |= Bit(static_cast<int>(v));
        } else if (g != 1.0) {
            unitSquares = false;
        }
    }
    const bool smallTable = n <= 8;  // its blades' grades are looked up
    // The steps of a row are taken at once: the pairs it keeps, counted by the grades of y's blades.
    std::uint64_t ofGrade[BladeTable::kMaxVectors + 1] = {};
    int topGrade = 0;
    SmallVector<int, 64> gradesY;
    for (const auto& b : numbered.y) {
        const int j = Popcount(b.first);
        gradesY.push_back(j);
        ++ofGrade[j];
        topGrade = std::max(topGrade, j);
    }
    if (unitSquares && target(0, 0) == kEveryGrade) {
        // The geometric product in an orthonormal or degenerate basis, with its tests out of the loop.
        for (const auto& a : numbered.x) {
            const Mask above = ParityAbove(a.first);
            if (!Utilities::WorkBudget::Charge(numbered.y.size()))
                return false;
            for (const auto& b : numbered.y) {
                const Mask common = a.first & b.first;
                if (common & zeroSquares)
                    continue;
                const double ab = a.second * b.second;
                const bool odd = OddParity((above & b.first) ^ (common & negativeSquares));
                sums.Add(a.first ^ b.first, odd ? -ab : ab);
            }
        }
        return true;
    }
    for (const auto& a : numbered.x) {
        const int i = Popcount(a.first);
        const Mask above = ParityAbove(a.first);
        std::uint64_t kept = 0;
        for (int j = 0; j <= topGrade; ++j) kept += target(i, j) == -1 ? 0 : ofGrade[j];
        if (!Utilities::WorkBudget::Charge(kept))
            return false;
        const int* gradeY = gradesY.begin();
        for (const auto& b : numbered.y) {
            const int k = target(i, *gradeY++);
            if (k == -1)
                continue;
            const double ab = a.second * b.second;
            if (table.orthogonal) {
                const Mask product = a.first ^ b.first;
                if (k != kEveryGrade && Popcount(product) != k)
                    continue;
                const Mask common = a.first & b.first;
                if (unitSquares) {
                    // The parity of the exchanges and of the shared vectors of square -1 at once.
                    if (!(common & zeroSquares))
                        sums.Add(product,
                                 OddParity((above & b.first) ^ (common & negativeSquares)) ? -ab : ab);
                    continue;
                }
                double weight = OddExchanges(a.first, b.first) ? -1.0 : 1.0;
                for (Mask bits = common; bits; bits &= bits - 1) {
                    std::size_t v = static_cast<std::size_t>(Lowest(bits));
                    weight *= table.gram[v * n + v];
                }
                if (weight != 0.0)
                    sums.Add(product, ab * weight);
                continue;
            }
            for (const BladeTerm& t : table.Product(a.first, b.first)) {
                if (k == kEveryGrade || (smallTable ? kTableGrades.of[t.blade] : Popcount(t.blade)) == k)
                    sums.Add(t.blade, ab * t.weight);
            }
        }
    }
    return true;
}

// The product of the numbered blades on the table of their metric, keeping the grade target(i, j) of
// each pair; tabled false (and r untouched) when the metric has none.
template <typename Target>
bool ProductOnTable(SumOfBlades& r, const Numbered& numbered, std::vector<double>& gram, bool orthogonal,
                    Target target, bool& tabled) {
    BladeTable local;
    std::shared_ptr<BladeTable> shared;
    std::vector<const Vector*> previous;
    BladeTable* table = TableFor(numbered, gram, orthogonal, local, shared, previous);
    tabled = table != nullptr;
    if (!table)
        return false;
    Accumulator sums(numbered.vectors.size(), Pairs(numbered));
    // A rewritten product stopped by the budget is empty: the budget tells.
    bool done = SumOfProducts(numbered, *table, sums, target) &&
                Utilities::WorkBudget::Stopped() == Utilities::WorkBudget::NOT_STOPPED;
    table->vectors.swap(previous);
    return done && Finish(r, numbered, sums);
}

template <typename Target>
bool AssignNumericProduct(SumOfBlades& r, const SumOfBlades& X, const SumOfBlades& Y, Target target) {
    if (&X == &r || &Y == &r)
        return false;
    Numbered numbered;
    if (!Number(X, Y, numbered))
        return false;
    if (numbered.wide) {
        WideMetric metric;
        return WideMetricOf(numbered.vectors, metric) && metric.orthogonal &&
               AssignWideOrthogonalProduct(r, numbered.vectors, metric.squares, numbered.wideX, numbered.wideY,
                                           static_cast<GradeTarget>(target));
    }
    std::vector<double> gram;
    bool orthogonal = true;
    if (!GramOf(numbered.vectors, gram, orthogonal))
        return false;
    bool tabled = false;
    return ProductOnTable(r, numbered, gram, orthogonal, target, tabled);
}

// v . C for the vector of index v and the blades of t, into out (like blades summed): each vector c_i
// of C in its place i (from 0) gives (-1)^i (v . c_i) times C without c_i, and flip negates the whole
// when C has an even grade (C . v instead of v . C). Only v's partners (v . c_i not 0) give a term;
// terms that come out 0 are left out.
void ContractVector(const std::vector<double>& gram, std::size_t n, std::size_t v, Mask partners,
                    bool fromRight, const Terms& t, Terms& out) {
    out.clear();
    for (const auto& blade : t) {
        if (blade.second == 0.0)
            continue;
        const bool flip = fromRight && Popcount(blade.first) % 2 == 0;
        for (Mask bits = blade.first & partners; bits; bits &= bits - 1) {
            const std::size_t j = static_cast<std::size_t>(Lowest(bits));
            const bool odd = Popcount(blade.first & (Bit(static_cast<int>(j)) - 1)) % 2 != 0;
            double term = blade.second * gram[v * n + j];
            if (odd != flip)
                term = -term;
            if (term == 0.0)
                continue;
            const Mask rest = blade.first & ~Bit(static_cast<int>(j));
            auto like = std::find_if(out.begin(), out.end(), [&](const auto& e) { return e.first == rest; });
            if (like == out.end()) {
                out.emplace_back(rest, term);
            } else {
                like->second += term;
            }
        }
    }
}

}  // namespace

std::shared_ptr<BladeTable> CachedNonOrthogonalTable(const std::vector<const Vector*>& vectors,
                                                     const std::vector<double>& gram,
                                                     std::vector<const Vector*>* previous) {
    std::string key = KeyOf(vectors, gram);
    std::vector<CachedTable>& cache = Cache();
    auto found = std::find_if(cache.begin(), cache.end(), [&](const CachedTable& c) { return c.key == key; });
    if (found == cache.end()) {
        // The table is complete before the cache holds it: a failed allocation leaves no entry
        // without its inner products behind.
        std::shared_ptr<BladeTable> made(new BladeTable);
        made->orthogonal = false;
        made->gram = gram;
        // The expansion pairs each vector with the ones after it: it needs a symmetric table.
        const std::size_t n = vectors.size();
        made->rewritten = n > static_cast<std::size_t>(BladeTable::kMaxTableVectors);
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = 0; j < i; ++j) {
                if (gram[i * n + j] != gram[j * n + i])
                    made->rewritten = true;
            }
        }
        CachedTable entry{key, std::move(made)};
        if (cache.size() >= kCachedTables)
            cache.erase(cache.begin());
        cache.push_back(std::move(entry));
        found = cache.end() - 1;
    }
    // The products run on the caller's vectors: the cache keeps numbers only.
    if (previous)
        previous->swap(found->table->vectors);
    found->table->vectors = vectors;
    return found->table;
}

bool AssignNumericGeometricProduct(SumOfBlades& r, const SumOfBlades& X, const SumOfBlades& Y) {
    return AssignNumericProduct(r, X, Y, [](int, int) { return kEveryGrade; });
}

bool AssignNumericGradedProduct(SumOfBlades& r, const SumOfBlades& X, const SumOfBlades& Y,
                                GradedProduct kind) {
    switch (kind) {
        case GradedProduct::LEFT_CONTRACTION:
            return AssignNumericProduct(r, X, Y, [](int i, int j) { return j >= i ? j - i : -1; });
        case GradedProduct::RIGHT_CONTRACTION:
            return AssignNumericProduct(r, X, Y, [](int i, int j) { return i >= j ? i - j : -1; });
        case GradedProduct::SCALAR_PRODUCT:
            return AssignNumericProduct(r, X, Y, [](int, int) { return 0; });
    }
    return false;
}

bool AssignNumericOuterProduct(SumOfBlades& r, const SumOfBlades& X, const SumOfBlades& Y) {
    if (&X == &r || &Y == &r)
        return false;
    Numbered numbered;
    if (!Number(X, Y, numbered))
        return false;
    if (numbered.wide)
        return AssignWideOuterProduct(r, numbered.vectors, numbered.wideX, numbered.wideY);
    Accumulator sums(numbered.vectors.size(), Pairs(numbered));
    for (const auto& a : numbered.x) {
        const Mask above = ParityAbove(a.first);
        if (!Utilities::WorkBudget::Charge(numbered.y.size()))
            return false;
        for (const auto& b : numbered.y) {
            if (a.first & b.first)
                continue;
            // The product of the coefficients, then the sign of the order, as a blade's own product.
            double c = a.second * b.second;
            sums.Add(a.first | b.first, OddParity(above & b.first) ? -c : c);
        }
    }
    return Finish(r, numbered, sums);
}

bool AssignNumericInnerProduct(SumOfBlades& r, const SumOfBlades& X, const SumOfBlades& Y) {
    if (&X == &r || &Y == &r)
        return false;
    Numbered numbered;
    if (!Number(X, Y, numbered))
        return false;
    if (numbered.wide) {
        WideMetric metric;
        return WideMetricOf(numbered.vectors, metric) &&
               AssignWideInnerProduct(r, numbered.vectors, metric, numbered.wideX, numbered.wideY);
    }
    std::vector<double> gram;
    bool orthogonal = true;
    if (!GramOf(numbered.vectors, gram, orthogonal))
        return false;
    const std::size_t n = numbered.vectors.size();
    // In a symmetric metric the contraction of two blades is the grade |i - j| part of their
    // geometric product, whose expansions the metric's table holds once (the steps below redo them
    // for every pair). Elsewhere a product is rewritten, which need not give the contractions.
    bool expanded = !orthogonal && n <= static_cast<std::size_t>(BladeTable::kMaxTableVectors);
    for (std::size_t i = 0; i < n && expanded; ++i) {
        for (std::size_t j = 0; j < i; ++j) expanded = expanded && gram[i * n + j] == gram[j * n + i];
    }
    if (expanded) {
        bool tabled = false;
        bool done = ProductOnTable(
            r, numbered, gram, orthogonal, [](int i, int j) { return i > j ? i - j : j - i; }, tabled);
        if (tabled)
            return done;
    }
    // partners[v]: the vectors whose inner product with v (v on the left) is not 0.
    SmallVector<Mask, 64> partners;
    for (std::size_t v = 0; v < n; ++v) {
        Mask m = 0;
        for (std::size_t j = 0; j < n; ++j) {
            if (gram[v * n + j] != 0.0)
                m |= Bit(static_cast<int>(j));
        }
        partners.push_back(m);
    }
    Accumulator sums(n, Pairs(numbered));
    Terms first, second;
    for (const auto& a : numbered.x) {
        const Mask A = a.first;
        const int gradeA = Popcount(A);
        if (!Utilities::WorkBudget::Charge(numbered.y.size()))
            return false;
        for (const auto& b : numbered.y) {
            const Mask B = b.first;
            const int gradeB = Popcount(B);
            // A scalar multiplies the other blade.
            if (gradeB < gradeA ? gradeB == 0 : gradeA == 0) {
                sums.Add(gradeB < gradeA ? A : B, a.second * b.second);
                continue;
            }
            // The contracted blade carries its coefficient through the steps, the other one's
            // coefficient multiplies at the end: from the right the vectors of B in order, from the
            // left those of A from the last.
            const bool fromRight = gradeB < gradeA;
            const Mask contracted = fromRight ? A : B, vectors = fromRight ? B : A;
            const double carried = fromRight ? a.second : b.second, last = fromRight ? b.second : a.second;
            if (orthogonal) {
                if (vectors & ~contracted)
                    continue;
                double c = carried;
                Mask C = contracted;
                for (Mask bits = vectors; bits;) {
                    const int v = fromRight ? Lowest(bits) : Highest(bits);
                    bits &= ~Bit(v);
                    const bool flip = fromRight && Popcount(C) % 2 == 0;
                    c *= gram[static_cast<std::size_t>(v) * n + static_cast<std::size_t>(v)];
                    if ((Popcount(C & (Bit(v) - 1)) % 2 != 0) != flip)
                        c = -c;
                    C &= ~Bit(v);
                }
                if (c != 0.0)
                    sums.Add(C, c * last);
                continue;
            }
            // A vector without a partner in the contracted blade makes the whole contraction 0.
            bool partnered = true;
            for (Mask bits = vectors; bits && partnered; bits &= bits - 1)
                partnered = (partners[static_cast<std::size_t>(Lowest(bits))] & contracted) != 0;
            if (!partnered)
                continue;
            Terms* t = &first;
            Terms* spare = &second;
            t->clear();
            t->emplace_back(contracted, carried);
            for (Mask bits = vectors; bits && !t->empty();) {
                const int v = fromRight ? Lowest(bits) : Highest(bits);
                bits &= ~Bit(v);
                ContractVector(gram, n, static_cast<std::size_t>(v), partners[static_cast<std::size_t>(v)],
                               fromRight, *t, *spare);
                std::swap(t, spare);
            }
            for (const auto& term : *t) {
                if (term.second != 0.0)
                    sums.Add(term.first, term.second * last);
            }
        }
    }
    return Finish(r, numbered, sums);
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

bool AssignBitSetTerms(SumOfBlades& r, const std::vector<const Vector*>& vectors,
                       std::vector<std::pair<std::uint64_t, double>>& terms) {
    std::vector<const char*> names = NamesOf(vectors);
    return AppendInKeyOrder(r, vectors.data(), names.data(), terms, SetNumber);
}

void SortInKeyOrder(const std::vector<const Vector*>& vectors, std::vector<std::uint64_t>& blades) {
    std::vector<const char*> names = NamesOf(vectors);
    Mask used = 0;
    for (Mask blade : blades) used |= blade;
    std::sort(blades.begin(), blades.end(), KeyOrder(names.data(), used));
}

bool AssignBitSetBlades(SumOfBlades& r, const std::vector<const Vector*>& vectors,
                        const std::vector<std::uint64_t>& blades,
                        const std::vector<RationalExpression>& coefficients) {
    std::vector<std::pair<Mask, std::size_t>> entries;
    for (std::size_t c = 0; c < blades.size(); ++c) {
        if (!coefficients[c].IsZero())
            entries.emplace_back(blades[c], c);
    }
    std::vector<const char*> names = NamesOf(vectors);
    return AppendInKeyOrder(r, vectors.data(), names.data(), entries,
                            [&](const std::pair<Mask, std::size_t>& entry, RationalExpression& coefficient) {
                                return coefficient.Assign(coefficients[entry.second]);
                            });
}

bool AssignBitSetBladesWith(SumOfBlades& r, const std::vector<const Vector*>& vectors,
                            std::vector<std::pair<std::uint64_t, std::size_t>>& entries,
                            const std::function<bool(std::size_t, RationalExpression&)>& set) {
    std::vector<const char*> names = NamesOf(vectors);
    return AppendInKeyOrder(r, vectors.data(), names.data(), entries,
                            [&](const std::pair<Mask, std::size_t>& entry, RationalExpression& coefficient) {
                                return set(entry.second, coefficient);
                            });
}

}  // namespace GeometricAlgebra
