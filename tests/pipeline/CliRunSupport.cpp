/*
 * Runs vireon-cli as a separate process for the pipeline tests. Every command gets --db with the
 * fixture database put in front of its own arguments, and an environment that sets VIREON_HOME to
 * the test's home folder and TMPDIR to its tmp folder. Cli waits for the end and counts a timeout
 * as a failure, while Start leaves the process running. FailsWithLine checks a refused run by its
 * exit code and its exact standard error.
 */
#include "tests/pipeline/CliRunSupport.h"

#include "tools/ecg-synth/SynthFiles.h"

namespace vireon::test {

void CliRunTest::SetUp() {
    BatchTest::SetUp();
    // The tmp folder must exist before any run, because TMPDIR points into it.
    fs::create_directories(dir_.Path() / "tmp");
}

std::vector<std::string> CliRunTest::Environment() const {
    return {"VIREON_HOME=" + Home().string(), "TMPDIR=" + (dir_.Path() / "tmp").string()};
}

ProcessResult CliRunTest::Cli(const std::vector<std::string>& args, std::chrono::milliseconds timeout) const {
    std::vector<std::string> argv = {VIREON_CLI, "--db", database_.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessResult run = RunProgram(argv, Environment(), timeout);
    // The result is returned even after a timeout, so the caller's own checks still report it.
    EXPECT_FALSE(run.timedOut) << "vireon-cli did not end in time";
    return run;
}

std::unique_ptr<ChildProcess> CliRunTest::Start(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {VIREON_CLI, "--db", database_.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return std::make_unique<ChildProcess>(argv, Environment());
}

fs::path CliRunTest::WriteSynth(const fs::path& file, const synth::SynthOptions& options) {
    fs::create_directories(file.parent_path());
    EXPECT_TRUE(synth::WriteRawFile(file, synth::Synthesize(options))) << file;
    return file;
}

::testing::AssertionResult FailsWithLine(const ProcessResult& run, const std::string& line) {
    if (run.timedOut) return ::testing::AssertionFailure() << "timed out";
    if (run.exitCode == 0) return ::testing::AssertionFailure() << "exit code 0; stderr: " << run.err;
    // Standard error must be exactly the line and one newline; any extra output fails.
    if (run.err != line + "\n") return ::testing::AssertionFailure() << "stderr is \"" << run.err << "\"";
    return ::testing::AssertionSuccess();
}

}  // namespace vireon::test
