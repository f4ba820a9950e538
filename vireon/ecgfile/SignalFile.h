#pragma once
// A standard ECG file opened for reading one lead at a time, whichever library
// reads its format: EDFlib for EDF, EDF+, BDF and BDF+, libbiosig for WFDB
// records, GDF and the other formats it knows. Both libraries keep process-wide
// state, so every call into them is made under one lock. The readers live in a
// module loaded on the first Open (SignalFileReaders.h).
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vireon {

struct SignalLead {
    std::string label;    // as the file names it, trimmed
    std::string unit;     // as the file names it ("mV", "uV", ...)
    double rate = 0;      // samples per second
    int64_t samples = 0;  // in the whole file
};

class SignalFile {
public:
    virtual ~SignalFile() = default;

    // Opens the file with the library that reads its format; nullptr with `error`
    // set ("is not ...") when neither does. A WFDB record is named by its ".hea"
    // file, or by the record name beside it.
    static std::unique_ptr<SignalFile> Open(const std::filesystem::path& file, std::string& error);

    const std::vector<SignalLead>& Leads() const { return leads_; }
    // The start of the recording as the file states it, when it states one.
    const std::optional<std::tm>& Start() const { return start_; }
    const std::string& Format() const { return format_; }

    // Reads the next samples of lead `lead` (consecutive calls continue where the
    // last ended) in the file's physical unit; returns how many were read, 0 at
    // the end, -1 on a read error.
    virtual int64_t Read(size_t lead, std::span<double> out) = 0;
    // What the library said of the last failed read; empty when it said nothing.
    const std::string& ReadProblem() const { return readProblem_; }

protected:
    std::string readProblem_;
    std::vector<SignalLead> leads_;
    std::optional<std::tm> start_;
    std::string format_;
};

}  // namespace vireon
