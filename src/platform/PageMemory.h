#pragma once

#include <cstddef>

// Memory taken straight from the system in whole pages, and handed straight back: for the few
// large blocks that hold a search's rows. Freed through the heap instead, such blocks would
// stay with the process as free heap and be reused piecemeal, so that each new search grew the
// resident size a little more.
namespace PageMemory {

// `bytes` of zeroed memory, or nullptr when the system has none to give.
void* allocate(std::size_t bytes);
// Gives back a block that allocate returned, with the size it was asked for.
void release(void* block, std::size_t bytes);
// Hands the heap's free memory back to the system, after a large result was freed.
void trimHeap();
// Bytes of the blocks allocated and not yet released (for the memory figures).
std::size_t bytesHeld();

} // namespace PageMemory
