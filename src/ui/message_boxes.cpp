/*
 * Builds one QMessageBox on the stack for each call, shows the text as plain text, picks the icon
 * by kind and runs the box modally. Only a question gets its own "Tak"/"Nie" buttons and a return
 * value that means anything.
 */
#include "ui/message_boxes.h"

#include <QPushButton>

namespace orb {

bool show_message_box(QWidget* parent, MessageKind kind, const QString& title, const QString& text) {
    QMessageBox box(parent);
    box.setWindowTitle(title);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    switch (kind) {
        case MessageKind::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case MessageKind::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case MessageKind::Error:
            box.setIcon(QMessageBox::Critical);
            break;
        case MessageKind::Question:
            box.setIcon(QMessageBox::Question);
            break;
    }
    if (kind == MessageKind::Question) {
        QPushButton* yes = box.addButton(QStringLiteral("Tak"), QMessageBox::YesRole);
        box.addButton(QStringLiteral("Nie"), QMessageBox::NoRole);
        box.setDefaultButton(yes);
        box.exec();
        // Any close but a click on "Tak", including "Nie" or shutting the box, gives false.
        return box.clickedButton() == yes;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return true;
}

}  // namespace orb
