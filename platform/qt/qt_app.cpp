// The QApplication of the qt display (see qt_app.h for why it lives alone).
#include "platform/qt/qt_app.h"

#include <QApplication>

namespace qtd {

namespace {
QApplication* the_app = nullptr;
}

void app_create(int& argc, char** argv) {
    if (the_app) return;
    the_app = new QApplication(argc, argv);
    // Windows come and go as the program says; none of them ends the process.
    QApplication::setQuitOnLastWindowClosed(false);
}

void app_destroy() {
    delete the_app;
    the_app = nullptr;
}

void app_beep() {
    if (the_app) QApplication::beep();
}

void app_set_default_icon(const QIcon& icon) {
    if (the_app && QApplication::windowIcon().isNull()) QApplication::setWindowIcon(icon);
}

}  // namespace qtd
