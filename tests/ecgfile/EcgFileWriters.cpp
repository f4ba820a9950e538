#include "tests/ecgfile/EcgFileWriters.h"

#include <edflib.h>
#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "tests/support/SampleRecordings.h"
#include "vireon/record/RawRecordFile.h"

namespace vireon::test {

bool WriteTestEdf(const std::filesystem::path& file, const std::vector<TestLead>& leads,
                  const TestStart& start) {
    const int handle =
        edfopen_file_writeonly(file.c_str(), EDFLIB_FILETYPE_EDFPLUS, static_cast<int>(leads.size()));
    if (handle < 0) return false;
    size_t seconds = 0;
    for (size_t s = 0; s < leads.size(); ++s) {
        const TestLead& l = leads[s];
        const int i = static_cast<int>(s);
        double lo = -1, hi = 1;
        for (double v : l.values) lo = std::min(lo, v), hi = std::max(hi, v);
        edf_set_samplefrequency(handle, i, l.rate);
        edf_set_physical_maximum(handle, i, std::ceil(hi) + 1);
        edf_set_physical_minimum(handle, i, std::floor(lo) - 1);
        edf_set_digital_maximum(handle, i, 32767);
        edf_set_digital_minimum(handle, i, -32768);
        edf_set_label(handle, i, l.label.c_str());
        edf_set_physical_dimension(handle, i, l.unit.c_str());
        seconds = std::max(seconds,
                           (l.values.size() + static_cast<size_t>(l.rate) - 1) / static_cast<size_t>(l.rate));
    }
    edf_set_startdatetime(handle, start.year, start.month, start.day, start.hour, start.minute, start.second);
    bool ok = true;
    for (size_t sec = 0; sec < seconds && ok; ++sec) {
        for (const TestLead& l : leads) {
            std::vector<double> record(static_cast<size_t>(l.rate));
            for (size_t j = 0; j < record.size(); ++j) {
                const size_t k = std::min(sec * record.size() + j, l.values.size() - 1);
                record[j] = l.values[k];
            }
            ok = ok && edfwrite_physical_samples(handle, record.data()) == 0;
        }
    }
    return edfclose_file(handle) == 0 && ok;
}

bool WriteTestWfdb(const std::filesystem::path& folder, const std::string& name,
                   const std::vector<TestLead>& leads, int format, bool withDate, const TestStart& start) {
    const size_t n = leads.front().values.size();
    // Digital values: 943 per millivolt with 0 mV at -210, so that the recorder's
    // 0..4095 become -2048..2047, the range of format 212.
    auto digital = [&](size_t lead, size_t i) {
        const long v = std::lround(leads[lead].values[i] * 943.0) - 210;
        return std::clamp<long>(v, format == 212 ? -2048 : -32768, format == 212 ? 2047 : 32767);
    };
    std::ofstream dat(folder / (name + ".dat"), std::ios::binary);
    if (format == 212) {
        for (size_t i = 0; i < n; ++i) {
            const unsigned a = static_cast<unsigned>(digital(0, i)) & 0xFFF;
            const unsigned b = leads.size() > 1 ? static_cast<unsigned>(digital(1, i)) & 0xFFF : 0;
            const char bytes[3] = {static_cast<char>(a & 0xFF),
                                   static_cast<char>(((a >> 8) & 0xF) | ((b >> 8) << 4)),
                                   static_cast<char>(b & 0xFF)};
            dat.write(bytes, 3);
        }
    } else {
        for (size_t i = 0; i < n; ++i)
            for (size_t s = 0; s < leads.size(); ++s) {
                const auto v = static_cast<int16_t>(digital(s, i));
                const char bytes[2] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
                dat.write(bytes, 2);
            }
    }
    std::ofstream hea(folder / (name + ".hea"));
    hea << name << " " << leads.size() << " " << leads.front().rate << " " << n;
    if (withDate) {
        char when[64];
        std::snprintf(when, sizeof when, " %02d:%02d:%02d %02d/%02d/%04d", start.hour, start.minute,
                      start.second, start.day, start.month, start.year);
        hea << when;
    }
    hea << "\n";
    for (const TestLead& l : leads)
        hea << name << ".dat " << format << " 943(-210)/mV 12 -210 0 0 0 " << l.label << "\n";
    return static_cast<bool>(dat) && static_cast<bool>(hea);
}

std::vector<double> CountsToMillivolts(const std::vector<float>& counts) {
    std::vector<double> mv(counts.size());
    for (size_t i = 0; i < counts.size(); ++i) mv[i] = (static_cast<double>(counts[i]) - 1838.0) / 943.0;
    return mv;
}

std::vector<double> SamplesInMillivolts(const std::filesystem::path& folder) {
    std::vector<double> mv;
    for (const std::filesystem::path& sample : SampleRecordings(folder)) {
        RawRecord record;
        if (ReadRawRecordFile(sample, record) != FileStatus::Ok) return {};
        const std::vector<double> part = CountsToMillivolts(record.input);
        mv.insert(mv.end(), part.begin(), part.end());
    }
    return mv;
}

std::vector<double> ResampleForTest(const std::vector<double>& values, double ratio) {
    std::vector<float> in(values.begin(), values.end());
    std::vector<float> out(static_cast<size_t>(std::ceil(static_cast<double>(in.size()) * ratio)) + 16);
    SRC_DATA data{};
    data.data_in = in.data();
    data.input_frames = static_cast<long>(in.size());
    data.data_out = out.data();
    data.output_frames = static_cast<long>(out.size());
    data.src_ratio = ratio;
    if (src_simple(&data, SRC_SINC_BEST_QUALITY, 1) != 0) return {};
    return std::vector<double>(out.begin(), out.begin() + data.output_frames_gen);
}

}  // namespace vireon::test
