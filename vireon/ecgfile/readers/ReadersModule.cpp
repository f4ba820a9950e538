// The entry of the module of the file readers.
#include <mutex>

#include "vireon/ecgfile/SignalFileReaders.h"
#include "vireon/ecgfile/readers/ReaderSupport.h"

namespace vireon {

std::mutex& SignalFileLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace vireon

extern "C" __attribute__((visibility("default"))) const vireon::SignalFileReaders* VireonSignalFileReaders() {
    static const vireon::SignalFileReaders readers{vireon::kSignalFileReadersLayout, vireon::OpenEdfFile,
                                                   vireon::OpenBiosigFile};
    return &readers;
}
