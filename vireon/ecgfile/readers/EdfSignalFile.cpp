// EDF, EDF+, BDF and BDF+ through EDFlib, which reads each signal on its own
// with its own position, so one lead streams without touching the others.
#include <edflib.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "vireon/ecgfile/SignalFileReaders.h"
#include "vireon/ecgfile/readers/ReaderSupport.h"

namespace vireon {

namespace {

class EdfSignalFile final : public SignalFile {
public:
    explicit EdfSignalFile(int handle) : handle_(handle) {}
    ~EdfSignalFile() override {
        std::lock_guard lock(SignalFileLock());
        edfclose_file(handle_);
    }
    EdfSignalFile(const EdfSignalFile&) = delete;
    EdfSignalFile& operator=(const EdfSignalFile&) = delete;

    void Describe(const edf_hdr_struct& hdr) {
        static constexpr const char* kTypes[] = {"EDF", "EDF+", "BDF", "BDF+"};
        format_ = hdr.filetype >= 0 && hdr.filetype <= 3 ? kTypes[hdr.filetype] : "EDF";
        for (int s = 0; s < hdr.edfsignals; ++s) {
            const edf_param_struct& p = hdr.signalparam[s];
            SignalLead lead;
            lead.label = Trimmed(p.label);
            lead.unit = Trimmed(p.physdimension);
            lead.rate = hdr.datarecord_duration > 0 ? static_cast<double>(p.smp_in_datarecord) *
                                                          static_cast<double>(EDFLIB_TIME_DIMENSION) /
                                                          static_cast<double>(hdr.datarecord_duration)
                                                    : 0.0;
            lead.samples = p.smp_in_file;
            leads_.push_back(std::move(lead));
        }
        std::tm t{};
        t.tm_year = hdr.startdate_year - 1900;
        t.tm_mon = hdr.startdate_month - 1;
        t.tm_mday = hdr.startdate_day;
        t.tm_hour = hdr.starttime_hour;
        t.tm_min = hdr.starttime_minute;
        t.tm_sec = hdr.starttime_second;
        if (hdr.startdate_year > 0) start_ = t;
    }

    int64_t Read(size_t lead, std::span<double> out) override {
        if (lead >= leads_.size()) return -1;
        const int n = static_cast<int>(std::min<size_t>(out.size(), std::numeric_limits<int>::max()));
        std::lock_guard lock(SignalFileLock());
        return edfread_physical_samples(handle_, static_cast<int>(lead), n, out.data());
    }

private:
    int handle_;
};

}  // namespace

std::unique_ptr<SignalFile> OpenEdfFile(const std::filesystem::path& file, std::string& error) {
    auto hdr = std::make_unique<edf_hdr_struct>();
    std::unique_ptr<EdfSignalFile> opened;
    {
        std::lock_guard lock(SignalFileLock());
        if (edfopen_file_readonly(file.c_str(), hdr.get(), EDFLIB_DO_NOT_READ_ANNOTATIONS) != 0) {
            // EDFlib says "format errors" or "read error" of any file that is not
            // EDF at all, which the other library may still know.
            if (hdr->filetype == EDFLIB_FILE_IS_DISCONTINUOUS)
                error = "is a discontinuous EDF+ or BDF+ file, which cannot be cut into five-minute pieces";
            return nullptr;
        }
        opened = std::make_unique<EdfSignalFile>(static_cast<int>(hdr->handle));
    }
    opened->Describe(*hdr);
    return opened;
}

}  // namespace vireon
