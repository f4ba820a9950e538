#include "CliOutput.h"

#include <cstdio>

#include "vireon/common/TextHelpers.h"

namespace vireon::cli {

void PrintJson(const nlohmann::json& object) {
    const std::string text = object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

std::string Printable(std::string_view text) { return ValidUtf8(text); }

}  // namespace vireon::cli
