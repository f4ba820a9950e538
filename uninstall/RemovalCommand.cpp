/*
 * Chooses the program and arguments that remove the installation: the uninstall.command setting
 * when it names a program, otherwise a fixed pkexec apt-get command.
 */
#include "uninstall/RemovalCommand.h"

#include <sstream>

namespace vireon {

namespace {

constexpr const char* kRemovalCommandKey = "uninstall.command";

std::vector<std::string> SplitAtBlanks(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

}  // namespace

std::vector<std::string> DefaultRemovalCommand() { return {"pkexec", "apt-get", "remove", "-y", "vireon"}; }

std::vector<std::string> RemovalCommand(const SystemSettings& settings) {
    std::vector<std::string> command = settings.GetStringList(kRemovalCommandKey);
    // A single string is split at blanks without quoting: "sudo apt remove vireon" becomes four
    // words, and an all-blank string becomes none.
    if (command.size() == 1) command = SplitAtBlanks(command.front());
    // An empty list or an empty first word falls back to the default.
    if (command.empty() || command.front().empty()) return DefaultRemovalCommand();
    return command;
}

}  // namespace vireon
