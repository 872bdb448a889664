// The pool of small blocks from which the list items of the system are allocated: free lists per size,
// refilled from large chunks. What lives in the blocks, and how lists link them, is not its business.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "containers/work_budget.h"

namespace Utilities {

// Blocks of up to kLargestBlock bytes in size classes of kGranule bytes, carved from chunks of
// kChunkBytes taken with malloc; larger requests go to the global operator new. A freed block is the
// next one of its class handed out, so that the thousands of blades, terms and vectors a sum copies
// and drops reuse warm memory. Each block handed out counts its class size into the work budget's
// live bytes, and leaves the count when it comes back, as the global operator new counts its blocks.
// A pool serves one thread at a time, as the work budget does.
class NodePool {
  public:
    static constexpr std::size_t kGranule = 16;
    static constexpr std::size_t kLargestBlock = 320;
    static constexpr std::size_t kChunkBytes = 64 * 1024;

    constexpr NodePool() = default;
    NodePool(const NodePool&) = delete;
    NodePool& operator=(const NodePool&) = delete;
    // Closes the pool: its chunks go back to malloc at once when no block is out, otherwise as soon
    // as the last block out comes back.
    ~NodePool() { Close(); }

    // A block of at least size bytes, aligned for any object; std::bad_alloc when malloc refuses.
    void* Allocate(std::size_t size) {
        if (size > kLargestBlock)
            return ::operator new(size);
        std::size_t index = ClassOf(size);
        void* block;
        if (FreeBlock* head = free_[index]) {
            free_[index] = head->next;
            block = head;
        } else {
            block = Carve((index + 1) * kGranule);
        }
        ++out_;
        WorkBudget::CountAllocation(static_cast<std::int64_t>((index + 1) * kGranule));
        return block;
    }
    // Takes back a block that Allocate made with the same size.
    void Free(void* block, std::size_t size) noexcept {
        if (!block)
            return;
        if (size > kLargestBlock) {
            ::operator delete(block);
            return;
        }
        std::size_t index = ClassOf(size);
        auto* freed = static_cast<FreeBlock*>(block);
        freed->next = free_[index];
        free_[index] = freed;
        --out_;
        WorkBudget::CountAllocation(-static_cast<std::int64_t>((index + 1) * kGranule));
        if (closing_ && out_ == 0)
            ReleaseChunks();
    }
    void Close() noexcept;

    std::size_t BlocksOut() const { return out_; }
    std::size_t ChunkCount() const { return chunkCount_; }

    // The pool of the list items. When the program is built with the address sanitizer, or with the
    // pool switched off (MIVEX_NODE_POOL_OFF), items take every block from the global operator new
    // instead, so that leak checkers, memory checkers and failing-allocation tests see each one.
    static NodePool& Items() { return items_; }
    static constexpr bool kItemsPooled =
#if defined(MIVEX_NODE_POOL_OFF) || defined(__SANITIZE_ADDRESS__)
        false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
        false;
#else
        true;
#endif
#else
        true;
#endif

  private:
    struct FreeBlock {
        FreeBlock* next;
    };
    struct Chunk {
        Chunk* next;
        // Keeps the blocks after the header aligned as malloc aligns.
        alignas(kGranule) unsigned char blocks[1];
    };
    static constexpr std::size_t kClassCount = kLargestBlock / kGranule;
    static constexpr std::size_t ClassOf(std::size_t size) { return size == 0 ? 0 : (size - 1) / kGranule; }

    void* Carve(std::size_t classSize);
    void ReleaseChunks() noexcept;

    static NodePool items_;

    FreeBlock* free_[kClassCount] = {};
    Chunk* chunks_ = nullptr;
    unsigned char* carve_ = nullptr;  // the unused rest of the newest chunk
    std::size_t carveLeft_ = 0;
    std::size_t out_ = 0;
    std::size_t chunkCount_ = 0;
    bool closing_ = false;
};

}  // namespace Utilities
