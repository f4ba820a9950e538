#pragma once
// The command that removes the installed package: the setting `uninstall.command`
// of settings.json, run as an argument list without a shell. The default asks
// for the administrator's password through polkit and removes the package.
#include <string>
#include <vector>

#include "vireon/common/SystemSettings.h"

namespace vireon {

// {"pkexec", "apt-get", "remove", "-y", "vireon"}
std::vector<std::string> DefaultRemovalCommand();

// The removal command of `settings`: a list of texts is the argument list as it
// stands; a single text is split at blanks (no quoting, no shell). A missing or
// empty setting gives the default.
std::vector<std::string> RemovalCommand(const SystemSettings& settings);

}  // namespace vireon
