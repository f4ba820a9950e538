#pragma once
// E-mail of the marked records' pictures: the pictures are written into a private
// folder, the user's mail composer is opened through xdg-email with every file of
// the folder attached, and when xdg-email has returned the files and the folder
// are removed. The program gets its arguments as a list, never through a shell.
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vireon/common/Reporter.h"

namespace vireon {

inline constexpr const char* kEmailSubject = "Vireon 3.0 ECG records";
inline constexpr const char* kEmailProgram = "xdg-email";

// xdg-email's arguments after the program name: "--subject" and the subject, then
// "--attach" and the path for every file.
std::vector<std::string> EmailArguments(std::string_view subject,
                                        std::span<const std::filesystem::path> attachments);

// The files of `folder` (no folders), sorted by name; empty when it cannot be read.
std::vector<std::filesystem::path> FolderFiles(const std::filesystem::path& folder);

enum class MailStatus {
    NoFiles,     // the folder held no file: nothing was sent to the mail program
    Opened,      // xdg-email opened the composer (exit code 0)
    NotStarted,  // xdg-email could not be started
    Failed,      // xdg-email ended with an error, or did not end in time
};

// Opens the composer with the subject and the files of `folder` attached, waits for
// `program` (looked up in PATH) to return, then deletes the files and removes the
// folder, whatever the outcome. A program that cannot be started or fails is
// reported (caption "Attention").
MailStatus MailFolderFiles(const std::filesystem::path& folder, Reporter& reporter,
                           const std::string& program = kEmailProgram);

}  // namespace vireon
