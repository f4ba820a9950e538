#include "vireon/shell/RecentFileList.h"

namespace vireon {

namespace {
constexpr const char* kGroup = "Recent File List";
}

RecentFileList::RecentFileList(QSettings& settings, int size) : settings_(settings), size_(size) {
    settings_.beginGroup(kGroup);
    for (int i = 1; i <= size_; ++i) {
        const QString file = settings_.value(QString("File%1").arg(i)).toString();
        if (!file.isEmpty() && !files_.contains(file)) files_.push_back(file);
    }
    settings_.endGroup();
}

void RecentFileList::Add(const QString& path) {
    if (path.isEmpty()) return;
    files_.removeAll(path);
    files_.prepend(path);
    while (files_.size() > size_) files_.removeLast();
    Write();
}

void RecentFileList::Write() {
    settings_.beginGroup(kGroup);
    for (int i = 1; i <= size_; ++i) {
        const QString key = QString("File%1").arg(i);
        if (i <= files_.size())
            settings_.setValue(key, files_[i - 1]);
        else
            settings_.remove(key);
    }
    settings_.endGroup();
    settings_.sync();
}

}  // namespace vireon
