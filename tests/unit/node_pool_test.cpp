// Unit tests of the node pool: size classes, reuse of freed blocks, chunks, the live-byte count, closing
// with blocks still out, and which allocation functions the list items use in this build.
#include "containers/node_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "containers/list.h"
#include "containers/work_budget.h"

using Utilities::NodePool;

namespace {

// Which class a size falls in shows only through which pointer comes back, so the order of the
// calls matters: a block must be free when its class is asked again.
TEST(NodePool, FreedBlockIsTheNextOfItsSizeClass) {
    NodePool pool;
    void* a = pool.Allocate(40);
    pool.Free(a, 40);
    EXPECT_EQ(pool.Allocate(33), a);  // 33 to 48 bytes share a class
    void* other = pool.Allocate(49);
    EXPECT_NE(other, a);
    // The class of 48 has no free block at this point, since a went out again for the 33 bytes, so
    // this one must be new.
    void* next = pool.Allocate(48);
    EXPECT_NE(next, a);
    EXPECT_EQ(pool.BlocksOut(), 3u);
    pool.Free(next, 48);
    pool.Free(other, 49);
    pool.Free(a, 33);
    EXPECT_EQ(pool.BlocksOut(), 0u);
    void* empty = pool.Allocate(0);  // the smallest class, as for one byte
    ASSERT_NE(empty, nullptr);
    pool.Free(empty, 0);
    EXPECT_EQ(pool.Allocate(1), empty);
    pool.Free(empty, 1);
}

TEST(NodePool, BlocksAreAlignedDistinctAndSpanChunks) {
    NodePool pool;
    // 1 and 16 fill one class from both ends and 17 starts the next; 2000 blocks of this mix ask
    // for about 190,000 bytes, enough to need a second chunk.
    const std::size_t sizes[] = {1, 16, 17, 72, 208, 256};
    std::vector<std::pair<unsigned char*, std::size_t>> blocks;
    for (int i = 0; i < 2000; ++i) {
        std::size_t size = sizes[i % 6];
        auto* block = static_cast<unsigned char*>(pool.Allocate(size));
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u);
        // The remainder by 251 fits in a byte and differs between successive blocks, so an overlap
        // with a neighbour changes a value read back below.
        std::memset(block, i % 251, size);
        blocks.emplace_back(block, size);
    }
    EXPECT_GT(pool.ChunkCount(), 1u);
    // Reading starts only after every block is written, so that a later block overwriting an
    // earlier one is noticed.
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        for (std::size_t k = 0; k < blocks[i].second; ++k) {
            ASSERT_EQ(blocks[i].first[k], i % 251) << "block " << i << " overwritten";
        }
    }
    for (auto& b : blocks) pool.Free(b.first, b.second);
    EXPECT_EQ(pool.BlocksOut(), 0u);
}

TEST(NodePool, LargeBlocksGoToOperatorNew) {
    NodePool pool;
    void* big = pool.Allocate(NodePool::kLargestBlock + 1);
    EXPECT_EQ(pool.BlocksOut(), 0u);
    EXPECT_EQ(pool.ChunkCount(), 0u);
    std::memset(big, 1, NodePool::kLargestBlock + 1);
    pool.Free(big, NodePool::kLargestBlock + 1);
}

TEST(NodePool, BlocksOutCountAsLiveBytesOfTheirClass) {
    NodePool pool;
    // The count is not the pool's own, so only differences from this starting value are compared.
    std::int64_t before = Utilities::WorkBudget::LiveBytes();
    void* a = pool.Allocate(40);
    void* b = pool.Allocate(200);
    // Sizes count rounded up to multiples of 16: 40 as 48 and 200 as 208, together 256.
    EXPECT_EQ(Utilities::WorkBudget::LiveBytes() - before, 48 + 208);
    pool.Free(a, 40);
    EXPECT_EQ(Utilities::WorkBudget::LiveBytes() - before, 208);
    pool.Free(b, 200);
    EXPECT_EQ(Utilities::WorkBudget::LiveBytes(), before);
}

TEST(NodePool, ClosingWaitsForTheLastBlockOut) {
    NodePool pool;
    void* a = pool.Allocate(24);
    void* b = pool.Allocate(24);
    pool.Free(a, 24);
    pool.Close();
    // b still lies in the chunk, so closing must leave it in place; the Free of b then releases
    // it.
    EXPECT_EQ(pool.ChunkCount(), 1u);
    pool.Free(b, 24);
    EXPECT_EQ(pool.ChunkCount(), 0u);
    // A closed pool still serves, and gives its chunk back as soon as it is idle again.
    void* c = pool.Allocate(24);
    EXPECT_EQ(pool.ChunkCount(), 1u);
    pool.Free(c, 24);
    EXPECT_EQ(pool.ChunkCount(), 0u);
}

TEST(NodePool, ListItemsUseTheItemPoolWhenPooled) {
    // This pool is shared and may already have items out, hence the comparison with a starting
    // count.
    std::size_t before = NodePool::Items().BlocksOut();
    auto* item = new Utilities::List::Item;
    EXPECT_EQ(NodePool::Items().BlocksOut() - before, NodePool::kItemsPooled ? 1u : 0u);
    delete item;
    // Holds in both builds: delete has to return the item to wherever new took it from.
    EXPECT_EQ(NodePool::Items().BlocksOut(), before);
}

}  // namespace
