#include "platform/PageMemory.h"

#include <QtGlobal>

#include <atomic>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/mman.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#endif

namespace PageMemory {

namespace {
std::atomic<std::size_t> held{0};
} // namespace

void* allocate(std::size_t bytes) {
#ifdef Q_OS_WIN
    void* block = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
#else
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        block = nullptr;
#endif
    if (block)
        held += bytes;
    return block;
}

std::size_t bytesHeld() {
    return held.load();
}

void release(void* block, std::size_t bytes) {
    if (!block)
        return;
    held -= bytes;
#ifdef Q_OS_WIN
    Q_UNUSED(bytes);
    VirtualFree(block, 0, MEM_RELEASE);
#else
    munmap(block, bytes);
#endif
}

void trimHeap() {
    // On Windows the heap gives large freed blocks back by itself, and the rows' blocks come
    // from the system directly: no trim, which would hold the heap's lock on the store thread
    // while the program may be ending (a thread stopped there leaves the lock taken, and the
    // libraries' detach code waits for it for ever).
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace PageMemory
