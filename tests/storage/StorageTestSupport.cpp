#include "StorageTestSupport.h"

#include <bit>
#include <fstream>

#include <sqlite3.h>

#include "vireon/record/DerivedFiles.h"

namespace vireon::test {

namespace fs = std::filesystem;

RecordArrays MakeArrays(int seed, int intervalCount, int samples, int n) {
    RecordArrays a;
    a.ecg.resize(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i) a.ecg[i] = static_cast<float>((i * 37 + seed) % 1000) * 0.013f - 6.5f;
    for (int i = 0; i < intervalCount; ++i) {
        a.intervals.push_back(180 + (i * 13 + seed) % 90);
        a.types.push_back(i % 7 == 3 ? 0 : 1);
    }
    if (n > 0) {
        for (int i = 0; i < intervalCount; ++i) a.trend.push_back(-40 + (i * 5 + seed) % 80);
        for (int s = 0; s < 4; ++s)
            for (int i = 0; i < n / 2; ++i)
                a.spectra[s].push_back(static_cast<float>(s * 1000 + i + seed) * 0.25f);
    }
    return a;
}

RecordEntry MakeEntry(const fs::path& dir, const std::string& base, int32_t patientno, const RecordArrays& a,
                      int seed) {
    RecordEntry e;
    e.patientno = patientno;
    e.filename = "20240305_0912_" + std::to_string(seed % 100);
    e.date = "2024/03/05";
    e.time = "09:12";
    e.hr = std::to_string(60 + seed);
    e.st = "0.25";
    e.sdnn = std::to_string(40 + seed);
    e.type = "No";
    e.finding = "finding " + std::to_string(seed);
    e.length = static_cast<int32_t>(a.ecg.size());
    e.config = {0.0033f, 0.04f, 0.04f, 0.15f, 0.15f, 0.4f, 2, 250 + seed, 12, 1.5f};
    e.hrv = HrvResult::Empty();
    for (int j = 0; j < 59; ++j) e.hrv.value[j] = static_cast<float>(j) + 0.5f + static_cast<float>(seed);
    for (int j = 54; j < 58; ++j) e.hrv.value[j] = 0.0f;  // never stored
    e.hrv.N = a.spectra[0].empty() ? 0 : static_cast<int32_t>(a.spectra[0].size() * 2);
    for (int i = 0; i < 200; ++i) {
        e.beatA[i] = 1000 + i + seed;
        e.beatB[i] = -2000 - i - seed;
    }
    for (int i = 0; i < 10; ++i) {
        e.featureC[i] = 300 + i;
        e.featureD[i] = -400 - i;
    }
    e.gain = 1.25f;
    e.settingReserved = {7, -8, 9};
    e.intervalCount = static_cast<int32_t>(a.intervals.size());
    e.firstBeat = 123 + seed;
    e.ecgFile = (dir / (base + ".ecg")).string();
    e.rriFile = (dir / (base + ".rri")).string();
    e.trdFile = (dir / (base + ".trd")).string();
    e.psdFile = (dir / (base + ".psd")).string();
    WriteEcgFile(e.ecgFile, a.ecg);
    WriteRriPairFile(e.rriFile, a.intervals, a.types);
    WriteTrendFile(e.trdFile, a.trend);
    WritePsdFile(e.psdFile, {a.spectra[0], a.spectra[1], a.spectra[2], a.spectra[3]});
    return e;
}

UserRecord MakeUser(const std::string& id, const std::string& name) {
    UserRecord u;
    u.id = id;
    u.name = name;
    u.dob = "1970/01/02";
    u.sex = "Female";
    u.height = "170";
    u.weight = "60";
    u.note = "line one\nline two";
    u.createddate = "05/03/2024";
    u.createdtime = "09:12:30";
    return u;
}

std::vector<unsigned char> FileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<unsigned char> FloatBytes(const std::vector<float>& values) {
    std::vector<unsigned char> out;
    for (float v : values) {
        const auto w = std::bit_cast<uint32_t>(v);
        for (int b = 0; b < 4; ++b) out.push_back(static_cast<unsigned char>(w >> (8 * b)));
    }
    return out;
}

std::vector<unsigned char> IntBytes(const std::vector<int32_t>& values) {
    std::vector<unsigned char> out;
    for (int32_t v : values) {
        const auto w = static_cast<uint32_t>(v);
        for (int b = 0; b < 4; ++b) out.push_back(static_cast<unsigned char>(w >> (8 * b)));
    }
    return out;
}

uint32_t Slot(const std::vector<unsigned char>& bytes, size_t k) {
    return static_cast<uint32_t>(bytes.at(4 * k)) | static_cast<uint32_t>(bytes.at(4 * k + 1)) << 8 |
           static_cast<uint32_t>(bytes.at(4 * k + 2)) << 16 |
           static_cast<uint32_t>(bytes.at(4 * k + 3)) << 24;
}
float FloatSlot(const std::vector<unsigned char>& bytes, size_t k) {
    return std::bit_cast<float>(Slot(bytes, k));
}
int32_t IntSlot(const std::vector<unsigned char>& bytes, size_t k) {
    return static_cast<int32_t>(Slot(bytes, k));
}

std::vector<std::string> Captions(const CollectingReporter& reporter) {
    std::vector<std::string> out;
    for (const auto& e : reporter.Entries()) out.push_back(e.caption);
    return out;
}

}  // namespace vireon::test
