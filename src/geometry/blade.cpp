// Blades: copies, canonical order with its sign, likeness up to order, scaling and sort-key order
// (by cached token ranks, or as texts). The metric never enters here; products are built elsewhere.
#include "geometry/blade.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "containers/name_ranks.h"

namespace GeometricAlgebra {

using ScalarAlgebra::RationalExpression;
using Utilities::List;

namespace {

// Walks a blade's sort key (vector names joined by "^") one byte at a time, without building it.
class SortKeyCursor {
  public:
    explicit SortKeyCursor(const Blade& blade) : vector(static_cast<const Vector*>(blade.vectors.head)) {
        if (vector)
            at = vector->Name();
        Settle();
    }
    // The current byte as unsigned, or -1 at the end of the key.
    int Peek() const {
        if (!vector)
            return -1;
        return separator ? '^' : static_cast<unsigned char>(*at);
    }
    void Advance() {
        if (separator) {
            separator = false;
            vector = static_cast<const Vector*>(vector->next);
            at = vector->Name();
        } else {
            ++at;
        }
        Settle();
    }

  private:
    // At the end of a name: the separator when another vector follows, else the end of the key.
    void Settle() {
        if (vector && !separator && *at == '\0') {
            if (vector->next) {
                separator = true;
            } else {
                vector = nullptr;
            }
        }
    }
    const Vector* vector;
    const char* at = "";
    bool separator = false;
};

}  // namespace

// Blades are the most numerous items after vectors: each must come from the node pool.
static_assert(sizeof(Blade) <= Utilities::NodePool::kLargestBlock, "a blade fits a block of the node pool");

Blade::~Blade() {
    vectors.RemoveAll(true);
}

namespace {

// The comparison of two sort keys one byte at a time; sure in every case, and the answer of the cases
// that the name-by-name comparison below leaves open.
Utilities::CompareResult CompareKeysByteByByte(const Blade& x, const Blade& y) {
    SortKeyCursor a(x), b(y);
    while (a.Peek() >= 0 && a.Peek() == b.Peek()) {
        a.Advance();
        b.Advance();
    }
    int d = a.Peek() - b.Peek();
    if (d < 0)
        return Utilities::LessThan;
    if (d > 0)
        return Utilities::GreaterThan;
    return Utilities::EqualTo;
}

}  // namespace

using Utilities::NameRanks;

bool Blade::MakeRankedKey() const {
    keyRanked_ = false;
    keyChanges_ = vectors.changes;
    keyGeneration_ = NameRanks::Generation();
    if (vectors.count > kRankedKeySize)
        return false;
    // A name met for the first time may renumber the ranks read before it: then once more, with
    // every name known. A comparison never fails: when memory runs out for a new name (the table
    // stays as it was), the key compares as text.
    try {
        for (;;) {
            int k = 0;
            for (const List::Item* it = vectors.head; it; it = it->next) {
                const std::uint32_t id = static_cast<const Vector*>(it)->NameId();
                if (!NameRanks::Rankable(id))
                    return false;
                key_[k++] = NameRanks::Rank(id, it->next != nullptr);
            }
            if (keyGeneration_ == NameRanks::Generation())
                break;
            keyGeneration_ = NameRanks::Generation();
        }
    } catch (const std::bad_alloc&) {
        keyGeneration_ = NameRanks::Generation();
        return false;
    }
    keyRanked_ = true;
    return true;
}

bool Blade::BothRanked(const Blade& other) const {
    if (!HasRankedKey() || !other.HasRankedKey())
        return false;
    // The other's names are interned now, so making this key again renumbers nothing.
    return keyGeneration_ == NameRanks::Generation() || HasRankedKey();
}

void Blade::CopyKeyOf(const Blade& src) {
    if (src.keyGeneration_ != NameRanks::Generation() || src.keyChanges_ != src.vectors.changes)
        return;
    // The whole array, a fixed size: a few moves (the ranks past the key are never read).
    std::memcpy(key_, src.key_, sizeof key_);
    keyRanked_ = src.keyRanked_;
    keyGeneration_ = src.keyGeneration_;
    keyChanges_ = vectors.changes;
}

Utilities::CompareResult Blade::CompareTo(const List::Item* other) const {
    const auto& b = *static_cast<const Blade*>(other);
    if (BothRanked(b)) {
        // Token by token; a key that ends first (the scalar's, before every other) is the smaller.
        const int n = std::min(vectors.count, b.vectors.count);
        for (int i = 0; i < n; ++i) {
            if (key_[i] != b.key_[i])
                return key_[i] < b.key_[i] ? Utilities::LessThan : Utilities::GreaterThan;
        }
        if (vectors.count == b.vectors.count)
            return Utilities::EqualTo;
        return vectors.count < b.vectors.count ? Utilities::LessThan : Utilities::GreaterThan;
    }
    // As texts, name by name: vectors of one name (most often one shared name text) take no byte
    // comparison, and the first differing byte inside two names decides. A name that ends where the other key
    // goes on with the same byte ('^' in a name) or an empty name is left to the byte-by-byte walk.
    const List::Item* u = vectors.head;
    const List::Item* w = b.vectors.head;
    for (; u && w; u = u->next, w = w->next) {
        const char* p = static_cast<const Vector*>(u)->Name();
        const char* q = static_cast<const Vector*>(w)->Name();
        if (p == q)
            continue;
        if (*p == '\0' || *q == '\0')
            return CompareKeysByteByByte(*this, b);
        while (*p != '\0' && *p == *q) {
            ++p;
            ++q;
        }
        if (*p == '\0' && *q == '\0')
            continue;
        // The next byte of each key: inside its name, or the separator or the end after it.
        int cp = *p != '\0' ? static_cast<unsigned char>(*p) : (u->next ? '^' : -1);
        int cq = *q != '\0' ? static_cast<unsigned char>(*q) : (w->next ? '^' : -1);
        if (cp == cq)
            return CompareKeysByteByByte(*this, b);
        return cp < cq ? Utilities::LessThan : Utilities::GreaterThan;
    }
    // Equal names as far as the shorter blade goes: its key ends where the other goes on with '^', or
    // with the first name when the shorter is a scalar.
    const List::Item* rest = u ? u : w;
    if (!rest)
        return Utilities::EqualTo;
    if (!rest->prev && *static_cast<const Vector*>(rest)->Name() == '\0')
        return CompareKeysByteByByte(*this, b);
    return u ? Utilities::GreaterThan : Utilities::LessThan;
}

List::Item* Blade::Clone() const {
    // As Assign copies: the vectors, the flag, and the canonical order (a canonical blade keeps its own).
    Utilities::ScopeDelete<Blade> copy(new Blade(*this, CopyTag()));
    if (copy.object->vectors.AppendCopyOf(vectors)) {
        copy.object->CopyKeyOf(*this);
        copy.object->canonical = canonical;
        if (!canonical)
            copy.object->Canonicalize();
    }
    Blade* made = copy.object;
    copy.object = nullptr;
    return made;
}

void Blade::Reset() {
    vectors.RemoveAll(true);
    coefficient.AssignNumber(0.0);
    canonical = true;
}

bool Blade::Assign(const Blade& src) {
    if (&src == this)
        return false;
    vectors.RemoveAll(true);
    if (!vectors.AppendCopyOf(src.vectors))
        return false;
    CopyKeyOf(src);
    if (!coefficient.Assign(src.coefficient))
        return false;
    // The copy keeps the source's flag, so a canonical blade keeps its vector order unchanged.
    canonical = src.canonical;
    return Canonicalize();
}

bool Blade::AssignScalar(const RationalExpression& c) {
    vectors.RemoveAll(true);
    canonical = true;
    return coefficient.Assign(c);
}

bool Blade::AssignVector(const Vector& vector, const RationalExpression& c) {
    vectors.RemoveAll(true);
    canonical = true;
    if (!vectors.InsertAfter(vector.Clone(), nullptr))
        return false;
    return coefficient.Assign(c);
}

bool Blade::AssignVectors(List& list, const RationalExpression& c) {
    if (&list == &vectors)
        return false;
    vectors.RemoveAll(true);
    while (list.head) {
        List::Item* v = list.head;
        list.Remove(v, false);
        vectors.InsertAfter(v, vectors.tail);
    }
    if (!coefficient.Assign(c))
        return false;
    canonical = false;
    return Canonicalize();
}

bool Blade::Canonicalize(int* swaps) {
    if (swaps)
        *swaps = 0;
    if (canonical)
        return true;
    int count = 0;
    if (!vectors.Sort(Utilities::Ascending, &count))
        return false;
    if (count % 2 != 0 && !coefficient.AssignProduct(coefficient, RationalExpression(-1.0)))
        return false;
    if (swaps)
        *swaps = count;
    canonical = true;
    return true;
}

bool Blade::HasSameVectors(const Blade& other) const {
    if (Grade() != other.Grade())
        return false;
    if (BothRanked(other)) {
        for (int i = 0; i < vectors.count; ++i) {
            if (key_[i] != other.key_[i])
                return false;
        }
        return true;
    }
    for (const List::Item *u = vectors.head, *w = other.vectors.head; u; u = u->next, w = w->next) {
        if (u->CompareTo(w) != Utilities::EqualTo)
            return false;
    }
    return true;
}

namespace {

// The interned numbers of a blade's names, in list order.
void InternNamesOf(const Blade& blade, std::uint32_t* ids) {
    for (const List::Item* it = blade.vectors.head; it; it = it->next)
        *ids++ = static_cast<const Vector*>(it)->NameId();
}

// Sorts by adjacent exchanges of unequal neighbours (a stable sort): the count is the number of
// inversions, the exchanges that Canonicalize makes.
int SortCountingExchanges(std::uint32_t* ranks, int n) {
    int swaps = 0;
    for (int i = 1; i < n; ++i) {
        for (int j = i; j > 0 && ranks[j - 1] > ranks[j]; --j) {
            std::swap(ranks[j - 1], ranks[j]);
            ++swaps;
        }
    }
    return swaps;
}

}  // namespace

bool Blade::IsLike(const Blade& other, RationalExpression& sign) const {
    if (Grade() != other.Grade())
        return false;
    if (canonical && other.canonical) {
        if (!HasSameVectors(other))
            return false;
        sign.AssignNumber(1.0);
        return true;
    }
    // Both blades' names in canonical order, by rank: no text comparison, and no allocation for
    // blades of up to 16 vectors.
    const int n = Grade();
    const int kInline = 16;
    std::uint32_t inlineRanks[2 * kInline];
    std::vector<std::uint32_t> heapRanks;
    std::uint32_t* a = inlineRanks;
    if (n > kInline) {
        heapRanks.resize(2 * static_cast<std::size_t>(n));
        a = heapRanks.data();
    }
    std::uint32_t* b = a + n;
    // Both interned first, so that no new name renumbers ranks already read. The ranks of the end
    // tokens order as the names' texts and are equal exactly for equal names.
    InternNamesOf(*this, a);
    InternNamesOf(other, b);
    for (int i = 0; i < 2 * n; ++i) a[i] = NameRanks::Rank(a[i], false);
    int swaps =
        (canonical ? 0 : SortCountingExchanges(a, n)) + (other.canonical ? 0 : SortCountingExchanges(b, n));
    if (!std::equal(a, a + n, b))
        return false;
    sign.AssignNumber(swaps % 2 == 0 ? 1.0 : -1.0);
    return true;
}

bool Blade::Scale(const RationalExpression& factor) {
    return coefficient.AssignProduct(coefficient, factor);
}

bool Blade::GetCoefficientSquare(RationalExpression& value) const {
    return value.AssignProduct(coefficient, coefficient);
}

bool Blade::RemoveVector(const char* name) {
    for (List::Item* it = vectors.head; it; it = it->next) {
        if (std::strcmp(static_cast<Vector*>(it)->Name(), name) == 0)
            return vectors.Remove(it, true);
    }
    return false;
}

}  // namespace GeometricAlgebra
