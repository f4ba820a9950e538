// libvexa.so exports the class CVexaI and nothing else.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/ChildProcess.h"

namespace {

TEST(VexaExports, OnlyTheClassIsExported) {
    const vireon::test::ProcessResult run = vireon::test::RunProgram(
        {"nm", "-D", "--defined-only", "-C", VEXA_LIBRARY_FILE}, {}, std::chrono::seconds(60));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::set<std::string> symbols;
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line)) {
        while (!line.empty() && line.back() == '\r') line.pop_back();
        const auto space = line.find(' ', line.find(' ') + 1);  // after "address type"
        if (space != std::string::npos) symbols.insert(line.substr(space + 1));
    }
    ASSERT_FALSE(symbols.empty());
    for (const auto& s : symbols) EXPECT_NE(s.find("CVexaI"), std::string::npos) << "exported: " << s;
    for (const char* needed : {"CVexaI::CVexaI()", "CVexaI::CVexaI(CVexaI const&)", "CVexaI::~CVexaI()",
                               "CVexaI::operator=(CVexaI const&)",
                               "CVexaI::SignalProcess(float*, float*, int, float)", "vtable for CVexaI"})
        EXPECT_TRUE(symbols.count(needed)) << "missing: " << needed;
    EXPECT_FALSE(symbols.count("CVexaI::AllocateBeatArrays()"));
}

}  // namespace
