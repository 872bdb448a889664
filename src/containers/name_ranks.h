// Interned names with order-keeping ranks: each name text a small number, each of its two sort-key
// tokens a rank that compares as the token's bytes. What the names stand for is not known here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Utilities {

// A sort key is names joined by "^" (a blade's vectors, in list order). Read as tokens, it is each
// name followed by "^" when more names follow, or by the end of the key when it is the last one.
// Compares the token of name a (followed by "^" when aFollowed) with that of name b as byte strings,
// bytes unsigned, the end of the key below every byte and a token that begins the other below it:
// negative, 0 (the same token) or positive.
inline int CompareNameTokens(const char* a, bool aFollowed, const char* b, bool bFollowed) {
    const auto* p = reinterpret_cast<const unsigned char*>(a);
    const auto* q = reinterpret_cast<const unsigned char*>(b);
    while (*p != '\0' && *p == *q) {
        ++p;
        ++q;
    }
    if (*p != '\0' && *q != '\0')
        return *p < *q ? -1 : 1;
    // At the end of a name or both: its token goes on with "^" or ends (-1); a name that goes on meets
    // the other's "^" or end. The token "a" then "^" begins the token of the name "a^b": it comes first.
    int nextP = *p != '\0' ? *p : (aFollowed ? '^' : -1);
    int nextQ = *q != '\0' ? *q : (bFollowed ? '^' : -1);
    if (nextP != nextQ)
        return nextP < nextQ ? -1 : 1;
    if (*p == '\0' && *q == '\0')
        return 0;  // the same name, and both followed or both ending the key: the same token
    // A name that ended, followed by "^", meets a "^" inside the other name: its token stops there,
    // at the beginning of the other's.
    return *p == '\0' ? -1 : 1;
}

// Every name interned gets a number for the rest of the program (names are never forgotten) and a
// rank for each of its two tokens, such that ranks compare as CompareNameTokens: across all names
// ever interned, token ranks are distinct and ordered as the tokens. The end token ranks of two names
// compare as their texts (byte order, a prefix first), for every name.
//
// When a name is a non-empty text without "^" ("rankable"), no token of it begins another token of
// a rankable name. Then two keys of rankable names compare as the sequences of their token ranks
// (element by element, the shorter first when one sequence begins the other, the empty key of no
// names first), exactly as the joined texts compare byte by byte. An empty name or one holding "^"
// breaks that (the key "a^b" of one name is the key of the names a, b), so such keys are compared
// as texts.
//
// A new name takes a rank between those of its neighbours where there is room; when there is none
// every rank is renumbered, and Generation() changes: ranks read before then are stale. Ranks read
// between two interns stay valid while the generation is the same.
//
// The table is process-wide and, like the other process-wide tables of the system, not thread-safe:
// interning and reading ranks from several threads at once is not supported.
class NameRanks {
  public:
    // The number of the name with this text (NUL-terminated), interned now when it is new.
    static std::uint32_t Intern(const char* name);
    // The rank of the name's token: followed by "^" when followed, else ending the key.
    static std::uint32_t Rank(std::uint32_t id, bool followed) { return ranks_[2 * id + (followed ? 1 : 0)]; }
    // Whether keys holding this name compare by ranks (a non-empty name without "^").
    static bool Rankable(std::uint32_t id) { return rankable_[id] != 0; }
    // Changes each time the ranks are renumbered; never 0.
    static unsigned Generation() { return generation_; }
    static const char* NameOf(std::uint32_t id);
    static std::size_t Count();

  private:
    friend class NameRanksState;
    // The state's own arrays, read inline by the accessors above (filled by the state).
    static const std::uint32_t* ranks_;
    static const unsigned char* rankable_;
    static unsigned generation_;
};

}  // namespace Utilities
