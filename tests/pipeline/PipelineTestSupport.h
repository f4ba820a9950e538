#pragma once
// Helpers of the pipeline tests: a private temporary folder.
#include <filesystem>

#include "vireon/common/PrivateFolder.h"

namespace vireon::test {

class TempDir : public PrivateFolder {
public:
    TempDir() : PrivateFolder("vireon-pipe") {}
    const std::filesystem::path& path() const { return Path(); }
};

}  // namespace vireon::test
