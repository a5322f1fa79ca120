// The application object of the qt display, kept apart: Qt's application
// header brings in the X library's declarations (its "Display" among them),
// and only qt_app.cpp needs them.
#pragma once

#include <QIcon>

namespace qtd {

// Creates the QApplication on the calling thread; argc must outlive it.
void app_create(int& argc, char** argv);
void app_destroy();
void app_beep();
// The icon of windows that bring none of their own.
void app_set_default_icon(const QIcon& icon);

}  // namespace qtd
