// Sums of blades held as arrays of shared blades: making one from a sum in a list (negated too), the
// sum and difference of two (the steps of SumOfBlades::AssignSum on arrays), and the copy back.
#include "geometry/shared_sum_of_blades.h"

#include <algorithm>
#include <memory>

namespace GeometricAlgebra {

using ScalarAlgebra::RationalExpression;
using Utilities::List;

namespace {

// A place in the chunks of a sum: a blade, or the end (chunk == the number of chunks, offset 0).
struct Position {
    std::size_t chunk = 0;
    int offset = 0;
};

bool Before(Position a, Position b) {
    return a.chunk < b.chunk || (a.chunk == b.chunk && a.offset < b.offset);
}

}  // namespace

void SharedSumOfBlades::Unshare(Node* node) {
    if (--node->references == 0)
        delete node;
}

void SharedSumOfBlades::Unshare(Chunk* chunk) {
    if (--chunk->references != 0)
        return;
    for (int k = 0; k < chunk->count; ++k) Unshare(chunk->nodes[k]);
    delete chunk;
}

void SharedSumOfBlades::Release() {
    for (Chunk* chunk : chunks_) Unshare(chunk);
    std::vector<Chunk*>().swap(chunks_);
    count_ = 0;
}

// Builds the chunks of a new sum: whole chunks of an operand are shared, single blades go into chunks
// of the new sum's own. What it holds when it is destroyed, it releases (the new sum's chunks on an
// exception, the old ones after Finish).
class SharedSumOfBlades::Builder {
  public:
    explicit Builder(std::size_t chunks) { chunks_.reserve(chunks); }
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;
    ~Builder() {
        for (Chunk* chunk : chunks_) Unshare(chunk);
        if (open_)
            Unshare(open_);
    }

    void AddNode(Node* node) {
        Room();
        open_->nodes[open_->count++] = node;
        ++node->references;
        ++count_;
    }
    void AddNewNode(std::unique_ptr<Node>& node) {
        Room();
        open_->nodes[open_->count++] = node.release();
        ++count_;
    }
    // The blades of src from `from` up to, not including, `to`.
    void AddRange(const std::vector<Chunk*>& src, Position from, Position to) {
        while (Before(from, to)) {
            Chunk* chunk = src[from.chunk];
            if (from.offset == 0 && to.chunk > from.chunk) {
                AddChunk(chunk);
                ++from.chunk;
                continue;
            }
            int end = to.chunk == from.chunk ? to.offset : chunk->count;
            for (int k = from.offset; k < end; ++k) AddNode(chunk->nodes[k]);
            if (end == chunk->count) {
                ++from.chunk;
                from.offset = 0;
            } else {
                from.offset = end;
            }
        }
    }
    // Hands the chunks to a sum, taking its old ones to release.
    void Finish(std::vector<Chunk*>& chunks, std::size_t& count) {
        Close();
        chunks.swap(chunks_);
        count = count_;
    }

  private:
    // A whole chunk is shared, unless the open chunk can take its blades (so that chunks do not
    // dwindle to a blade or two around each place a sum changes).
    void AddChunk(Chunk* chunk) {
        if (open_ && open_->count + chunk->count <= kChunkSize) {
            for (int k = 0; k < chunk->count; ++k) AddNode(chunk->nodes[k]);
            return;
        }
        Close();
        chunks_.push_back(chunk);
        ++chunk->references;
        count_ += static_cast<std::size_t>(chunk->count);
    }
    // A blade after a chunk with room goes into that chunk (a copy of it, when it is shared), so that a
    // sum growing at its end does not leave a chunk of one blade per addition.
    void Room() {
        if (open_ && open_->count == kChunkSize)
            Close();
        if (open_)
            return;
        Chunk* last = chunks_.empty() ? nullptr : chunks_.back();
        if (last && last->count < kChunkSize && last->references == 1) {
            chunks_.pop_back();
            open_ = last;
            return;
        }
        open_ = new Chunk;
        if (last && last->count < kChunkSize) {
            for (int k = 0; k < last->count; ++k) {
                open_->nodes[k] = last->nodes[k];
                ++last->nodes[k]->references;
            }
            open_->count = last->count;
            chunks_.pop_back();
            Unshare(last);
        }
    }
    void Close() {
        if (!open_)
            return;
        chunks_.push_back(open_);
        open_ = nullptr;
    }

    std::vector<Chunk*> chunks_;
    Chunk* open_ = nullptr;
    std::size_t count_ = 0;
};

// Copies of the blades of m into new chunks, each times -1 when negated; false (this empty) when one
// is not canonical, has the coefficient 0 or is not strictly below the next. A negated copy leaves
// blades of coefficient 0 out instead, as the merge that makes a subtrahend does.
bool SharedSumOfBlades::AssignCopyOfList(const SumOfBlades& m, bool negated) {
    Release();
    Builder copy(static_cast<std::size_t>(m.blades.count / kChunkSize + 1));
    const RationalExpression minusOne(-1.0);
    const List::Item* previous = nullptr;  // the blade copied last
    for (const List::Item* it = m.blades.head; it; it = it->next) {
        const auto& blade = *static_cast<const Blade*>(it);
        if (negated && blade.coefficient.EqualsNumber(0.0))
            continue;
        if (!blade.canonical || blade.coefficient.EqualsNumber(0.0) ||
            (previous && previous->CompareTo(it) != Utilities::LessThan)) {
            return false;
        }
        previous = it;
        std::unique_ptr<Node> node(new Node);
        if (!node->blade.Assign(blade) || (negated && !node->blade.Scale(minusOne)))
            throw std::bad_alloc();
        copy.AddNewNode(node);
    }
    copy.Finish(chunks_, count_);
    return true;
}

bool SharedSumOfBlades::AssignCopyOf(const SumOfBlades& m) {
    return AssignCopyOfList(m, false);
}

bool SharedSumOfBlades::AssignNegatedCopyOf(const SumOfBlades& m) {
    return AssignCopyOfList(m, true);
}

namespace {

// The first place at or after from whose blade's key is not below the blade's, in chunks in order.
template <typename Chunk>
Position Seek(const std::vector<Chunk*>& chunks, Position from, const Blade& blade) {
    auto below = [&](const auto* node) { return node->blade.CompareTo(&blade) == Utilities::LessThan; };
    std::size_t c = from.chunk;
    if (c == chunks.size())
        return from;
    int offset = from.offset;
    if (below(chunks[c]->nodes[chunks[c]->count - 1])) {
        auto it = std::partition_point(chunks.begin() + static_cast<std::ptrdiff_t>(c + 1), chunks.end(),
                                       [&](const Chunk* k) { return below(k->nodes[k->count - 1]); });
        c = static_cast<std::size_t>(it - chunks.begin());
        if (c == chunks.size())
            return {c, 0};
        offset = 0;
    }
    const auto* nodes = chunks[c]->nodes;
    return {c,
            static_cast<int>(std::partition_point(nodes + offset, nodes + chunks[c]->count, below) - nodes)};
}

template <typename Chunk>
Position Next(const std::vector<Chunk*>& chunks, Position p) {
    if (++p.offset == chunks[p.chunk]->count) {
        ++p.chunk;
        p.offset = 0;
    }
    return p;
}

}  // namespace

void SharedSumOfBlades::AssignSum(const SharedSumOfBlades& a, const SharedSumOfBlades& b) {
    AssignSumOf(a, b, false);
}

void SharedSumOfBlades::AssignDifference(const SharedSumOfBlades& a, const SharedSumOfBlades& b) {
    AssignSumOf(a, b, true);
}

void SharedSumOfBlades::AssignSumOf(const SharedSumOfBlades& a, const SharedSumOfBlades& b, bool negateB) {
    // As SumOfBlades::AssignSum: the larger sum is taken as it is, and each blade of the smaller finds
    // its like blade or its place in it by bisection. Coefficients add as there: a's, then b's times 1.
    // A negated b is -b as SumOfBlades::AssignDifference makes it, a copy of b scaled by -1: its blades
    // are made where the sum takes them, its coefficients where they add.
    const bool swapped = b.Count() > a.Count();
    const std::vector<Chunk*>& larger = (swapped ? b : a).chunks_;
    const SharedSumOfBlades& smaller = swapped ? a : b;
    const bool negateLarger = negateB && swapped, negateSmaller = negateB && !swapped;
    Builder sum(larger.size() + smaller.Count() + 1);
    const RationalExpression one(1.0), minusOne(-1.0);
    auto negatedNode = [&](const Blade& blade) {
        std::unique_ptr<Node> node(new Node);
        if (!node->blade.Assign(blade) || !node->blade.Scale(minusOne))
            throw std::bad_alloc();
        sum.AddNewNode(node);
    };
    // The larger's blades from `from` up to, not including, `to`.
    auto addRange = [&](Position from, Position to) {
        if (!negateLarger) {
            sum.AddRange(larger, from, to);
            return;
        }
        for (; Before(from, to); from = Next(larger, from)) negatedNode(larger[from.chunk]->nodes[from.offset]->blade);
    };
    Position from;  // the larger's blades before this place are in the sum, or were replaced there
    for (const Chunk* chunk : smaller.chunks_) {
        for (int k = 0; k < chunk->count; ++k) {
            Node* node = chunk->nodes[k];
            const Blade& blade = node->blade;
            Position j = Seek(larger, from, blade);
            const Blade* found = j.chunk < larger.size() ? &larger[j.chunk]->nodes[j.offset]->blade : nullptr;
            bool sameKey = found && found->CompareTo(&blade) == Utilities::EqualTo;
            if (sameKey && found->HasSameVectors(blade)) {
                addRange(from, j);
                const Blade& fromA = swapped ? blade : *found;
                const Blade& fromB = swapped ? *found : blade;
                std::unique_ptr<Node> added(new Node);
                RationalExpression negated, times;
                if (negateB && (!negated.Assign(fromB.coefficient) || !negated.AssignProduct(negated, minusOne)))
                    throw std::bad_alloc();
                if (!added->blade.Assign(*found) ||
                    !times.AssignProduct(negateB ? negated : fromB.coefficient, one) ||
                    !added->blade.coefficient.AssignSum(fromA.coefficient, times)) {
                    throw std::bad_alloc();
                }
                if (!added->blade.coefficient.EqualsNumber(0.0))
                    sum.AddNewNode(added);
                from = Next(larger, j);
                continue;
            }
            // A blade of b goes before a blade of a with the same key, as AddSum puts it.
            if (sameKey && swapped)
                j = Next(larger, j);
            addRange(from, j);
            if (negateSmaller) {
                negatedNode(blade);
            } else {
                sum.AddNode(node);
            }
            from = j;
        }
    }
    addRange(from, Position{larger.size(), 0});
    sum.Finish(chunks_, count_);
}

bool SharedSumOfBlades::CopyTo(SumOfBlades& m) const {
    m.AssignZero();
    for (const Chunk* chunk : chunks_) {
        for (int k = 0; k < chunk->count; ++k) {
            List::Item* copy = chunk->nodes[k]->blade.Clone();
            if (!copy || !m.blades.InsertAfter(copy, m.blades.tail)) {
                delete copy;
                return false;
            }
        }
    }
    CHECK_CANONICAL(m);
    return true;
}

}  // namespace GeometricAlgebra
