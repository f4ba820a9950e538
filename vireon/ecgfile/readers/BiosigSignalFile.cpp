// WFDB records, GDF and the other formats of libbiosig. The library reads whole
// blocks of all leads at once, each lead brought to the block rate by repeating
// its samples; the lead's own samples are taken back out of every block.
#include <biosig.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "vireon/ecgfile/SignalFileReaders.h"
#include "vireon/ecgfile/readers/ReaderSupport.h"

namespace vireon {

namespace {

// Blocks read per call: a few thousand samples of every lead.
constexpr size_t kBlockRows = 4096;

class BiosigSignalFile final : public SignalFile {
public:
    explicit BiosigSignalFile(HDRTYPE* hdr) : hdr_(hdr) {}
    ~BiosigSignalFile() override {
        std::lock_guard lock(SignalFileLock());
        sclose(hdr_);
        destructHDR(hdr_);
    }
    BiosigSignalFile(const BiosigSignalFile&) = delete;
    BiosigSignalFile& operator=(const BiosigSignalFile&) = delete;

    void Describe(const std::filesystem::path& file) {
        format_ = GetFileTypeString(hdr_->TYPE);
        const double blockRate = hdr_->SampleRate;
        const size_t records = hdr_->NRec > 0 ? static_cast<size_t>(hdr_->NRec) : 0;
        for (unsigned k = 0; k < hdr_->NS; ++k) {
            const CHANNEL_TYPE& c = hdr_->CHANNEL[k];
            SignalLead lead;
            lead.label = Trimmed(c.Label);
            lead.unit = PhysDim3(c.PhysDimCode) ? PhysDim3(c.PhysDimCode) : "";
            lead.rate = hdr_->SPR > 0 ? blockRate * c.SPR / hdr_->SPR : 0.0;
            lead.samples = static_cast<int64_t>(records * c.SPR);
            leads_.push_back(std::move(lead));
        }
        // The library dates a file that states no start with the time it was
        // opened; a start later than five minutes before the file was last
        // written cannot be a recording's, so it counts as none.
        const double days = std::ldexp(static_cast<double>(hdr_->T0), -32);
        const auto seconds = static_cast<std::time_t>(std::llround((days - 719529.0) * 86400.0));
        std::error_code ec;
        const auto written = std::filesystem::last_write_time(file, ec);
        const auto writtenSeconds = std::chrono::duration_cast<std::chrono::seconds>(
                                        std::chrono::file_clock::to_sys(written).time_since_epoch())
                                        .count();
        std::tm t{};
        if (hdr_->T0 != 0 && (ec || seconds < writtenSeconds - 300) && gmtime_r(&seconds, &t)) start_ = t;
    }

    int64_t Read(size_t lead, std::span<double> out) override {
        if (lead >= leads_.size()) return -1;
        const unsigned leadSpr = hdr_->CHANNEL[lead].SPR;
        if (leadSpr == 0 || hdr_->SPR % leadSpr != 0) return -1;
        const size_t step = hdr_->SPR / leadSpr;
        size_t done = 0;
        while (done < out.size()) {
            if (next_ >= buffer_.size()) {
                if (!Fill(lead, step)) return -1;
                if (buffer_.empty()) break;
            }
            const size_t n = std::min(out.size() - done, buffer_.size() - next_);
            std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(next_), n, out.begin() + done);
            next_ += n;
            done += n;
        }
        return static_cast<int64_t>(done);
    }

private:
    bool Fill(size_t lead, size_t step) {
        buffer_.clear();
        next_ = 0;
        const size_t records = hdr_->NRec > 0 ? static_cast<size_t>(hdr_->NRec) : 0;
        if (block_ >= records) return true;
        const size_t count = std::min(records - block_, std::max<size_t>(kBlockRows / hdr_->SPR, 1));
        std::lock_guard lock(SignalFileLock());
        const size_t read = sread(nullptr, block_, count, hdr_);
        if (biosig_check_error(hdr_)) {
            if (char* message = biosig_get_errormsg(hdr_)) {
                readProblem_ = message;
                std::free(message);
            }
            return false;
        }
        const size_t rows = hdr_->data.size[0];
        const size_t columns = hdr_->data.size[1];
        if (lead >= columns || (rows > 0 && hdr_->data.block == nullptr)) {
            readProblem_ = "the library gave " + std::to_string(columns) + " leads";
            return false;
        }
        const double* column = hdr_->data.block + lead * rows;
        for (size_t i = 0; i < rows; i += step) buffer_.push_back(column[i]);
        block_ += read;
        return read > 0 || rows == 0;
    }

    HDRTYPE* hdr_;
    size_t block_ = 0;
    std::vector<double> buffer_;
    size_t next_ = 0;
};

}  // namespace

std::unique_ptr<SignalFile> OpenBiosigFile(const std::filesystem::path& file, std::string& error) {
    std::unique_ptr<BiosigSignalFile> opened;
    {
        std::lock_guard lock(SignalFileLock());
        HDRTYPE* hdr = sopen(file.c_str(), "r", nullptr);
        if (hdr == nullptr) return nullptr;
        if (biosig_check_error(hdr) || hdr->NS == 0 || hdr->TYPE == noFile || hdr->TYPE == unknown) {
            sclose(hdr);
            destructHDR(hdr);
            return nullptr;
        }
        // libbiosig 2.5 misplaces the samples of a WFDB record that interleaves
        // several 16-bit signals in one file: refused rather than misread.
        bool interleaved16 = false;
        for (unsigned k = 0; k < hdr->NS && hdr->TYPE == MIT && hdr->NS > 1; ++k)
            interleaved16 = interleaved16 || hdr->CHANNEL[k].GDFTYP == 3;
        if (interleaved16) {
            sclose(hdr);
            destructHDR(hdr);
            error =
                "is a WFDB record of several signals in format 16, which cannot be read; convert it to "
                "format 212 or to EDF";
            return nullptr;
        }
        // Every lead is read: choosing leads in the library is not reliable for
        // every format.
        for (unsigned k = 0; k < hdr->NS; ++k) hdr->CHANNEL[k].OnOff = 1;
        opened = std::make_unique<BiosigSignalFile>(hdr);
    }
    opened->Describe(file);
    return opened;
}

}  // namespace vireon
