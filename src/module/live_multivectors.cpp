// The list of the multivectors that handles own, and its release when the module is unloaded. The
// handles themselves, their collector and their metatable live elsewhere.
#include "module/live_multivectors.h"

#include <algorithm>
#include <new>

#include "geometry/shared_sum_of_blades.h"
#include "geometry/sum_of_blades.h"

namespace {

using GeometricAlgebra::SharedSumOfBlades;
using GeometricAlgebra::SumOfBlades;

// A multivector linked into the list of the living ones; its value is in shared when isShared.
struct LiveMultivector final : SumOfBlades {
    LiveMultivector* previous = nullptr;
    LiveMultivector* next = nullptr;
    SharedSumOfBlades shared;
    bool isShared = false;
};

LiveMultivector* Live(SumOfBlades* m) {
    return static_cast<LiveMultivector*>(m);
}

std::size_t BladeCount(LiveMultivector* m) {
    return m->isShared ? m->shared.Count() : static_cast<std::size_t>(m->blades.count);
}

LiveMultivector* first = nullptr;
long liveCount = 0;
bool unloaded = false;

// Frees what is left when the module is unloaded (the last state that loaded it has closed, or the
// process ends). A handle collected after that finds its multivector already freed and leaves it.
struct ListLifetime {
    ~ListLifetime() {
        while (first) {
            LiveMultivector* m = first;
            first = m->next;
            delete m;
        }
        liveCount = 0;
        unloaded = true;
    }
} listLifetime;

}  // namespace

GeometricAlgebra::SumOfBlades* NewHandleMultivector() {
    auto* m = new LiveMultivector;
    m->next = first;
    if (first)
        first->previous = m;
    first = m;
    ++liveCount;
    return m;
}

void DeleteHandleMultivector(GeometricAlgebra::SumOfBlades* multivector) {
    if (!multivector || unloaded)
        return;
    auto* m = static_cast<LiveMultivector*>(multivector);
    if (m->previous)
        m->previous->next = m->next;
    else
        first = m->next;
    if (m->next)
        m->next->previous = m->previous;
    --liveCount;
    delete m;
}

bool AssignSharedSum(SumOfBlades* r, SumOfBlades* a, SumOfBlades* b, bool subtract) {
    LiveMultivector* la = Live(a);
    LiveMultivector* lb = Live(b);
    if (std::max(BladeCount(la), BladeCount(lb)) < static_cast<std::size_t>(kSharedSumSize))
        return false;
    // An operand held in its list is shared through a copy made for this sum (the copy a sum of
    // lists makes of its larger operand anyway).
    SharedSumOfBlades copyA, copyB;
    if (!la->isShared && !copyA.AssignCopyOf(*a))
        return false;
    const SharedSumOfBlades& sa = la->isShared ? la->shared : copyA;
    // a - b is a + (-b), with -b made as AssignDifference makes it (every coefficient of b times -1):
    // a b in its list is copied negated, once; a shared b is negated where the difference takes it.
    const SharedSumOfBlades* sb = &sa;
    bool negated = false;  // sb holds -b
    if (lb != la && lb->isShared) {
        sb = &lb->shared;
    } else if (lb != la) {
        if (!(subtract ? copyB.AssignNegatedCopyOf(*b) : copyB.AssignCopyOf(*b)))
            return false;
        sb = &copyB;
        negated = subtract;
    }
    LiveMultivector* lr = Live(r);
    if (subtract && !negated) {
        lr->shared.AssignDifference(sa, *sb);
    } else {
        lr->shared.AssignSum(sa, *sb);
    }
    lr->isShared = true;
    return true;
}

void ListHandleBlades(SumOfBlades* m) {
    LiveMultivector* lm = Live(m);
    if (!lm->isShared)
        return;
    SumOfBlades listed;
    if (!lm->shared.CopyTo(listed))
        throw std::bad_alloc();
    lm->TakeBlades(listed);
    lm->shared.Release();
    lm->isShared = false;
}

long LiveHandleMultivectorCount() {
    return liveCount;
}
