#pragma once
// The face of a download in progress: user name, record counts, per cent. The
// download run calls it from its own thread (DownloadRun.h), one call at a time.
#include <string>

namespace vireon {

class DownloadProgress {
public:
    virtual ~DownloadProgress() = default;
    // A download starts; `total` may be 0 until the recorder has told it.
    virtual void Begin(const std::string& /*userName*/, int /*totalRecords*/) {}
    virtual void SetTotal(int /*totalRecords*/) {}
    virtual void Update(int /*percent*/, int /*recordsReceived*/) {}
    virtual void End() {}
};

}  // namespace vireon
