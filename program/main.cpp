// The quorva executable: the program on the qt display.
//
// The sleeper and colorer threads never end by themselves: they end with the
// process. So the process ends with _Exit once the main procedure is done,
// without running static destructors that could pull the platform's tables
// away from under a worker still calling into them.
#include <cstdio>
#include <cstdlib>

#include "app/main_procedure.h"
#include "platform/qt/qt_display.h"

int main(int argc, char** argv) {
    if (qt_display_init(argc, argv, "quorva", "QUORVA") != 0) {
        return 1;   // no desktop to show the window on; Qt has said why
    }
    const int code = quorva_main();
    qt_display_shutdown();
    std::fflush(nullptr);
    std::_Exit(code);
}
