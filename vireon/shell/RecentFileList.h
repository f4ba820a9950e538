#pragma once
// The list of recently used files kept in the profile settings ("Recent File
// List/File1".."FileN", newest first). The program keeps a list of four; nothing
// adds files to it yet.
#include <QSettings>
#include <QStringList>

namespace vireon {

class RecentFileList {
public:
    static constexpr int kDefaultSize = 4;
    RecentFileList(QSettings& settings, int size = kDefaultSize);

    const QStringList& Files() const { return files_; }
    int Size() const { return size_; }
    // Puts `path` first (once), drops what no longer fits, and writes the list.
    void Add(const QString& path);

private:
    void Write();

    QSettings& settings_;
    int size_;
    QStringList files_;
};

}  // namespace vireon
