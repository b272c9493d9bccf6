#include "RowArena.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

// Large blocks start and end on a large-page boundary, so that the system may back them with
// large pages: one fault of fresh memory per 2 MiB instead of one per 4 KiB.
constexpr std::size_t kLargePage = std::size_t(2) << 20;

char* allocateBlock(std::size_t size) {
    void* p = nullptr;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (size % kLargePage == 0) {
        p = std::aligned_alloc(kLargePage, size);
        if (p)
            madvise(p, size, MADV_HUGEPAGE);
    }
#endif
    if (!p)
        p = std::malloc(size);
    if (!p)
        throw std::bad_alloc();
    return static_cast<char*>(p);
}

} // namespace

RowArena::~RowArena() {
    for (const Block& block : blocks_)
        std::free(block.data);
}

char* RowArena::allocate(std::size_t bytes) {
    constexpr std::size_t kAlign = alignof(std::uint32_t);
    bytes = (bytes + kAlign - 1) / kAlign * kAlign;
    if (bytes > left_) {
        // A row larger than the next block gets a block of its own size.
        std::size_t size = nextBlockBytes_;
        if (bytes > size)
            size = (bytes + kLargePage - 1) / kLargePage * kLargePage;
        blocks_.reserve(blocks_.size() + 1);
        char* data = allocateBlock(size);
        blocks_.push_back({data, size});
        next_ = data;
        left_ = size;
        nextBlockBytes_ = std::min(nextBlockBytes_ * 2, kLargestBlockBytes);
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
