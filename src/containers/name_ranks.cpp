// The process-wide table of interned names: numbers by text (open addressing), every token in order
// and ranks kept in that order, spread anew where a new token finds no room. Sort keys are elsewhere.
#include "containers/name_ranks.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Utilities {

const std::uint32_t* NameRanks::ranks_ = nullptr;
const unsigned char* NameRanks::rankable_ = nullptr;
unsigned NameRanks::generation_ = 1;

class NameRanksState {
  public:
    // A new table numbers anew: keys made from an earlier one are stale.
    NameRanksState() { NextGeneration(); }
    ~NameRanksState() {
        NameRanks::ranks_ = nullptr;
        NameRanks::rankable_ = nullptr;
        NextGeneration();
    }
    NameRanksState(const NameRanksState&) = delete;
    NameRanksState& operator=(const NameRanksState&) = delete;

    std::uint32_t Intern(const char* name) {
        std::size_t length = 0;
        const std::uint64_t hash = Hash(name, length);
        const std::size_t slot = FindSlot(name, length, hash);
        if (slots_[slot] != kFree)
            return slots_[slot];
        // Room for all of it first: running out of memory (std::bad_alloc) leaves the table as it was.
        const std::size_t count = starts_.size() + 1;
        Reserve(text_, text_.size() + length + 1);
        Reserve(starts_, count);
        Reserve(hashes_, count);
        Reserve(ranks_, 2 * count);
        Reserve(rankable_, count);
        Reserve(order_, 2 * count);
        std::vector<std::uint32_t> grown;
        if (2 * count > slots_.size())
            grown.assign(2 * slots_.size(), kFree);
        // Nothing allocates from here on.
        const auto id = static_cast<std::uint32_t>(starts_.size());
        starts_.push_back(text_.size());
        text_.insert(text_.end(), name, name + length + 1);
        hashes_.push_back(hash);
        ranks_.push_back(0);
        ranks_.push_back(0);
        rankable_.push_back(length > 0 && !std::memchr(name, '^', length) ? 1 : 0);
        NameRanks::ranks_ = ranks_.data();
        NameRanks::rankable_ = rankable_.data();
        if (grown.empty()) {
            slots_[slot] = id;
        } else {
            slots_.swap(grown);
            Rehash();
        }
        Place(2 * id);
        Place(2 * id + 1);
        return id;
    }
    const char* NameOf(std::uint32_t id) const { return text_.data() + starts_[id]; }
    std::size_t Count() const { return starts_.size(); }

  private:
    static constexpr std::uint32_t kFree = ~std::uint32_t(0);
    // Room left between neighbouring ranks, and past the last one for names that come in ascending order.
    static constexpr std::uint64_t kStep = std::uint64_t(1) << 16;
    static constexpr std::uint64_t kRanks = std::uint64_t(1) << 32;

    // The FNV-1a hash of the name, with its length.
    static std::uint64_t Hash(const char* name, std::size_t& length) {
        std::uint64_t h = 0xcbf29ce484222325ull;
        const char* at = name;
        for (; *at != '\0'; ++at) h = (h ^ static_cast<unsigned char>(*at)) * 0x100000001b3ull;
        length = static_cast<std::size_t>(at - name);
        return h ^ (h >> 32);  // the high bits into the low ones, which pick the slot
    }
    // Names are short: compared in place rather than through a call.
    static bool SameText(const char* a, const char* b, std::size_t length) {
        for (std::size_t i = 0; i <= length; ++i) {
            if (a[i] != b[i])
                return false;
        }
        return true;
    }
    // The slot of the name in the open-addressing table of numbers, or the free slot where it goes.
    std::size_t FindSlot(const char* name, std::size_t length, std::uint64_t hash) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            const std::uint32_t id = slots_[slot];
            if (id == kFree || (hashes_[id] == hash && SameText(text_.data() + starts_[id], name, length)))
                return slot;
        }
    }
    // Every number into the free slots of its hash (slots_ all free).
    void Rehash() {
        const std::size_t mask = slots_.size() - 1;
        for (std::uint32_t id = 0; id < starts_.size(); ++id) {
            std::size_t slot = hashes_[id] & mask;
            while (slots_[slot] != kFree) slot = (slot + 1) & mask;
            slots_[slot] = id;
        }
    }
    // Capacity for at least n elements, growing by doubling.
    template <typename T>
    static void Reserve(std::vector<T>& v, std::size_t n) {
        if (v.capacity() < n)
            v.reserve(std::max(n, 2 * v.capacity()));
    }

    // Tokens are 2 * id (the name ending the key) and 2 * id + 1 (the name followed by "^").
    bool TokenLess(std::uint32_t t, std::uint32_t u) const {
        return CompareNameTokens(NameOf(t / 2), t % 2 != 0, NameOf(u / 2), u % 2 != 0) < 0;
    }

    void Place(std::uint32_t token) {
        // Names often come in ascending order: the place past the last token is tried first.
        std::size_t at = order_.size();
        if (!order_.empty() && TokenLess(token, order_.back())) {
            at = static_cast<std::size_t>(
                std::upper_bound(order_.begin(), order_.end(), token,
                                 [this](std::uint32_t t, std::uint32_t u) { return TokenLess(t, u); }) -
                order_.begin());
        }
        order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(at), token);
        const bool first = at == 0, last = at + 1 == order_.size();
        const std::uint64_t low = first ? 0 : ranks_[order_[at - 1]];
        const std::uint64_t high = last ? kRanks : ranks_[order_[at + 1]];
        // Past either end, the step between the two tokens there (at most kStep) is taken again, so
        // that names arriving in order use the room a spread left them; else the middle of the gap.
        std::uint64_t rank = low + (high - low) / 2;
        if (last && !first) {
            const std::uint64_t before = at >= 2 ? ranks_[order_[at - 2]] : 0;
            rank = low + std::min(kStep, std::max<std::uint64_t>(low - before, 1));
        } else if (first && !last) {
            const std::uint64_t after = at + 2 < order_.size() ? ranks_[order_[at + 2]] : kRanks;
            rank = high - std::min(kStep, std::max<std::uint64_t>(after - high, 1));
        }
        if (rank > low && rank < high) {
            ranks_[token] = static_cast<std::uint32_t>(rank);
            return;
        }
        Spread(at);
    }

    // No room next to the new token at order_[at]: the tokens around it, in windows doubling in size,
    // are spread evenly between the ranks of the window's neighbours, in the first window where each
    // gets at least kStep / (4 * size) of room, or else over all ranks. A window at either end of the
    // order leaves as much room past that end as it takes, for more names arriving there. The tokens
    // outside the window keep their ranks.
    void Spread(std::size_t at) {
        const std::size_t n = order_.size();
        for (std::size_t size = 1;; size *= 2) {
            const std::size_t left = at > size ? at - size : 0, right = std::min(n, at + size + 1);
            const bool first = left == 0, last = right == n;
            const std::uint64_t low = first ? 0 : ranks_[order_[left - 1]];
            const std::uint64_t high = last ? kRanks : ranks_[order_[right]];
            const std::uint64_t count = right - left;
            const std::uint64_t shares = count + 1 + (first ? count : 0) + (last ? count : 0);
            const std::uint64_t gap = (high - low) / shares;
            // Over all ranks every token finds room while there are fewer than 2^32 / 3 of them.
            if ((gap >= 2 && gap >= kStep / (4 * size)) || (first && last)) {
                std::uint64_t rank = low + (first ? count * gap : 0);
                for (std::size_t k = left; k < right; ++k) {
                    rank += gap;
                    ranks_[order_[k]] = static_cast<std::uint32_t>(rank);
                }
                NextGeneration();
                return;
            }
        }
    }

    static void NextGeneration() {
        if (++NameRanks::generation_ == 0)
            NameRanks::generation_ = 1;
    }

    std::vector<char> text_;             // the names, each ended by NUL, one after another
    std::vector<std::size_t> starts_;    // of each name in text_, by number
    std::vector<std::uint64_t> hashes_;  // of each name, by number
    std::vector<std::uint32_t> slots_ = std::vector<std::uint32_t>(64, kFree);  // numbers by hash
    std::vector<std::uint32_t> ranks_;
    std::vector<unsigned char> rankable_;
    std::vector<std::uint32_t> order_;  // every token, ascending
};

namespace {

// Made on first use, released when the program ends or the module is unloaded (the names are of
// no use after that).
NameRanksState* state = nullptr;

struct StateLifetime {
    ~StateLifetime() {
        delete state;
        state = nullptr;
    }
} stateLifetime;

NameRanksState& State() {
    if (!state)
        state = new NameRanksState;
    return *state;
}

}  // namespace

std::uint32_t NameRanks::Intern(const char* name) {
    return State().Intern(name);
}

const char* NameRanks::NameOf(std::uint32_t id) {
    return State().NameOf(id);
}

std::size_t NameRanks::Count() {
    return State().Count();
}

}  // namespace Utilities
