#pragma once
// The in-memory record of one recording, copied by value between the record list,
// the analysis view, the pipeline and the database layer.
//
// Ownership: an entry owns its strings. The array references (pSamples, pIntervals,
// pIntervalTypes, pTrend, pSpectra) never own what they point to: the pipeline or
// the analysis view owns those buffers and keeps the references valid only while
// it holds them. Copying an entry copies the references, never the arrays.
#include <array>
#include <cstdint>
#include <string>

#include "vireon/hrv/AnalysisConfig.h"
#include "vireon/hrv/HrvResult.h"

namespace vireon {

// The record-list item: fields 1..16 of a record entry.
struct RecordSummary {
    int32_t patientno = 0;  // serial number of the owning user
    int32_t serialno = 0;   // row serial number; -1 = nothing loaded
    std::string filename;   // YYYYMMDD_HHMM_NN
    std::string date;       // YYYY/MM/DD
    std::string time;       // HH:MM
    std::string hr;         // recorder's heart rate as text
    std::string st;         // ST value with two decimals
    std::string sdnn;       // recorder's SDNN as text
    std::string type;       // the "IHB" text; new records carry "No"
    std::string finding;    // the user's finding text
    int32_t marked = 0;     // check mark in the record list; never stored
    int32_t length = 0;     // float samples in the .ecg file
    std::string ecgFile;
    std::string rriFile;
    std::string trdFile;
    std::string psdFile;
};

struct RecordEntry : RecordSummary {
    AnalysisConfig config;        // settings this record was analysed with
    HrvResult hrv = HrvResult{};  // results; see HrvResult

    // Non-owning references (see the ownership rule above).
    float* pSamples = nullptr;          // ECG samples (analysis view only)
    int32_t* pIntervals = nullptr;      // RR intervals in samples
    int32_t* pIntervalTypes = nullptr;  // 1 normal-to-normal, 0 not
    int32_t* pTrend = nullptr;          // trend in ms (analysis view only)
    int32_t trendCount = 0;             // values behind pTrend (none when stored without results)
    std::array<float*, 4> pSpectra{};   // fftRaw, arRaw, fftDetrended, arDetrended; hrv.N values each

    std::array<int32_t, 200> beatA{};    // reserved; stored and loaded, never computed
    std::array<int32_t, 200> beatB{};    // reserved
    std::array<int32_t, 10> featureC{};  // reserved
    std::array<int32_t, 10> featureD{};  // reserved
    float gain = 0.0f;                   // display/print amplitude gain; new records 1.0
    std::array<int32_t, 3> settingReserved{};
    int32_t intervalCount = 0;
    int32_t firstBeat = 0;  // sample index of the first kept beat in the .ecg file
    int32_t modified = 0;   // changed in the analysis view; never stored
};

// Copies the record-list item (fields 1..16) into an entry.
inline void CopySummaryInto(RecordEntry& entry, const RecordSummary& summary) {
    static_cast<RecordSummary&>(entry) = summary;
}

// The record-list item part of an entry.
inline RecordSummary SummaryOf(const RecordEntry& entry) { return static_cast<const RecordSummary&>(entry); }

}  // namespace vireon
