#pragma once
// The fixture of the command-line tests: a private data directory (VIREON_HOME)
// with its own access codes in settings.json, a database file given with --db,
// and vireon-cli run as a separate program against them.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/ChildProcess.h"
#include "tests/support/SqlFile.h"
#include "tests/support/TempFolder.h"

namespace vireon::test {

namespace fs = std::filesystem;

class CliTest : public ::testing::Test {
protected:
    void SetUp() override;

    // The environment every program of the test runs with.
    std::vector<std::string> Environment() const;

    // vireon-cli --db <database> args...
    ProcessResult Cli(const std::vector<std::string>& args) const { return CliOn(database_, args); }
    ProcessResult CliOn(const fs::path& database, const std::vector<std::string>& args,
                        std::chrono::milliseconds timeout = std::chrono::seconds(60)) const;

    // Runs a command that must succeed and print one JSON object.
    nlohmann::json Json(const std::vector<std::string>& args) const { return JsonOn(database_, args); }
    nlohmann::json JsonOn(const fs::path& database, const std::vector<std::string>& args) const;

    // add-user; returns the printed serial number.
    int AddUser(const std::string& id, const std::string& email) const {
        return AddUserOn(database_, id, email);
    }
    int AddUserOn(const fs::path& database, const std::string& id, const std::string& email) const;

    TempFolder folder_{"vireon-cli-test"};
    fs::path home_;
    fs::path database_;
};

// A refused command: non-zero exit, and standard error holds exactly one line.
::testing::AssertionResult OneLineError(const ProcessResult& run);

// The file's bytes; empty when it cannot be read.
std::string FileText(const fs::path& file);

}  // namespace vireon::test
