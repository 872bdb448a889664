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
    const SharedSumOfBlades* sb = &sa;
    if (subtract) {
        // a - b is a + (-b), with -b made as AssignDifference makes it: b merged into an empty sum,
        // then every coefficient times -1.
        SumOfBlades negated;
        bool made = lb->isShared ? lb->shared.CopyTo(negated) : negated.AddSum(*b);
        // Where that fails, the general path fails the same way and says so.
        if (!made || !negated.Scale(ScalarAlgebra::RationalExpression(-1.0)) || !copyB.AssignCopyOf(negated))
            return false;
        sb = &copyB;
    } else if (lb != la) {
        if (!lb->isShared && !copyB.AssignCopyOf(*b))
            return false;
        sb = lb->isShared ? &lb->shared : &copyB;
    }
    LiveMultivector* lr = Live(r);
    lr->shared.AssignSum(sa, *sb);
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
