#pragma once
// The fixture of the command-line pipeline tests: the batch fixture's database and
// folders, a private data directory (VIREON_HOME) and vireon-cli run as a separate
// program through the command-line test support, every run bounded in time.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/pipeline/PipelineBatchSupport.h"
#include "tests/support/ChildProcess.h"

namespace vireon::test {

class CliRunTest : public BatchTest {
protected:
    void SetUp() override;

    fs::path Home() const { return dir_.Path() / "home"; }
    std::vector<std::string> Environment() const;

    // vireon-cli --db <database> args..., run to its end.
    ProcessResult Cli(const std::vector<std::string>& args,
                      std::chrono::milliseconds timeout = std::chrono::seconds(120)) const;
    // The same, started and left running.
    std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& args) const;

    // A synthetic recording written at `file` (folders made as needed).
    static fs::path WriteSynth(const fs::path& file, const synth::SynthOptions& options);
};

// A refused run: non-zero exit and standard error exactly `line` plus a newline.
::testing::AssertionResult FailsWithLine(const ProcessResult& run, const std::string& line);

}  // namespace vireon::test
