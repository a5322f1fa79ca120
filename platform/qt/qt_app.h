// The application object of the qt display, kept apart: Qt's application
// header declares the X library's "Display", which would clash with the
// display interface of our platform, so only qt_app.cpp includes it.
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
