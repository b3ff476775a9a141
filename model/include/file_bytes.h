// The bytes of a whole file in memory, as the readers take them.
//
// A file buffer is filled by reading over it at once, so the bytes that a resize adds
// are left as they are rather than cleared first. A buffer of megabytes is asked of the
// system on its own and with large pages where the system offers them: the kernel then
// provides it a few large pages at a time instead of one fault per 4 KiB page, which
// makes reading a large model file several times cheaper.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

// Storage for file buffers; see above. Sizes below a few megabytes come from the heap.
void* allocateFileBuffer(std::size_t bytes);
void freeFileBuffer(void* buffer, std::size_t bytes) noexcept;

template <class T>
struct FileBufferAllocator {
    using value_type = T;

    FileBufferAllocator() = default;
    template <class U>
    FileBufferAllocator(const FileBufferAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(allocateFileBuffer(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { freeFileBuffer(p, n * sizeof(T)); }

    // Value-initialisation (the zeroing of new elements) is left out.
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    friend bool operator==(const FileBufferAllocator&, const FileBufferAllocator&) { return true; }
};

// Bytes added by resize(n) or FileBytes(n) hold whatever the memory held: fill them.
using FileBytes = std::vector<std::uint8_t, FileBufferAllocator<std::uint8_t>>;
