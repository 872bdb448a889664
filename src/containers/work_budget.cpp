// The work budget's counters and messages, and the replaced global operator new and delete that keep
// the count of live bytes. What a step is, and where work is charged, is the counted code's business.
#include "containers/work_budget.h"

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <new>

namespace Utilities {

std::uint64_t WorkBudget::steps_ = 0;
std::uint64_t WorkBudget::stepLimit_ = WorkBudget::kUnlimited;
std::uint64_t WorkBudget::memoryLimit_ = WorkBudget::kUnlimited;
std::uint64_t WorkBudget::stepCeiling_ = WorkBudget::kUnlimited;
std::int64_t WorkBudget::liveBytes_ = 0;
std::int64_t WorkBudget::memoryCeiling_ = INT64_MAX;
volatile std::sig_atomic_t WorkBudget::stopRequested_ = 0;
WorkBudget::Stop WorkBudget::stop_ = WorkBudget::NOT_STOPPED;
bool WorkBudget::reported_ = false;

void WorkBudget::Begin(std::uint64_t stepLimit, std::uint64_t memoryLimit) {
    steps_ = 0;
    stop_ = NOT_STOPPED;
    reported_ = false;
    stepLimit_ = stepLimit;
    memoryLimit_ = memoryLimit;
    stepCeiling_ = stepLimit;
    // Memory the call frees can take the count below the baseline; the limit is on what it adds.
    if (memoryLimit >= static_cast<std::uint64_t>(INT64_MAX - liveBytes_) || liveBytes_ < 0) {
        memoryCeiling_ = INT64_MAX;
    } else {
        memoryCeiling_ = liveBytes_ + static_cast<std::int64_t>(memoryLimit);
    }
}

bool WorkBudget::Refuse() {
    if (stop_ == NOT_STOPPED) {
        if (stopRequested_)
            stop_ = INTERRUPTED;
        else if (liveBytes_ > memoryCeiling_)
            stop_ = MEMORY_LIMIT;
        else
            stop_ = STEP_LIMIT;
    }
    // Once stopped the call stays stopped, even when memory it frees takes it back under the limit.
    stepCeiling_ = 0;
    return false;
}

void WorkBudget::Describe(char* buffer, int size) {
    if (!buffer || size <= 0)
        return;
    auto limit = [](std::uint64_t n) { return static_cast<unsigned long long>(n); };
    switch (stop_) {
        case STEP_LIMIT:
            std::snprintf(buffer, static_cast<std::size_t>(size), "The evaluation ran past its limit of %llu steps.",
                          limit(stepLimit_));
            break;
        case MEMORY_LIMIT:
            std::snprintf(buffer, static_cast<std::size_t>(size),
                          "The evaluation ran past its limit of %llu bytes of memory.", limit(memoryLimit_));
            break;
        case INTERRUPTED:
            std::snprintf(buffer, static_cast<std::size_t>(size), "The evaluation was interrupted.");
            break;
        case NOT_STOPPED:
            buffer[0] = '\0';
            break;
    }
}

}  // namespace Utilities

// The global allocation functions count the usable size of every block. Blocks come from malloc, so
// that a block another library's operator new made (it also ends in malloc) can still be freed here.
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

void* operator new(std::size_t size) {
    return AllocateOrThrow(size);
}

void* operator new[](std::size_t size) {
    return AllocateOrThrow(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateCounted(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateCounted(size);
}

void operator delete(void* block) noexcept {
    FreeCounted(block);
}

void operator delete[](void* block) noexcept {
    FreeCounted(block);
}

void operator delete(void* block, std::size_t) noexcept {
    FreeCounted(block);
}

void operator delete[](void* block, std::size_t) noexcept {
    FreeCounted(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept {
    FreeCounted(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept {
    FreeCounted(block);
}
