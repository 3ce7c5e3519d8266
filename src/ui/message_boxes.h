#pragma once
// The window's message boxes. Every box of the application goes through show_message_box, so the
// text is always shown as plain text: service answers and record data are never read as markup.
#include <QMessageBox>
#include <QString>

class QWidget;

namespace orb {

enum class MessageKind { Information, Warning, Error, Question };

// A modal box over the parent with one "OK" button (a question has "Tak"/"Nie"); waits for it to
// close. Returns true when a question was answered with yes (and for every other kind).
bool show_message_box(QWidget* parent, MessageKind kind, const QString& title, const QString& text);

inline void show_error(QWidget* parent, const QString& title, const QString& text) {
    show_message_box(parent, MessageKind::Error, title, text);
}
inline void show_warning(QWidget* parent, const QString& title, const QString& text) {
    show_message_box(parent, MessageKind::Warning, title, text);
}
inline void show_info(QWidget* parent, const QString& title, const QString& text) {
    show_message_box(parent, MessageKind::Information, title, text);
}

}  // namespace orb
