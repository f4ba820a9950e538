#pragma once
// RR series of the real recordings, from their reference beats: each line of a
// ".ref" file is a beat time in seconds and its code. Beat positions are taken at
// 250 samples per second; an interval carries the type of the beat that begins it
// (1 for a normal beat "N", 0 otherwise).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vireon::testing {

struct RefSeries {
    std::string name;
    int32_t firstBeat = 0;
    std::vector<int32_t> intervals;  // samples
    std::vector<int32_t> types;
};

inline RefSeries LoadRefSeries(const std::filesystem::path& file) {
    RefSeries s;
    s.name = file.stem().string();
    std::ifstream in(file);
    std::string line;
    std::vector<int32_t> positions;
    std::vector<int32_t> codes;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        double seconds = 0;
        std::string code;
        if (!(fields >> seconds >> code)) continue;
        positions.push_back(static_cast<int32_t>(std::lround(seconds * 250.0)));
        codes.push_back(code == "N" ? 1 : 0);
    }
    if (!positions.empty()) s.firstBeat = positions[0];
    for (size_t i = 0; i + 1 < positions.size(); ++i) {
        s.intervals.push_back(positions[i + 1] - positions[i]);
        s.types.push_back(codes[i]);
    }
    return s;
}

// Every ".ref" file of the test recordings, in name order.
inline std::vector<RefSeries> LoadAllRefSeries(const std::filesystem::path& sharedData) {
    std::vector<std::filesystem::path> files;
    const auto dir = sharedData / "mitdb";
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().extension() == ".ref") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::vector<RefSeries> all;
    for (const auto& f : files) all.push_back(LoadRefSeries(f));
    return all;
}

}  // namespace vireon::testing
