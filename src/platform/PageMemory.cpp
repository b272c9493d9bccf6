#include "platform/PageMemory.h"

#include <QFile>
#include <QtGlobal>

#include <atomic>
#include <cstdint>

#ifdef Q_OS_WIN
#include <malloc.h>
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

#ifndef Q_OS_WIN
// A block of several MiB is filled row after row by one thread: on pages of 2 MiB (where the
// system offers them to those who ask) its first writes cost one fault per 2 MiB instead of one
// per 4 KiB, which is most of what keeping a large result costs beyond reading it.
constexpr std::size_t kHugePage = std::size_t(2) << 20;

void* hugePageBlock(std::size_t bytes) {
    // Mapped with room to start it on a 2 MiB boundary; the ends beyond are given back at once.
    const std::size_t mapped = bytes + kHugePage;
    void* area = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(area);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~std::uintptr_t(kHugePage - 1);
    if (aligned > start)
        munmap(area, aligned - start);
    const std::uintptr_t end = start + mapped, blockEnd = aligned + bytes;
    const std::uintptr_t pageEnd = (blockEnd + 4095) & ~std::uintptr_t(4095);
    if (end > pageEnd)
        munmap(reinterpret_cast<void*>(pageEnd), end - pageEnd);
#ifdef MADV_HUGEPAGE
    madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(aligned);
}
#endif
} // namespace

void* allocate(std::size_t bytes) {
#ifdef Q_OS_WIN
    void* block = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
#else
    void* block = bytes >= kHugePage ? hugePageBlock(bytes) : nullptr;
    if (!block) {
        block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED)
            block = nullptr;
    }
#endif
    if (block)
        held += bytes;
    return block;
}

bool largePagesFor(std::size_t bytes) {
#if defined(Q_OS_WIN) || !defined(MADV_HUGEPAGE)
    Q_UNUSED(bytes);
    return false;
#else
    // "always [madvise] never": large pages for those who ask, unless "never" is chosen.
    static const bool offered = [] {
        QFile setting(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
        return setting.open(QIODevice::ReadOnly) && !setting.readAll().contains("[never]");
    }();
    return offered && bytes >= kHugePage;
#endif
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
#ifdef Q_OS_WIN
    _heapmin();
#elif defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace PageMemory
