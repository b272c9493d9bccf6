#pragma once

#include <cstddef>
#include <cstdint>
#include <future>
#include <vector>

// Storage for the rows of one result: large blocks, the rows' bytes placed one after another,
// all freed together with the result.
//
// A large search reads hundreds of thousands of rows of a few KB each. Allocated one by one on
// the query thread, every row would grow that thread's heap by a step of its own (a system call
// each) and every row would be freed apart again; from large blocks, the rows cost a few
// hundred allocations, and freeing them is as quick. Fresh memory costs a fault per page when
// first written: once the blocks have grown to a MiB, each next block is faulted in ahead on a
// helper thread while the query fills the current one.
class RowArena {
public:
    RowArena() = default;
    ~RowArena();
    RowArena(const RowArena&) = delete;
    RowArena& operator=(const RowArena&) = delete;

    // Room for `bytes` bytes aligned for 32-bit offsets, valid for as long as the arena lives.
    char* allocate(std::size_t bytes);

    // Bytes of the blocks held (for the memory figures).
    std::size_t bytesHeld() const;

    // The first block's size; blocks then double up to the largest.
    static constexpr std::size_t kFirstBlockBytes = std::size_t(64) << 10;
    static constexpr std::size_t kLargestBlockBytes = std::size_t(4) << 20;
    // From this size on, each next block is faulted in ahead.
    static constexpr std::size_t kAheadFromBytes = std::size_t(1) << 20;

private:
    struct Block {
        char* data;
        std::size_t size;
    };
    Block takeBlock(std::size_t bytes);

    std::vector<Block> blocks_;
    char* next_ = nullptr;
    std::size_t left_ = 0;
    std::size_t nextBlockBytes_ = kFirstBlockBytes;
    std::future<Block> ahead_; // the block of the next size, made ready on a helper thread
};
