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
// display with PlatformUseDisplay. From then on WinGetMsg on that thread runs
// Qt's event loop. Nothing else of Qt is visible to the caller.
#pragma once

#include "platform/display.h"

// Creates the application object (argc and argv are handed to Qt, which reads
// its own options such as -platform from them) and selects the qt display.
// Returns 0 on success, 1 when no display could be opened (a message saying
// why is written to stderr). Call once.
int qt_display_init(int argc, char** argv);

// Closes every window still shown, stops the display's wake-ups from other
// threads, selects the null display and deletes the application object.
// Threads that still draw on a surface or invalidate a window afterwards do
// no harm. Call on the main thread, after the message loop ended.
void qt_display_shutdown();

// The qt display itself (valid after qt_display_init).
DisplayDriver& qt_display();
