// The replaced global operator new and delete of the program: blocks from malloc, each counted by its
// usable size into the work budget's live bytes. They are weak, so that a program with allocation
// functions of its own (a test's failing allocator) has its own.
#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <new>

#include "containers/work_budget.h"

// Blocks come from malloc, so that a block another library's operator new made (it also ends in
// malloc) can still be freed here. The nothrow deletes are the library's: they call these.
namespace {

void* AllocateCounted(std::size_t size) noexcept {
    void* block = std::malloc(size ? size : 1);
    if (block)
        Utilities::WorkBudget::CountAllocation(static_cast<std::int64_t>(malloc_usable_size(block)));
    return block;
}

void FreeCounted(void* block) noexcept {
    if (!block)
        return;
    Utilities::WorkBudget::CountAllocation(-static_cast<std::int64_t>(malloc_usable_size(block)));
    std::free(block);
}

// As the library's own: a new handler, when one is set, gets its chance before bad_alloc is thrown.
void* AllocateOrThrow(std::size_t size) {
    for (;;) {
        void* block = AllocateCounted(size);
        if (block)
            return block;
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

}  // namespace

namespace Utilities {
// Read by WorkBudget::Begin, so that every program that uses the budget links this file: an archive
// member is not pulled in for operator new alone when a shared library (a sanitizer's) defines it.
const volatile bool kAllocationCountLinked = true;
}  // namespace Utilities

__attribute__((weak)) void* operator new(std::size_t size) {
    return AllocateOrThrow(size);
}

__attribute__((weak)) void* operator new[](std::size_t size) {
    return AllocateOrThrow(size);
}

__attribute__((weak)) void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateCounted(size);
}

__attribute__((weak)) void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateCounted(size);
}

__attribute__((weak)) void operator delete(void* block) noexcept {
    FreeCounted(block);
}

__attribute__((weak)) void operator delete[](void* block) noexcept {
    FreeCounted(block);
}

__attribute__((weak)) void operator delete(void* block, std::size_t) noexcept {
    FreeCounted(block);
}

__attribute__((weak)) void operator delete[](void* block, std::size_t) noexcept {
    FreeCounted(block);
}
