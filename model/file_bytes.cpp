// File buffers: the heap for small ones, a mapping of their own with large pages for
// large ones.
#include "file_bytes.h"

#include <sys/mman.h>

#include <cstdint>

namespace {

constexpr std::size_t largePage = std::size_t{2} << 20;
// From this size on a buffer gets a mapping of its own.
constexpr std::size_t mappedFrom = 2 * largePage;

std::size_t roundUp(std::size_t bytes) { return (bytes + largePage - 1) & ~(largePage - 1); }

}  // namespace

void* allocateFileBuffer(std::size_t bytes) {
    if (bytes < mappedFrom) return ::operator new(bytes);
    // Large pages need an aligned range: map one page more than needed, then give back
    // what lies outside the aligned part.
    const std::size_t size = roundUp(bytes);
    if (size < bytes || size + largePage < size) throw std::bad_alloc();
    void* mapped = ::mmap(nullptr, size + largePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + largePage - 1) & ~std::uintptr_t{largePage - 1};
    if (aligned > start) ::munmap(mapped, aligned - start);
    if (const std::size_t tail = start + largePage - aligned; tail > 0)
        ::munmap(reinterpret_cast<void*>(aligned + size), tail);
#ifdef MADV_HUGEPAGE
    // A hint only: without large pages the buffer works the same.
    ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(aligned);
}

void freeFileBuffer(void* buffer, std::size_t bytes) noexcept {
    if (!buffer) return;
    if (bytes < mappedFrom)
        ::operator delete(buffer);
    else
        ::munmap(buffer, roundUp(bytes));
}
