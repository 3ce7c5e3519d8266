#include "ui/editor/text_var.h"

#include <QComboBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QRadioButton>
#include <QStringView>
#include <QTextDocument>

#include <algorithm>
#include <memory>

namespace orb::editor {

bool edit_fits(const QString& before, const QString& after, const TextEdit& edit) {
    if (edit.from < 0 || edit.removed < 0 || edit.added < 0) return false;
    if (edit.from + edit.removed > before.size() || edit.from + edit.added > after.size()) return false;
    if (before.size() - edit.removed != after.size() - edit.added) return false;
    return QStringView(before).left(edit.from) == QStringView(after).left(edit.from) &&
           QStringView(before).mid(edit.from + edit.removed) ==
               QStringView(after).mid(edit.from + edit.added);
}

TextEdit edit_between(const QString& before, const QString& after) {
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype start = 0;
    while (start < shorter && before.at(start) == after.at(start)) ++start;
    qsizetype end = 0;
    while (end < shorter - start && before.at(before.size() - 1 - end) == after.at(after.size() - 1 - end))
        ++end;
    return TextEdit{start, before.size() - start - end, after.size() - start - end};
}

TextVar::TextVar(QString value, QObject* parent) : QObject(parent), value_(std::move(value)) {}

void TextVar::set(const QString& value) {
    value_ = value;
    last_edit_.reset();
    Q_EMIT changed(value_);
}

void TextVar::set_edited(const QString& value, const TextEdit& edit) {
    value_ = value;
    last_edit_ = edit;
    Q_EMIT changed(value_);
    last_edit_.reset();
}

bool is_untypable(char32_t c) {
    if (c < 0x20) return c != U'\t' && c != U'\n' && c != U'\r';
    if (c >= 0x7F && c <= 0x9F) return true;
    if (c == 0xFFFC) return true;
    if (c >= 0xFDD0 && c <= 0xFDEF) return true;
    return (c & 0xFFFE) == 0xFFFE;
}

QString typed_text(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            if (!is_untypable(QChar::surrogateToUcs4(c, text.at(i + 1)))) out.append(text.mid(i, 2));
            ++i;
            continue;
        }
        if (!is_untypable(c.unicode())) out.append(c);
    }
    return out;
}

void EditorTextBox::insertFromMimeData(const QMimeData* source) {
    if (!source || !source->hasText() || typed_text(source->text()) == source->text()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QMimeData clean;
    clean.setText(typed_text(source->text()));
    QPlainTextEdit::insertFromMimeData(&clean);
}

void EditorTextBox::keyPressEvent(QKeyEvent* event) {
    // Only a key that writes text: Backspace, Delete and Escape carry control characters of their
    // own and keep their work.
    const QString text = event->text();
    if (!text.isEmpty() && text.front().isPrint() && typed_text(text) != text) {
        if (!isReadOnly()) insertPlainText(typed_text(text));
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void EditorTextBox::inputMethodEvent(QInputMethodEvent* event) {
    const QString commit = event->commitString();
    if (typed_text(commit) == commit) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent clean(event->preeditString(), event->attributes());
    clean.setCommitString(typed_text(commit), event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&clean);
}

namespace {

// The text the user has just put into a single-line entry, without the characters typed_text
// drops; what the entry held before the edit stays as it was.
void drop_untypable(QLineEdit* entry, const QString& before, const QString& after) {
    const TextEdit edit = edit_between(before, after);
    const QString inserted = after.mid(edit.from, edit.added);
    const QString clean = typed_text(inserted);
    if (clean == inserted) return;
    entry->setText(after.left(edit.from) + clean + after.mid(edit.from + edit.added));
    entry->setCursorPosition(int(edit.from + clean.size()));
}

// Every change of the entry's text reaches the variable as the entry now shows it, and an edit of
// the user's is cleaned first.
void follow_entry(TextVar& var, QLineEdit* entry, const std::function<void(const QString&)>& write) {
    auto last = std::make_shared<QString>(entry->text());
    QObject::connect(entry, &QLineEdit::textEdited, entry,
                     [entry, last](const QString& text) { drop_untypable(entry, *last, text); });
    QObject::connect(entry, &QLineEdit::textChanged, &var, [entry, last, write] {
        *last = entry->text();
        write(*last);
    });
}

}  // namespace

void bind(TextVar& var, QLineEdit* entry) {
    entry->setText(var.get());
    QObject::connect(&var, &TextVar::changed, entry, [entry](const QString& value) {
        if (entry->text() != value) entry->setText(value);
    });
    follow_entry(var, entry, [&var](const QString& text) {
        if (var.get() != text) var.set(text);
    });
}

namespace {

void show_in_combo(QComboBox* combo, const QString& value) {
    if (combo->isEditable()) {
        if (combo->currentText() != value) combo->setEditText(value);
        return;
    }
    const int index = combo->findText(value, Qt::MatchExactly);
    if (combo->currentIndex() != index) combo->setCurrentIndex(index);
}

}  // namespace

void bind(TextVar& var, QComboBox* combo) {
    show_in_combo(combo, var.get());
    QObject::connect(&var, &TextVar::changed, combo,
                     [combo](const QString& value) { show_in_combo(combo, value); });
    if (combo->isEditable()) {
        follow_entry(var, combo->lineEdit(), [&var](const QString& text) {
            if (var.get() != text) var.set(text);
        });
    } else {
        QObject::connect(combo, &QComboBox::currentIndexChanged, &var, [&var, combo](int index) {
            if (index < 0) return;  // no choice shown: the variable keeps what it holds
            const QString text = combo->itemText(index);
            if (var.get() != text) var.set(text);
        });
    }
}

QString plain_text_of(const QPlainTextEdit* text_box) {
    QString text = text_box->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

void bind(TextVar& var, QPlainTextEdit* text_box) {
    struct State {
        QString set;        // the value the box was last set to
        QString set_shown;  // the box's text for it
        QString held;       // the value the box last gave the variable, or was set to
        QString shown;      // the box's text as last seen
        bool showing = false;
        // The user's change of the document since the last text change, and how many there were.
        std::optional<TextEdit> pending;
        int changes = 0;
    };
    auto state = std::make_shared<State>();
    auto show = [text_box, state](const QString& value) {
        state->showing = true;
        text_box->setPlainText(value);
        state->showing = false;
        state->set = value;
        state->set_shown = plain_text_of(text_box);
        state->held = value;
        state->shown = state->set_shown;
        state->pending.reset();
        state->changes = 0;
    };
    show(var.get());
    QObject::connect(&var, &TextVar::changed, text_box, [state, show](const QString& value) {
        if (value != state->held) show(value);
    });
    QObject::connect(text_box->document(), &QTextDocument::contentsChange, text_box,
                     [state](int from, int removed, int added) {
                         if (state->showing) return;
                         ++state->changes;
                         state->pending = TextEdit{from, removed, added};
                     });
    QObject::connect(text_box, &QPlainTextEdit::textChanged, &var, [&var, text_box, state] {
        if (state->showing) return;
        std::optional<TextEdit> edit = state->changes == 1 ? state->pending : std::nullopt;
        state->pending.reset();
        state->changes = 0;
        const QString text = plain_text_of(text_box);
        if (text == state->shown) return;
        const QString before = state->shown;
        // Whenever the box shows the value it was set to, an edit taken back included, the
        // variable holds that value as it was set.
        const QString value = text == state->set_shown ? state->set : text;
        // The place of the edit speaks of the box's text; it serves the variable when the variable
        // held just that text before and after.
        if (state->held != before || value != text) edit.reset();
        if (edit && !edit_fits(before, text, *edit)) {
            // The document counts the paragraph end after its last line in a change there.
            const qsizetype excess = std::max<qsizetype>(
                {edit->from + edit->removed - before.size(), edit->from + edit->added - text.size(), 0});
            edit->removed -= excess;
            edit->added -= excess;
            if (!edit_fits(before, text, *edit)) edit.reset();
        }
        state->held = value;
        state->shown = text;
        if (edit) {
            var.set_edited(value, *edit);
        } else {
            var.set(value);
        }
    });
}

void bind(TextVar& var, const std::vector<std::pair<QRadioButton*, QString>>& buttons) {
    auto show = [buttons](const QString& value) {
        for (const auto& [button, own] : buttons) {
            if (button->isChecked() != (own == value)) button->setChecked(own == value);
        }
    };
    show(var.get());
    for (const auto& [button, own] : buttons) {
        QObject::connect(&var, &TextVar::changed, button, show);
        QObject::connect(button, &QRadioButton::toggled, &var, [&var, own = own](bool on) {
            if (on && var.get() != own) var.set(own);
        });
    }
}

}  // namespace orb::editor
