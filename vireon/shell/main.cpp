// vireon: the desktop program.
#include <string_view>

#include <QtGlobal>

#include "vireon/common/ProgramMemory.h"
#include "vireon/shell/CVRNApp.h"

namespace {

// True when the command line asks for --help or --version, which only print: they
// then run on Qt's offscreen platform, so they work without a display.
bool OnlyPrints(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") return false;
        if (arg == "--device" || arg == "-device") {
            ++i;  // its value is a path, whatever it looks like
            continue;
        }
        if (arg == "-h" || arg == "--help" || arg == "-help" || arg == "--version" || arg == "-version")
            return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    vireon::UseProgramMemorySettings();
    if (OnlyPrints(argc, argv) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    vireon::CCVRNApp app(argc, argv);
    return app.Run();
}
