// Entry point of Orbisca Fostra.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orbisca Fostra"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Orbisca Fostra"));
    window.show();
    return app.exec();
}
