#include "Reporter.h"

#include <cstdio>

namespace vireon {

void StderrReporter::Report(std::string_view caption, std::string_view text, ReportIcon) {
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(caption.size()), caption.data(),
                 static_cast<int>(text.size()), text.data());
}

void CollectingReporter::Report(std::string_view caption, std::string_view text, ReportIcon icon) {
    std::lock_guard lock(mutex_);
    entries_.push_back({std::string(caption), std::string(text), icon});
}

std::vector<CollectingReporter::Entry> CollectingReporter::Entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

bool CollectingReporter::Empty() const {
    std::lock_guard lock(mutex_);
    return entries_.empty();
}

void CollectingReporter::Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

}  // namespace vireon
