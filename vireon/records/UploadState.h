#pragma once
// The upload the record list runs: at most one at a time. Its stop flag is set when
// the list ends, so a curl still running is ended at once instead of keeping the
// closing program waiting.
#include <atomic>
#include <memory>

namespace vireon {

class UploadState {
public:
    UploadState() = default;
    ~UploadState() { stop_->store(true); }
    UploadState(const UploadState&) = delete;
    UploadState& operator=(const UploadState&) = delete;

    bool Running() const { return running_; }
    // Marks the upload as running; the worker checks the flag it returns.
    std::shared_ptr<const std::atomic<bool>> Begin() {
        running_ = true;
        return stop_;
    }
    void End() { running_ = false; }

private:
    std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
    bool running_ = false;
};

}  // namespace vireon
