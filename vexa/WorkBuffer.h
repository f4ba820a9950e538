#pragma once
// Work arrays of the stages. An array starts zero-filled unless it is asked for
// with kUnfilled (for arrays whose entries are all written before they are
// read), and reports allocation failure instead of throwing.
//
// During SignalProcess the stages take their arrays from one Workspace per
// thread, kept from call to call and grown when an input needs more (stack
// order: an array is returned when its WorkBuffer goes out of scope). Memory a
// call does not use is never touched. Without a workspace, or when it is used
// up, an array comes from the heap.
//
// A large workspace is mapped on 2 MB boundaries and marked for huge pages: a
// fresh process then takes one page fault per 2 MB instead of one per 4 KB.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace vexa {

template <typename T>
std::unique_ptr<T[]> TryAllocate(size_t count) {
    return std::unique_ptr<T[]>(new (std::nothrow) T[count == 0 ? 1 : count]());
}

// Asks a WorkBuffer for an array whose entries are left as they are.
struct Unfilled {};
inline constexpr Unfilled kUnfilled{};

// Memory of a workspace: anonymous pages, 2 MB aligned and advised for huge
// pages when at least 1 MB is asked for, else from the heap.
class WorkStore {
public:
    static constexpr size_t kHugePage = size_t{2} << 20;

    WorkStore() = default;
    explicit WorkStore(size_t bytes) {
        if (bytes >= kHugePage / 2 && bytes <= SIZE_MAX - 2 * kHugePage) {
            const size_t size = (bytes + kHugePage - 1) & ~(kHugePage - 1);
            // One extra huge page of room so an aligned start can be cut out.
            void* raw =
                mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (raw != MAP_FAILED) {
                const uintptr_t base = reinterpret_cast<uintptr_t>(raw);
                const uintptr_t start = (base + kHugePage - 1) & ~(kHugePage - 1);
                if (start > base) munmap(raw, start - base);
                const size_t tail = (base + size + kHugePage) - (start + size);
                if (tail > 0) munmap(reinterpret_cast<void*>(start + size), tail);
                data_ = reinterpret_cast<unsigned char*>(start);
                mapped_ = size;
#if defined(MADV_HUGEPAGE)
                madvise(data_, mapped_, MADV_HUGEPAGE);
#endif
                return;
            }
        }
        heap_.reset(new (std::nothrow) unsigned char[bytes == 0 ? 1 : bytes]);
        data_ = heap_.get();
    }
    ~WorkStore() {
        if (mapped_) munmap(data_, mapped_);
    }
    WorkStore(WorkStore&& other) noexcept { *this = std::move(other); }
    WorkStore& operator=(WorkStore&& other) noexcept {
        if (this == &other) return *this;
        if (mapped_) munmap(data_, mapped_);
        heap_ = std::move(other.heap_);
        data_ = std::exchange(other.data_, nullptr);
        mapped_ = std::exchange(other.mapped_, 0);
        return *this;
    }
    WorkStore(const WorkStore&) = delete;
    WorkStore& operator=(const WorkStore&) = delete;

    unsigned char* get() const { return data_; }
    explicit operator bool() const { return data_ != nullptr; }

private:
    std::unique_ptr<unsigned char[]> heap_;
    unsigned char* data_ = nullptr;
    size_t mapped_ = 0;
};

class Workspace {
public:
    // Makes room for at least `bytes`, keeping a larger store; false when they
    // cannot be allocated (the store is then as it was). Nothing is in use after.
    bool Reserve(size_t bytes) {
        used_ = 0;
        if (store_ && size_ >= bytes) return true;
        WorkStore grown(bytes);
        if (!grown) return false;
        store_ = std::move(grown);
        size_ = bytes;
        return true;
    }
    size_t Size() const { return size_; }
    // A block of `bytes` (64-byte aligned) or nullptr; `mark` is what Release needs.
    void* Take(size_t bytes, size_t& mark) {
        mark = used_;
        const size_t start = (used_ + 63) & ~static_cast<size_t>(63);
        if (!store_ || start > size_ || bytes > size_ - start) return nullptr;
        used_ = start + bytes;
        return store_.get() + start;
    }
    void Release(size_t mark) { used_ = mark; }

private:
    WorkStore store_;
    size_t size_ = 0;
    size_t used_ = 0;
};

template <typename T>
class WorkBuffer {
public:
    WorkBuffer(Workspace* workspace, size_t count) : WorkBuffer(workspace, count, kUnfilled) {
        if (data_) std::memset(static_cast<void*>(data_), 0, (count == 0 ? 1 : count) * sizeof(T));
    }
    WorkBuffer(Workspace* workspace, size_t count, Unfilled) {
        const size_t n = count == 0 ? 1 : count;
        if (workspace && n <= static_cast<size_t>(-1) / sizeof(T)) {
            data_ = static_cast<T*>(workspace->Take(n * sizeof(T), mark_));
            if (data_) {
                workspace_ = workspace;
                return;
            }
        }
        heap_.reset(new (std::nothrow) T[n]);
        data_ = heap_.get();
    }
    ~WorkBuffer() {
        if (workspace_) workspace_->Release(mark_);
    }
    WorkBuffer(const WorkBuffer&) = delete;
    WorkBuffer& operator=(const WorkBuffer&) = delete;

    explicit operator bool() const { return data_ != nullptr; }
    T* get() const { return data_; }
    T& operator[](size_t i) const { return data_[i]; }

private:
    Workspace* workspace_ = nullptr;
    size_t mark_ = 0;
    std::unique_ptr<T[]> heap_;
    T* data_ = nullptr;
};

}  // namespace vexa
