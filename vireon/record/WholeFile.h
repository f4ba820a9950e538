#pragma once
// Files read and written as a whole, shared by the record file formats and the
// database layer.
#include <filesystem>
#include <span>
#include <vector>

#include "vireon/record/RawRecordFile.h"  // FileStatus

namespace vireon {

// The file's bytes: CannotOpen or ReadError (and no bytes) when it cannot be read.
FileStatus ReadWholeFile(const std::filesystem::path& file, std::vector<unsigned char>& bytes);
// Creates or truncates the file and writes the bytes: CannotOpen, or WriteError when
// a write or the final flush fails.
FileStatus WriteWholeFile(const std::filesystem::path& file, std::span<const unsigned char> bytes);

}  // namespace vireon
