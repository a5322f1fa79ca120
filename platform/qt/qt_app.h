// The application object of the qt display, kept apart: Qt's application
// header brings in the X library's declarations (its "Display" among them),
// and only qt_app.cpp needs them.
#pragma once

#include <QIcon>

namespace qtd {

// Creates the QApplication on the calling thread; argc must outlive it.
// wm_instance and wm_class, when given, are the X resource instance and class
// of every window (the desktop's name for the program's windows). When the
// window system cannot be reached, says so in one line on stderr and ends the
// process with exit code 1.
void app_create(int& argc, char** argv, const char* wm_instance, const char* wm_class);
void app_destroy();
void app_beep();
// The icon of windows that bring none of their own.
void app_set_default_icon(const QIcon& icon);

}  // namespace qtd
