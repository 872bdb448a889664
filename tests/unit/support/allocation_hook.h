// The allocation hook of a test program: replaces the global operator new and delete with ones that
// count the allocations since arming, make the N-th one throw std::bad_alloc, and keep the number of
// live blocks. Include it in exactly one source file of a program; it is no part of the module.
#pragma once

#include <cstdlib>
#include <new>

namespace {

// The allocation hook of this program: a count of the allocations since arming, the number of the one
// that fails (0: none), and the blocks alive, so that a run can tell it released all it made.
struct AllocationHook {
    long counted = 0;
    long failAt = 0;
    bool armed = false;
    bool failed = false;
    long live = 0;
} hook;

void* Allocate(std::size_t size) {
    if (hook.armed && ++hook.counted == hook.failAt) {
        hook.failed = true;
        throw std::bad_alloc();
    }
    void* block = std::malloc(size ? size : 1);
    if (!block)
        throw std::bad_alloc();
    ++hook.live;
    return block;
}

void* AllocateUnfailing(std::size_t size) noexcept {
    void* block = std::malloc(size ? size : 1);
    if (block)
        ++hook.live;
    return block;
}

void Release(void* block) noexcept {
    if (!block)
        return;
    --hook.live;
    std::free(block);
}

}  // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
// The library's own nothrow requests (a sort's scratch buffer) have a way on without the memory:
// they are served, never failed, so that every failure the hook makes is one the code must report.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateUnfailing(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateUnfailing(size);
}
void operator delete(void* block) noexcept {
    Release(block);
}
void operator delete[](void* block) noexcept {
    Release(block);
}
void operator delete(void* block, std::size_t) noexcept {
    Release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    Release(block);
}

