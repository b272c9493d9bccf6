#include "store/RowArena.h"

#include "platform/PageMemory.h"

#include <algorithm>
#include <new>

namespace {

// From the system in whole pages, so that freeing the result gives them straight back.
char* allocateBlock(std::size_t size) {
    void* p = PageMemory::allocate(size);
    if (!p)
        throw std::bad_alloc();
    return static_cast<char*>(p);
}

// Writes one byte of every page, so that the system maps them all now, on this thread.
char* faultedInBlock(std::size_t size) {
    constexpr std::size_t kPage = 4096;
    char* data = allocateBlock(size);
    for (std::size_t at = 0; at < size; at += kPage)
        data[at] = 0;
    return data;
}

} // namespace

RowArena::~RowArena() {
    for (const Block& block : blocks_)
        PageMemory::release(block.data, block.size);
    if (ahead_.valid()) {
        try {
            const Block ahead = ahead_.get();
            PageMemory::release(ahead.data, ahead.size);
        } catch (...) {
            // The helper could not allocate the block: nothing to free.
        }
    }
}

RowArena::Block RowArena::takeBlock(std::size_t bytes) {
    // A row larger than the next block gets a block of its own size.
    if (bytes > nextBlockBytes_)
        return {allocateBlock(bytes), bytes};
    // The block made ready ahead, if any, is of the next size.
    const std::size_t size = nextBlockBytes_;
    const Block block = ahead_.valid() ? ahead_.get() : Block{allocateBlock(size), size};
    nextBlockBytes_ = std::min(size * 2, kLargestBlockBytes);
    if (nextBlockBytes_ >= kAheadFromBytes)
        ahead_ = std::async(std::launch::async, [next = nextBlockBytes_] {
            return Block{faultedInBlock(next), next};
        });
    return block;
}

char* RowArena::allocate(std::size_t bytes) {
    constexpr std::size_t kAlign = alignof(std::uint32_t);
    bytes = (bytes + kAlign - 1) / kAlign * kAlign;
    if (bytes > left_) {
        blocks_.reserve(blocks_.size() + 1);
        const Block block = takeBlock(bytes);
        blocks_.push_back(block);
        next_ = block.data;
        left_ = block.size;
    }
    char* out = next_;
    next_ += bytes;
    left_ -= bytes;
    return out;
}

std::size_t RowArena::bytesHeld() const {
    std::size_t total = 0;
    for (const Block& block : blocks_)
        total += block.size;
    return total;
}
