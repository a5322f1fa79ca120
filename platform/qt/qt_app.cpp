// The QApplication of the qt display (see qt_app.h for why it lives alone).
#include "platform/qt/qt_app.h"

#include <QApplication>
#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace qtd {

namespace {

QApplication* the_app = nullptr;

// Qt ends the process from inside the application's constructor when its
// window-system plugin cannot connect (a DISPLAY naming no server, say). While
// the constructor runs, its messages are held back; a fatal one ends the
// process with one plain line and exit code 1 instead of an abort, and the
// others are passed on once the application stands.
std::vector<std::pair<QtMsgType, QString>> held_messages;
QtMessageHandler previous_handler = nullptr;
const char* program_name = "quorva";

std::string display_name(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-display") == 0) return argv[i + 1];
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x = std::getenv("DISPLAY");
    if (platform && std::strncmp(platform, "wayland", 7) == 0 && wayland) return wayland;
    if (x && *x) return x;
    if (wayland && *wayland) return wayland;
    return platform && *platform ? platform : "";
}

int saved_argc = 0;
char** saved_argv = nullptr;

void hold_message(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s: the display %s could not be opened\n", program_name,
                     display_name(saved_argc, saved_argv).c_str());
        std::fflush(stderr);
        std::_Exit(1);
    }
    held_messages.emplace_back(type, text);
}

}  // namespace

void app_create(int& argc, char** argv, const char* wm_instance, const char* wm_class) {
    if (the_app) return;
    if (argc > 0 && argv && argv[0]) {
        const char* slash = std::strrchr(argv[0], '/');
        program_name = slash ? slash + 1 : argv[0];
    }
    saved_argc = argc;
    saved_argv = argv;
    // The X resource names of every window: Qt takes the instance from a
    // "-name" option and the class from the application name.
    static std::vector<char*> args;
    static QByteArray name_option("-name"), instance;
    args.assign(argv, argv + argc);
    bool named = false;
    for (int i = 1; i < argc; ++i) named = named || std::strcmp(argv[i], "-name") == 0;
    if (wm_instance && !named) {
        instance = wm_instance;
        args.push_back(name_option.data());
        args.push_back(instance.data());
    }
    if (wm_class) QCoreApplication::setApplicationName(QString::fromUtf8(wm_class));
    args.push_back(nullptr);
    argc = static_cast<int>(args.size()) - 1;

    previous_handler = qInstallMessageHandler(hold_message);
    the_app = new QApplication(argc, args.data());
    qInstallMessageHandler(previous_handler);
    for (const auto& [type, text] : held_messages) {
        if (previous_handler)
            previous_handler(type, QMessageLogContext(), text);
        else
            std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    }
    held_messages.clear();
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
