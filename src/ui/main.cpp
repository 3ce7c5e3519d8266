// Entry point of Orbisca Fostra: the start-up (update note, requirement warnings, splash, update
// offer) and then the main window until the user closes it. The application takes no arguments.
#include <QApplication>

#include "ui/app.h"
#include "ui/launcher.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(orb::APP_NAME));
    QApplication::setApplicationVersion(QString::fromUtf8(orb::APP_VERSION));
    return orb::launcher::run();
}
