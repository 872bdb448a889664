// Free lists and chunks of the node pool, and the one pool of the list items. The items' allocation
// functions that use it are in list.cpp.
#include "containers/node_pool.h"

#include <cstdlib>
#include <new>

namespace Utilities {

// Constant-initialized, so items made during the start of the program find it ready. Its destructor
// closes it at exit (or when the module is unloaded); items freed after that still come back to it.
NodePool NodePool::items_;

void* NodePool::Carve(std::size_t classSize) {
    if (carveLeft_ < classSize) {
        void* memory = std::malloc(kChunkBytes);
        if (!memory)
            throw std::bad_alloc();
        auto* chunk = static_cast<Chunk*>(memory);
        chunk->next = chunks_;
        chunks_ = chunk;
        ++chunkCount_;
        carve_ = chunk->blocks;
        carveLeft_ = kChunkBytes - offsetof(Chunk, blocks);
    }
    void* block = carve_;
    carve_ += classSize;
    carveLeft_ -= classSize;
    return block;
}

void NodePool::Close() noexcept {
    closing_ = true;
    if (out_ == 0)
        ReleaseChunks();
}

void NodePool::ReleaseChunks() noexcept {
    while (chunks_) {
        Chunk* next = chunks_->next;
        std::free(chunks_);
        chunks_ = next;
    }
    for (FreeBlock*& head : free_) head = nullptr;
    carve_ = nullptr;
    carveLeft_ = 0;
    chunkCount_ = 0;
}

}  // namespace Utilities
