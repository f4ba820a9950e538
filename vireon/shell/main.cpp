// vireon: the desktop program.
#include "vireon/shell/CVRNApp.h"

int main(int argc, char** argv) {
    vireon::CCVRNApp app(argc, argv);
    return app.Run();
}
