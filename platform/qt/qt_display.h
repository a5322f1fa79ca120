// The qt display: the window services shown on real windows of the Linux
// desktop with Qt 6 Widgets.
//
// Usage, in an executable's main (before the first window is made):
//
//     #include "platform/qt/qt_display.h"
//     int main(int argc, char** argv) {
//         if (qt_display_init(argc, argv) != 0) return 1;   // no desktop to show windows on
//         const int code = quorva_main();                    // WinInitialize ... WinGetMsg loop
//         qt_display_shutdown();
//         return code;
//     }
//
// qt_display_init creates the QApplication on the calling thread, which must
// be the process's main thread (the program's thread 1), and chooses the qt
// display with platform_use_display. From then on WinGetMsg on that thread runs
// Qt's event loop. Nothing else of Qt is visible to the caller.
#pragma once

#include "platform/display.h"

// Creates the application object (argc and argv are handed to Qt, which reads
// its own options such as -platform from them) and selects the qt display.
// wm_instance and wm_class name the program's windows to the desktop (the X
// resource instance and class, which a .desktop entry's StartupWMClass
// names); null keeps Qt's choice from argv[0].
// Returns 0 on success, 1 when no display is set (a message saying why is
// written to stderr); a display that is set but cannot be opened ends the
// process with exit code 1 after one such line. Call once.
int qt_display_init(int argc, char** argv, const char* wm_instance = nullptr, const char* wm_class = nullptr);

// Closes every window still shown, stops the display's wake-ups from other
// threads, selects the null display and deletes the application object.
// Threads that still draw on a surface or invalidate a window afterwards do
// no harm. Call on the main thread, after the message loop ended.
void qt_display_shutdown();

// The qt display itself (valid after qt_display_init).
DisplayDriver& qt_display();
