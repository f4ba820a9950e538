// libvexa.so exports the class CVexaI and nothing else.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>

namespace {

struct PipeCloser {
    void operator()(FILE* f) const { pclose(f); }
};

TEST(VexaExports, OnlyTheClassIsExported) {
    const std::string command = std::string("nm -D --defined-only -C '") + VEXA_LIBRARY_FILE + "'";
    std::unique_ptr<FILE, PipeCloser> pipe(popen(command.c_str(), "r"));
    ASSERT_TRUE(pipe);
    std::set<std::string> symbols;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe.get())) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        const auto space = s.find(' ', s.find(' ') + 1);  // after "address type"
        if (space != std::string::npos) symbols.insert(s.substr(space + 1));
    }
    ASSERT_FALSE(symbols.empty());
    for (const auto& s : symbols) EXPECT_NE(s.find("CVexaI"), std::string::npos) << "exported: " << s;
    for (const char* needed : {"CVexaI::CVexaI()", "CVexaI::CVexaI(CVexaI const&)", "CVexaI::~CVexaI()",
                               "CVexaI::operator=(CVexaI const&)", "CVexaI::SignalProcess(float*, float*, int, float)",
                               "vtable for CVexaI"})
        EXPECT_TRUE(symbols.count(needed)) << "missing: " << needed;
    EXPECT_FALSE(symbols.count("CVexaI::AllocateBeatArrays()"));
}

}  // namespace
