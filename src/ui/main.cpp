// Entry point of Orbisca Fostra: the start-up (update note, requirement warnings, splash, update
// offer) and then the main window until the user closes it. The application takes no arguments.
#include <QApplication>

#include "ui/app.h"
#include "ui/background.h"
#include "ui/launcher.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(orb::APP_NAME));
    QApplication::setApplicationVersion(QString::fromUtf8(orb::APP_VERSION));
    orb::abandon_background_work_on_quit(application);
    // The start-up puts Qt's own texts into Polish before its first box.
    const int exit_code = orb::launcher::run();
    // No background job keeps the closed application alive (on Windows a lingering process would
    // also stand in the way of the self-update); what still runs after its moment to unwind is
    // left behind.
    if (!orb::end_background_work()) orb::end_process_now(exit_code);
    return exit_code;
}
