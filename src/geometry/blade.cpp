// Blades: copies, canonical order with its sign, likeness up to order, scaling and sort-key order.
// The metric never enters here; products are built on these operations elsewhere.
#include "geometry/blade.h"

#include <cstring>
#include <vector>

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

// The vectors of a blade in canonical order, with the parity of the exchanges that sort them.
struct SortedVectors {
    explicit SortedVectors(const Blade& blade) {
        for (const List::Item* it = blade.vectors.head; it; it = it->next) {
            items.push_back(static_cast<const Vector*>(it));
        }
        if (blade.canonical)
            return;
        // Stable exchange sort: equal names never swap, so the count is the number of inversions.
        for (std::size_t i = 1; i < items.size(); ++i) {
            for (std::size_t j = i; j > 0 && items[j - 1]->CompareTo(items[j]) == Utilities::GreaterThan;
                 --j) {
                std::swap(items[j - 1], items[j]);
                ++swaps;
            }
        }
    }
    std::vector<const Vector*> items;
    int swaps = 0;
};

}  // namespace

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

Utilities::CompareResult Blade::CompareTo(const List::Item* other) const {
    // Name by name: vectors of one name (most often one shared name text) take no byte comparison, and
    // the first differing byte inside two names decides. A name that ends where the other key goes on
    // with the same byte ('^' in a name) or an empty name is left to the byte-by-byte walk.
    const auto& b = *static_cast<const Blade*>(other);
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
        copy.object->canonical = canonical;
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
    if (!vectors.AppendCopyOf(src.vectors) || !coefficient.Assign(src.coefficient))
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
    for (const List::Item *u = vectors.head, *w = other.vectors.head; u; u = u->next, w = w->next) {
        if (u->CompareTo(w) != Utilities::EqualTo)
            return false;
    }
    return true;
}

bool Blade::IsLike(const Blade& other, RationalExpression& sign) const {
    if (Grade() != other.Grade())
        return false;
    SortedVectors a(*this), b(other);
    for (std::size_t i = 0; i < a.items.size(); ++i) {
        if (a.items[i]->CompareTo(b.items[i]) != Utilities::EqualTo)
            return false;
    }
    sign.AssignNumber((a.swaps + b.swaps) % 2 == 0 ? 1.0 : -1.0);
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
