// The list of the multivectors that handles own, and its release when the module is unloaded. The
// handles themselves, their collector and their metatable live elsewhere.
#include "module/live_multivectors.h"

#include "geometry/sum_of_blades.h"

namespace {

// A multivector linked into the list of the living ones.
struct LiveMultivector final : GeometricAlgebra::SumOfBlades {
    LiveMultivector* previous = nullptr;
    LiveMultivector* next = nullptr;
};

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

long LiveHandleMultivectorCount() {
    return liveCount;
}
