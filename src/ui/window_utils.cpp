#include "ui/window_utils.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QStringList>
#include <QWidget>

#include <algorithm>

namespace orb {

void center_window(QWidget* window) {
    if (!window) return;
    // Let the layout settle so that width() and height() are what the window will be drawn with.
    window->ensurePolished();
    if (QLayout* layout = window->layout()) layout->activate();
    if (!window->isVisible() && !window->testAttribute(Qt::WA_Resized)) window->adjustSize();

    const QSize requested = window->sizeHint();
    int width = window->width();
    int height = window->height();
    if (width <= 1) width = requested.width();
    if (height <= 1) height = requested.height();

    QScreen* screen = window->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->geometry();
    // Floor division like the placement rule asks; the clamp makes the sign question moot.
    const int x = std::max(0, (area.width() - width) / 2);
    const int y = std::max(0, (area.height() - height) / 2);
    // Offsets are taken within the window's own screen, so a window on a second monitor stays there.
    window->move(area.x() + x, area.y() + y);
}

QString source_failure_line(FailedSource source, const QString& message) {
    const QLatin1String prefix =
        source == FailedSource::NationalLibrary ? QLatin1String("BN: ") : QLatin1String("Fostra: ");
    return prefix + message;
}

QLabel* source_failures_label(const QString& object_name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(object_name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #a00000;"));
    label->hide();
    return label;
}

void show_source_failures(QLabel* label, const QStringList& lines) {
    label->setText(lines.join(QLatin1Char('\n')));
    label->setVisible(!lines.isEmpty());
}

}  // namespace orb
