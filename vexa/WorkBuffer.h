#pragma once
// Work arrays of the stages. Every array starts zero-filled and reports
// allocation failure instead of throwing.
//
// During SignalProcess the stages take their arrays from one Workspace reserved
// for the call (stack order: an array is returned when its WorkBuffer goes out
// of scope), so the memory is touched once instead of once per stage. Without a
// workspace, or when it is used up, an array comes from the heap.
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

namespace vexa {

template <typename T>
std::unique_ptr<T[]> TryAllocate(size_t count) {
    return std::unique_ptr<T[]>(new (std::nothrow) T[count == 0 ? 1 : count]());
}

class Workspace {
public:
    // Reserves `bytes`; false when they cannot be allocated.
    bool Reserve(size_t bytes) {
        store_.reset(new (std::nothrow) unsigned char[bytes]);
        size_ = store_ ? bytes : 0;
        used_ = 0;
        return static_cast<bool>(store_);
    }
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
    std::unique_ptr<unsigned char[]> store_;
    size_t size_ = 0;
    size_t used_ = 0;
};

template <typename T>
class WorkBuffer {
public:
    WorkBuffer(Workspace* workspace, size_t count) {
        const size_t n = count == 0 ? 1 : count;
        if (workspace && n <= static_cast<size_t>(-1) / sizeof(T)) {
            data_ = static_cast<T*>(workspace->Take(n * sizeof(T), mark_));
            if (data_) {
                workspace_ = workspace;
                std::memset(static_cast<void*>(data_), 0, n * sizeof(T));
                return;
            }
        }
        heap_ = TryAllocate<T>(n);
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
