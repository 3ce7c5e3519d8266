// Entry point of Orbisca Fostra: opens the main window and runs until the user closes it.
#include <QApplication>

#include "ui/app.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(orb::APP_NAME));
    QApplication::setApplicationVersion(QString::fromUtf8(orb::APP_VERSION));
    orb::App window;
    window.show();
    return application.exec();
}
