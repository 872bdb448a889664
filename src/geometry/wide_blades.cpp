// Numeric products on blades over more vectors than a bit set holds: sort keys packed as ranks of
// name tokens, sums in an open-addressing table, results in sort-key order. Orthogonal metrics only,
// but for the outer product (which reads none) and the inner product (any metric).
#include "geometry/wide_blades.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <utility>

#include "containers/name_ranks.h"
#include "containers/work_budget.h"

namespace GeometricAlgebra {

using Utilities::List;

void WideBlades::EndBlade(double coefficient) {
    coefficients_.push_back(coefficient);
    ends_.push_back(indexes_.size());
    maxGrade_ = std::max(maxGrade_, GradeOf(ends_.size() - 1));
}

void WideBlades::Reserve(std::size_t blades, std::size_t vectors) {
    indexes_.reserve(vectors);
    ends_.reserve(blades);
    coefficients_.reserve(blades);
}

double WideMetric::Inner(std::uint32_t v, std::uint32_t j) const {
    if (v == j)
        return squares[v];
    if (orthogonal)
        return 0.0;
    const auto& row = others[v];
    auto at = std::lower_bound(row.begin(), row.end(), j,
                               [](const std::pair<std::uint32_t, double>& e, std::uint32_t k) { return e.first < k; });
    return at != row.end() && at->first == j ? at->second : 0.0;
}

bool WideMetricOf(const std::vector<const Vector*>& vectors, WideMetric& metric) {
    const std::size_t n = vectors.size();
    metric.squares.assign(n, 0.0);
    metric.others.clear();
    metric.orthogonal = true;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            double g = vectors[i]->InnerProduct(*vectors[j]);
            if (!std::isfinite(g))
                return false;
            if (i == j) {
                metric.squares[i] = g;
            } else if (g != 0.0) {
                if (metric.orthogonal)
                    metric.others.resize(n);
                metric.orthogonal = false;
                metric.others[i].emplace_back(static_cast<std::uint32_t>(j), g);
            }
        }
    }
    return true;
}

namespace {

// A sort key (the names of a blade's vectors joined by "^") read as tokens: each name followed by "^"
// when more vectors follow, by the end of the key when it is the last. Names hold no "^", so no token
// begins another and keys compare as their sequences of tokens, each token by its rank among all of
// them. A key packs the ranks of its tokens (1 and up, 0 past its end), first token in the highest
// bits, into words that compare as numbers: keys of one product compare word by word.
class PackedKeys {
  public:
    PackedKeys(const std::vector<const Vector*>& vectors, std::size_t maxGrade) : vectors_(vectors) {
        const std::size_t tokens = 2 * vectors.size();
        std::vector<std::uint32_t> order(tokens);
        std::iota(order.begin(), order.end(), 0u);
        // Token t: the name of vector t / 2, followed by "^" when t is odd, by the end when even, in the
        // order of its interned rank (every name interned before a rank is read).
        std::vector<std::uint32_t> ids(vectors.size());
        for (std::size_t i = 0; i < vectors.size(); ++i) ids[i] = vectors[i]->NameId();
        std::sort(order.begin(), order.end(), [&](std::uint32_t t, std::uint32_t u) {
            return Utilities::NameRanks::Rank(ids[t / 2], t % 2 != 0) <
                   Utilities::NameRanks::Rank(ids[u / 2], u % 2 != 0);
        });
        rank_.resize(tokens);
        vectorOf_.resize(tokens + 1);
        for (std::size_t k = 0; k < tokens; ++k) {
            rank_[order[k]] = static_cast<std::uint32_t>(k + 1);
            vectorOf_[k + 1] = order[k] / 2;
        }
        while ((std::uint64_t(1) << bits_) <= tokens) ++bits_;
        perWord_ = 64 / bits_;
        words_ = std::max<std::size_t>(1, (maxGrade + perWord_ - 1) / perWord_);
        mask_ = (std::uint64_t(1) << bits_) - 1;
    }

    std::size_t Words() const { return words_; }

    // The key of the ascending vector numbers list[0 .. count - 1] into key[0 .. Words() - 1].
    void Pack(const std::uint32_t* list, std::size_t count, std::uint64_t* key) const {
        std::fill(key, key + words_, 0);
        std::size_t word = 0, shift = perWord_ * bits_;
        for (std::size_t k = 0; k < count; ++k) {
            if (shift == 0) {
                ++word;
                shift = perWord_ * bits_;
            }
            shift -= bits_;
            key[word] |= std::uint64_t(rank_[2 * list[k] + (k + 1 < count ? 1 : 0)]) << shift;
        }
    }

    // The blade of a key with this coefficient appended to r, made from clones of the vectors.
    void Append(SumOfBlades& r, const std::uint64_t* key, double coefficient) const {
        // Owned here until the sum holds it, so that a failed allocation on the way releases it.
        Utilities::ScopeDelete<Blade> blade(new Blade);
        for (std::size_t word = 0; word < words_; ++word) {
            for (std::size_t shift = perWord_ * bits_; shift != 0;) {
                shift -= bits_;
                const std::uint64_t token = (key[word] >> shift) & mask_;
                if (token == 0)
                    break;
                blade.object->vectors.InsertAfter(vectors_[vectorOf_[token]]->Clone(),
                                                  blade.object->vectors.tail);
            }
        }
        // A new blade's coefficient is 0 over 1: the numerator alone takes the number.
        blade.object->coefficient.numerator.AssignNumber(coefficient);
        blade.object->canonical = true;
        r.blades.InsertAfter(blade.object, r.blades.tail);
        blade.object = nullptr;
    }

  private:
    const std::vector<const Vector*>& vectors_;
    std::vector<std::uint32_t> rank_;      // of token t
    std::vector<std::uint32_t> vectorOf_;  // the vector of the token of rank k
    std::size_t bits_ = 1, perWord_ = 64, words_ = 1;
    std::uint64_t mask_ = 1;
};

// Sums of coefficients by packed key in an open-addressing table, each slot its sum then its key's
// words (a first word of all ones marks a free slot: a token's field is never all ones, as the ranks
// stop below the next power of two, 2 tokens per vector making their count even). kWords is the number
// of words of a key when known at compile time, 0 when only at run time.
template <std::size_t kWords>
class KeySums {
  public:
    KeySums(std::size_t words, std::size_t expected) : words_(kWords ? kWords : words), stride_(1 + words_) {
        // Room for as many blades as pairs at half the load; products that give distinct blades for
        // most pairs grow the table once.
        std::size_t size = 64;
        while (size < expected && size < kFirstSize) size *= 2;
        Resize(size);
        used_.reserve(size / 2);
    }

    void Add(const std::uint64_t* key, double c) {
        const std::size_t words = kWords ? kWords : words_;
        std::size_t slot = Hash(key) >> shift_;
        for (;;) {
            std::uint64_t* at = slots_.data() + slot * stride_;
            if (at[1] == kFree) {
                std::copy(key, key + words, at + 1);
                std::memcpy(at, &c, sizeof c);
                used_.push_back(static_cast<std::uint32_t>(slot));
                if (2 * ++count_ > size_)
                    Resize(2 * size_);
                return;
            }
            if (std::equal(key, key + words, at + 1)) {
                double sum;
                std::memcpy(&sum, at, sizeof sum);
                sum += c;
                std::memcpy(at, &sum, sizeof sum);
                return;
            }
            slot = (slot + 1) & (size_ - 1);
        }
    }

    // Asks the memory for the slot where the key's search begins, ahead of its Add.
    void Prefetch(const std::uint64_t* key) const {
        __builtin_prefetch(slots_.data() + (Hash(key) >> shift_) * stride_);
    }

    // Calls visit(key, sum) for each key, in no particular order.
    template <typename Visit>
    bool Each(Visit visit) const {
        for (std::uint32_t slot : used_) {
            const std::uint64_t* at = slots_.data() + slot * stride_;
            double sum;
            std::memcpy(&sum, at, sizeof sum);
            if (!visit(at + 1, sum))
                return false;
        }
        return true;
    }
    std::size_t Count() const { return count_; }

  private:
    static const std::uint64_t kFree = ~std::uint64_t(0);
    // A product of many pairs with few distinct blades clears no large table at first.
    static const std::size_t kFirstSize = std::size_t(1) << 17;

    std::uint64_t Hash(const std::uint64_t* key) const {
        const std::size_t words = kWords ? kWords : words_;
        // Fibonacci hashing: the slot is the highest bits of the product, which every bit of the key
        // reaches (keys that differ in their last token only differ in low bits).
        std::uint64_t h = 0;
        for (std::size_t w = 0; w < words; ++w) h = (h ^ key[w]) * 0x9e3779b97f4a7c15ull;
        return h;
    }
    void Resize(std::size_t size) {
        std::vector<std::uint64_t> old(size * stride_, 0);
        old.swap(slots_);
        size_ = size;
        shift_ = 64;
        for (std::size_t s = size; s > 1; s /= 2) --shift_;
        for (std::size_t slot = 0; slot < size; ++slot) slots_[slot * stride_ + 1] = kFree;
        for (std::uint32_t& slot : used_) {
            const std::uint64_t* from = old.data() + slot * stride_;
            std::size_t to = Hash(from + 1) >> shift_;
            while (slots_[to * stride_ + 1] != kFree) to = (to + 1) & (size - 1);
            std::copy(from, from + stride_, slots_.data() + to * stride_);
            slot = static_cast<std::uint32_t>(to);
        }
    }

    std::size_t words_, stride_;
    std::size_t size_ = 0, count_ = 0;
    unsigned shift_ = 64;
    std::vector<std::uint64_t> slots_;
    std::vector<std::uint32_t> used_;  // the slots taken, in the order their keys came
};

// The product of every pair of blades into sums: outer drops pairs that share a vector, otherwise a
// shared vector multiplies by its square.
template <bool kOuter, typename Sums>
bool SumPairs(const std::vector<double>& squares, const WideBlades& x, const WideBlades& y,
              GradeTarget target, const PackedKeys& keys, Sums& sums) {
    std::vector<std::uint32_t> merged(x.MaxGrade() + y.MaxGrade());
    // The terms wait in a ring of kAhead while their slots are fetched, and are added in order.
    const std::size_t kAhead = 8, words = keys.Words();
    std::vector<std::uint64_t> ring(kAhead * words);
    double ringWeights[kAhead];
    std::size_t next = 0, waiting = 0;
    // The grade kept for each pair of grades, asked once.
    const std::size_t gradesB = y.MaxGrade() + 1;
    std::vector<int> kept((x.MaxGrade() + 1) * gradesB);
    for (std::size_t i = 0; i < kept.size(); ++i)
        kept[i] = target(static_cast<int>(i / gradesB), static_cast<int>(i % gradesB));
    for (std::size_t a = 0; a < x.Count(); ++a) {
        const std::uint32_t* A = x.VectorsOf(a);
        const std::size_t gradeA = x.GradeOf(a);
        for (std::size_t b = 0; b < y.Count(); ++b) {
            const std::uint32_t* B = y.VectorsOf(b);
            const std::size_t gradeB = y.GradeOf(b);
            const int grade = kept[gradeA * gradesB + gradeB];
            if (grade == -1)
                continue;
            if (!Utilities::WorkBudget::Charge())
                return false;
            double weight = x.CoefficientOf(a) * y.CoefficientOf(b);
            std::size_t swaps = 0, i = 0, j = 0, m = 0;
            bool shared = false;
            while (i < gradeA && j < gradeB) {
                if (A[i] < B[j]) {
                    merged[m++] = A[i++];
                } else if (A[i] > B[j]) {
                    // B[j] passes the vectors of A still to come.
                    swaps += gradeA - i;
                    merged[m++] = B[j++];
                } else if (kOuter) {
                    shared = true;
                    break;
                } else {
                    weight *= squares[A[i]];
                    swaps += gradeA - i - 1;
                    ++i;
                    ++j;
                }
            }
            if (shared)
                continue;
            while (i < gradeA) merged[m++] = A[i++];
            while (j < gradeB) merged[m++] = B[j++];
            if ((grade != kEveryGrade && m != static_cast<std::size_t>(grade)) || weight == 0.0)
                continue;
            if (swaps % 2)
                weight = -weight;
            std::uint64_t* key = ring.data() + next * words;
            if (waiting == kAhead)
                sums.Add(key, ringWeights[next]);
            else
                ++waiting;
            keys.Pack(merged.data(), m, key);
            sums.Prefetch(key);
            ringWeights[next] = weight;
            next = (next + 1) % kAhead;
        }
    }
    for (std::size_t k = (next + kAhead - waiting) % kAhead; waiting > 0; --waiting, k = (k + 1) % kAhead)
        sums.Add(ring.data() + k * words, ringWeights[k]);
    return true;
}

// r from the sums: blades of sum 0 dropped, the others in sort-key order; false (r untouched) when a
// sum is not finite.
template <typename Sums>
bool Finish(SumOfBlades& r, const PackedKeys& keys, const Sums& sums) {
    std::vector<std::pair<const std::uint64_t*, double>> kept;
    kept.reserve(sums.Count());
    bool finite = sums.Each([&](const std::uint64_t* key, double sum) {
        if (sum != 0.0)
            kept.emplace_back(key, sum);
        return std::isfinite(sum);
    });
    if (!finite)
        return false;
    const std::size_t words = keys.Words();
    std::sort(kept.begin(), kept.end(), [&](const auto& p, const auto& q) {
        return std::lexicographical_compare(p.first, p.first + words, q.first, q.first + words);
    });
    r.AssignZero();
    for (const auto& entry : kept) keys.Append(r, entry.first, entry.second);
    CHECK_CANONICAL(r);
    return true;
}

template <bool kOuter, std::size_t kWords>
bool SumAndFinish(SumOfBlades& r, const std::vector<double>& squares, const WideBlades& x,
                  const WideBlades& y, GradeTarget target, const PackedKeys& keys) {
    KeySums<kWords> sums(keys.Words(), x.Count() * y.Count());
    return SumPairs<kOuter>(squares, x, y, target, keys, sums) && Finish(r, keys, sums);
}

template <bool kOuter>
bool AssignWideProduct(SumOfBlades& r, const std::vector<const Vector*>& vectors,
                       const std::vector<double>& squares, const WideBlades& x, const WideBlades& y,
                       GradeTarget target) {
    const PackedKeys keys(vectors, std::min(vectors.size(), x.MaxGrade() + y.MaxGrade()));
    return keys.Words() == 1 ? SumAndFinish<kOuter, 1>(r, squares, x, y, target, keys)
                             : SumAndFinish<kOuter, 0>(r, squares, x, y, target, keys);
}


// The blades of one step of a contraction, all of one grade, each its ascending vector numbers, its
// packed key and its coefficient; like blades are summed as they come.
class ContractionTerms {
  public:
    void Start(std::size_t grade, std::size_t words) {
        grade_ = grade;
        words_ = words;
        vectors_.clear();
        keys_.clear();
        coefficients_.clear();
    }
    std::size_t Count() const { return coefficients_.size(); }
    std::size_t Grade() const { return grade_; }
    const std::uint32_t* VectorsOf(std::size_t k) const { return vectors_.data() + k * grade_; }
    const std::uint64_t* KeyOf(std::size_t k) const { return keys_.data() + k * words_; }
    double CoefficientOf(std::size_t k) const { return coefficients_[k]; }

    // c added to the blade of these vectors (and this key), which is appended when there is none.
    void Add(const std::uint32_t* vectors, const std::uint64_t* key, double c) {
        for (std::size_t k = 0; k < Count(); ++k) {
            if (std::equal(key, key + words_, KeyOf(k))) {
                coefficients_[k] += c;
                return;
            }
        }
        vectors_.insert(vectors_.end(), vectors, vectors + grade_);
        keys_.insert(keys_.end(), key, key + words_);
        coefficients_.push_back(c);
    }

    // The blades into sort-key order, in which the general path holds them.
    void Sort() {
        if (Count() < 2)
            return;
        std::vector<std::size_t> order(Count());
        std::iota(order.begin(), order.end(), std::size_t(0));
        std::sort(order.begin(), order.end(), [&](std::size_t p, std::size_t q) {
            return std::lexicographical_compare(KeyOf(p), KeyOf(p) + words_, KeyOf(q), KeyOf(q) + words_);
        });
        std::vector<std::uint32_t> vectors;
        std::vector<std::uint64_t> keys;
        std::vector<double> coefficients;
        for (std::size_t k : order) {
            vectors.insert(vectors.end(), VectorsOf(k), VectorsOf(k) + grade_);
            keys.insert(keys.end(), KeyOf(k), KeyOf(k) + words_);
            coefficients.push_back(coefficients_[k]);
        }
        vectors_.swap(vectors);
        keys_.swap(keys);
        coefficients_.swap(coefficients);
    }

  private:
    std::size_t grade_ = 0, words_ = 1;
    std::vector<std::uint32_t> vectors_;
    std::vector<std::uint64_t> keys_;
    std::vector<double> coefficients_;
};

// v . T for each blade T of t in order into out (T . v when fromRight, negated where T has an even
// grade): the vector of T in place i (from 0) gives (-1)^i (v . T_i) times T without it; terms that
// come out 0 are left out.
void ContractVector(const WideMetric& metric, std::uint32_t v, bool fromRight, const PackedKeys& keys,
                    const ContractionTerms& t, ContractionTerms& out, std::vector<std::uint32_t>& rest,
                    std::vector<std::uint64_t>& key) {
    const std::size_t grade = t.Grade();
    out.Start(grade - 1, keys.Words());
    const bool flip = fromRight && grade % 2 == 0;
    for (std::size_t k = 0; k < t.Count(); ++k) {
        const double c = t.CoefficientOf(k);
        if (c == 0.0)
            continue;
        const std::uint32_t* T = t.VectorsOf(k);
        for (std::size_t i = 0; i < grade; ++i) {
            const double g = metric.Inner(v, T[i]);
            if (g == 0.0)
                continue;
            double term = c * g;
            if ((i % 2 != 0) != flip)
                term = -term;
            if (term == 0.0)
                continue;
            std::copy(T, T + i, rest.begin());
            std::copy(T + i + 1, T + grade, rest.begin() + static_cast<std::ptrdiff_t>(i));
            keys.Pack(rest.data(), grade - 1, key.data());
            out.Add(rest.data(), key.data(), term);
        }
    }
    out.Sort();
}

// True when every vector of the ascending list V is in the ascending list C.
bool Within(const std::uint32_t* V, std::size_t gradeV, const std::uint32_t* C, std::size_t gradeC) {
    std::size_t k = 0;
    for (std::size_t s = 0; s < gradeV; ++s, ++k) {
        while (k < gradeC && C[k] < V[s]) ++k;
        if (k == gradeC || C[k] != V[s])
            return false;
    }
    return true;
}

// The contraction of one pair in an orthogonal metric: every vector of V taken out of C in turn
// (from the right in order, from the left from the last), each multiplying c by its square and the
// sign of its place; false when a vector of V is not in C. C is left without them.
bool ContractOrthogonally(const WideMetric& metric, const std::uint32_t* V, std::size_t gradeV, bool fromRight,
                          std::vector<std::uint32_t>& C, std::size_t& gradeC, double& c) {
    for (std::size_t s = 0; s < gradeV; ++s) {
        const std::uint32_t v = fromRight ? V[s] : V[gradeV - 1 - s];
        std::uint32_t* end = C.data() + gradeC;
        std::uint32_t* at = std::lower_bound(C.data(), end, v);
        if (at == end || *at != v)
            return false;
        const std::size_t place = static_cast<std::size_t>(at - C.data());
        const bool flip = fromRight && gradeC % 2 == 0;
        c *= metric.squares[v];
        if ((place % 2 != 0) != flip)
            c = -c;
        for (std::size_t k = place + 1; k < gradeC; ++k) C[k - 1] = C[k];
        --gradeC;
    }
    return true;
}

template <std::size_t kWords>
bool SumInnerPairs(const WideMetric& metric, const WideBlades& x, const WideBlades& y, const PackedKeys& keys,
                   KeySums<kWords>& sums) {
    const std::size_t words = keys.Words(), top = std::max(x.MaxGrade(), y.MaxGrade());
    std::vector<std::uint64_t> key(words);
    std::vector<std::uint32_t> C(top), rest(top);
    ContractionTerms first, second;
    for (std::size_t a = 0; a < x.Count(); ++a) {
        const std::uint32_t* A = x.VectorsOf(a);
        const std::size_t gradeA = x.GradeOf(a);
        if (!Utilities::WorkBudget::Charge(y.Count()))
            return false;
        for (std::size_t b = 0; b < y.Count(); ++b) {
            const std::uint32_t* B = y.VectorsOf(b);
            const std::size_t gradeB = y.GradeOf(b);
            const bool fromRight = gradeB < gradeA;
            // A scalar multiplies the other blade.
            if (fromRight ? gradeB == 0 : gradeA == 0) {
                keys.Pack(fromRight ? A : B, fromRight ? gradeA : gradeB, key.data());
                sums.Add(key.data(), x.CoefficientOf(a) * y.CoefficientOf(b));
                continue;
            }
            const std::uint32_t* contracted = fromRight ? A : B;
            const std::uint32_t* vectors = fromRight ? B : A;
            const std::size_t gradeC = fromRight ? gradeA : gradeB, gradeV = fromRight ? gradeB : gradeA;
            const double carried = fromRight ? x.CoefficientOf(a) : y.CoefficientOf(b);
            const double last = fromRight ? y.CoefficientOf(b) : x.CoefficientOf(a);
            if (metric.orthogonal) {
                if (!Within(vectors, gradeV, contracted, gradeC))
                    continue;
                for (std::size_t k = 0; k < gradeC; ++k) C[k] = contracted[k];
                std::size_t left = gradeC;
                double c = carried;
                if (!ContractOrthogonally(metric, vectors, gradeV, fromRight, C, left, c) || c == 0.0)
                    continue;
                keys.Pack(C.data(), left, key.data());
                sums.Add(key.data(), c * last);
                continue;
            }
            // A vector without a partner in the contracted blade makes the whole contraction 0.
            bool partnered = true;
            for (std::size_t s = 0; s < gradeV && partnered; ++s) {
                partnered = false;
                for (std::size_t k = 0; k < gradeC && !partnered; ++k)
                    partnered = metric.Inner(vectors[s], contracted[k]) != 0.0;
            }
            if (!partnered)
                continue;
            ContractionTerms* t = &first;
            ContractionTerms* spare = &second;
            t->Start(gradeC, words);
            keys.Pack(contracted, gradeC, key.data());
            t->Add(contracted, key.data(), carried);
            for (std::size_t s = 0; s < gradeV && t->Count() != 0; ++s) {
                ContractVector(metric, fromRight ? vectors[s] : vectors[gradeV - 1 - s], fromRight, keys, *t,
                               *spare, rest, key);
                std::swap(t, spare);
            }
            for (std::size_t k = 0; k < t->Count(); ++k) {
                if (t->CoefficientOf(k) != 0.0)
                    sums.Add(t->KeyOf(k), t->CoefficientOf(k) * last);
            }
        }
    }
    return true;
}

template <std::size_t kWords>
bool SumInnerAndFinish(SumOfBlades& r, const WideMetric& metric, const WideBlades& x, const WideBlades& y,
                       const PackedKeys& keys) {
    KeySums<kWords> sums(keys.Words(), x.Count() * y.Count());
    return SumInnerPairs(metric, x, y, keys, sums) && Finish(r, keys, sums);
}
}  // namespace

bool AssignWideOrthogonalProduct(SumOfBlades& r, const std::vector<const Vector*>& vectors,
                                 const std::vector<double>& squares, const WideBlades& x, const WideBlades& y,
                                 GradeTarget target) {
    return AssignWideProduct<false>(r, vectors, squares, x, y, target);
}

bool AssignWideInnerProduct(SumOfBlades& r, const std::vector<const Vector*>& vectors, const WideMetric& metric,
                            const WideBlades& x, const WideBlades& y) {
    // A contraction's blades, and so every key, have at most the larger grade of the two.
    const PackedKeys keys(vectors, std::min(vectors.size(), std::max(x.MaxGrade(), y.MaxGrade())));
    return keys.Words() == 1 ? SumInnerAndFinish<1>(r, metric, x, y, keys)
                             : SumInnerAndFinish<0>(r, metric, x, y, keys);
}

bool AssignWideOuterProduct(SumOfBlades& r, const std::vector<const Vector*>& vectors, const WideBlades& x,
                            const WideBlades& y) {
    return AssignWideProduct<true>(r, vectors, {}, x, y, [](int, int) { return kEveryGrade; });
}

}  // namespace GeometricAlgebra
