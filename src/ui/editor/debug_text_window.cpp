#include "ui/editor/debug_text_window.h"

#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "ui/editor/text_var.h"

namespace orb {

void show_debug_window(QWidget* parent, const QString& title, const QString& text) {
    auto* window = new QDialog(parent);
    window->setObjectName(QStringLiteral("debug_window"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(title);
    window->resize(DEBUG_WINDOW_WIDTH, DEBUG_WINDOW_HEIGHT);
    window->setModal(true);

    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(10, 10, 10, 10);

    // Plain text only: a service's answer is shown as it came, never read as markup. The editor's
    // own box, so what is copied out of it keeps its no-break spaces.
    auto* box = new editor::EditorTextBox(window);
    box->setObjectName(QStringLiteral("debug_text"));
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setPlainText(text);
    box->setReadOnly(true);
    // Read-only, yet the user can still select and copy the dump into a report.
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(box, 1);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Zamknij"), window);
    close->setObjectName(QStringLiteral("debug_close_button"));
    close->setAutoDefault(false);
    QObject::connect(close, &QPushButton::clicked, window, &QDialog::close);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // A dialog is centred over its parent (or on the screen) when it is shown; this dump is not
    // centred: it opens at its parent's top-left corner, or at the screen's without a parent.
    if (parent) {
        window->move(parent->window()->frameGeometry().topLeft());
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        window->move(screen->availableGeometry().topLeft());
    }
    window->show();
}

}  // namespace orb
