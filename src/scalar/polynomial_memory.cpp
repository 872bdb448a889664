// FLINT's and GMP's allocation functions, the record of the blocks a polynomial computation made, and
// their release after a failure. Where FLINT is called is the business of its users.
#include "scalar/polynomial_memory.h"

#include <flint/flint.h>
#include <gmp.h>
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unordered_set>

#include "containers/work_budget.h"

namespace ScalarAlgebra {

int PolynomialMemory::releasing_ = 0;
bool PolynomialMemory::abandoned_ = false;

namespace {

// The record's own memory comes from malloc, not operator new: it is neither counted nor failed by a
// test's allocator, and its failure is never thrown from a release.
template <typename T>
struct MallocAllocator {
    using value_type = T;
    MallocAllocator() = default;
    template <typename U>
    MallocAllocator(const MallocAllocator<U>&) {}
    T* allocate(std::size_t n) {
        void* block = std::malloc(n * sizeof(T));
        if (!block)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t) { std::free(block); }
    bool operator==(const MallocAllocator&) const { return true; }
    bool operator!=(const MallocAllocator&) const { return false; }
};

using BlockSet = std::unordered_set<void*, std::hash<void*>, std::equal_to<void*>, MallocAllocator<void*>>;

struct State {
    bool installed = false;
    int depth = 0;  // computations under way
    long asked = 0;
    long failAt = 0;
    BlockSet* held = nullptr;  // the blocks made inside computations, not yet freed
};

State state;

// As FLINT and GMP do when their own allocation fails.
[[noreturn]] void Abort() {
    std::fputs("mivex: not enough memory for FLINT, where it cannot be reported\n", stderr);
    std::abort();
}

bool MayThrow() {
    return state.depth > 0 && !PolynomialMemory::IsReleasing();
}

// A block malloc (or realloc) gave: counted, and recorded when made inside a computation.
void Made(void* block) {
    Utilities::WorkBudget::CountAllocation(static_cast<std::int64_t>(malloc_usable_size(block)));
    if (state.depth == 0)
        return;
    try {
        state.held->insert(block);
    } catch (const std::bad_alloc&) {
        Utilities::WorkBudget::CountAllocation(-static_cast<std::int64_t>(malloc_usable_size(block)));
        std::free(block);
        if (!MayThrow())
            Abort();
        PolynomialMemory::Abandon();
        throw;
    }
}

// Before a block is freed or handed to realloc.
void Unmade(void* block) {
    Utilities::WorkBudget::CountAllocation(-static_cast<std::int64_t>(malloc_usable_size(block)));
    if (state.held)
        state.held->erase(block);
}

// A block could not be had: thrown where that can be, else the end.
void Refused() {
    if (!MayThrow())
        Abort();
    PolynomialMemory::Abandon();
    throw std::bad_alloc();
}

// True when a test has this block fail.
bool Injected() {
    if (!MayThrow())
        return false;
    ++state.asked;
    return state.failAt != 0 && state.asked == state.failAt;
}

void* Allocate(std::size_t size) {
    if (Injected())
        Refused();
    void* block = std::malloc(size ? size : 1);
    if (!block)
        Refused();
    Made(block);
    return block;
}

void* AllocateZeroed(std::size_t count, std::size_t size) {
    if (Injected())
        Refused();
    void* block = std::calloc(count ? count : 1, size ? size : 1);
    if (!block)
        Refused();
    Made(block);
    return block;
}

void* Reallocate(void* old, std::size_t size) {
    if (!old)
        return Allocate(size);
    if (Injected())
        Refused();
    const std::size_t oldSize = malloc_usable_size(old);
    Unmade(old);
    void* block = std::realloc(old, size ? size : 1);
    if (!block) {
        // The old block is still there: counted and recorded again.
        Utilities::WorkBudget::CountAllocation(static_cast<std::int64_t>(oldSize));
        if (state.held && state.depth > 0)
            state.held->insert(old);  // there was room for it a moment ago
        Refused();
    }
    Made(block);
    return block;
}

void Free(void* block) {
    if (!block)
        return;
    Unmade(block);
    std::free(block);
}

void* GmpReallocate(void* old, std::size_t, std::size_t size) {
    return Reallocate(old, size);
}

void GmpFree(void* block, std::size_t) {
    Free(block);
}

}  // namespace

void PolynomialMemory::Enter() {
    if (!state.installed) {
        // Every block of FLINT and GMP comes from malloc, as with their own functions, so that a block
        // made before (by another user of GMP in the process) can still be freed here.
        static BlockSet held;
        state.held = &held;
        __flint_set_memory_functions(Allocate, AllocateZeroed, Reallocate, Free);
        mp_set_memory_functions(Allocate, GmpReallocate, GmpFree);
        state.installed = true;
    }
    ++state.depth;
}

void PolynomialMemory::Leave(bool failed) noexcept {
    if (--state.depth > 0 || (!failed && !abandoned_))
        return;
    // The computation's own FLINT objects are gone (cleared, or abandoned after a failure in FLINT).
    // FLINT's caches are emptied, and what is left was made inside and is referred to by nothing
    // valid: the blocks of abandoned objects and those lost by the frames the exception unwound.
    flint_cleanup();
    for (void* block : *state.held) {
        Utilities::WorkBudget::CountAllocation(-static_cast<std::int64_t>(malloc_usable_size(block)));
        std::free(block);
    }
    state.held->clear();
    abandoned_ = false;
}

void PolynomialMemory::FailBlockAt(long n) {
    state.failAt = n;
    state.asked = 0;
}

long PolynomialMemory::BlocksAsked() {
    return state.asked;
}

long PolynomialMemory::BlocksHeld() {
    return state.held ? static_cast<long>(state.held->size()) : 0;
}

}  // namespace ScalarAlgebra
