#include "ui/editor/text_var.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QRadioButton>
#include <QStringView>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <map>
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

void TextVar::write(const QString& value, const std::optional<TextEdit>& edit,
                    const QList<CarriedLine>& carried, bool restoring) {
    value_ = value;
    last_edit_ = edit;
    carried_ = carried;
    restoring_ = restoring;
    Q_EMIT changed(value_);
    last_edit_.reset();
    carried_.clear();
    restoring_ = false;
}

void TextVar::set(const QString& value) { write(value, std::nullopt, {}, false); }

void TextVar::set_edited(const QString& value, const TextEdit& edit, const QList<CarriedLine>& carried) {
    write(value, edit, carried, false);
}

void TextVar::restore(const QString& value, KeptStatePtr kept) {
    kept_ = std::move(kept);
    write(value, std::nullopt, {}, true);
}

bool is_untypable(char32_t c) {
    if (c < 0x20) return c != U'\t' && c != U'\n' && c != U'\r';
    if (c >= 0x7F && c <= 0x9F) return true;
    if (c == 0xFFFC) return true;
    // A surrogate is a code point only as half of a pair, and typed_text reads pairs whole.
    if (c >= 0xD800 && c <= 0xDFFF) return true;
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

namespace {

// Whether a key's text writes nothing: Backspace, Delete, Escape and the control keys carry
// control characters of their own and do their work by their key.
bool writes_no_text(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F);
    });
}

// The key with only what typed_text keeps of its text, or nothing when the key may go as it is.
// The copy is the same key otherwise, so the widget does with it what it does with such a key.
std::unique_ptr<QKeyEvent> typed_key(const QKeyEvent& key) {
    const QString text = key.text();
    const QString clean = typed_text(text);
    if (clean == text || writes_no_text(text)) return nullptr;
    auto typed = std::make_unique<QKeyEvent>(key.type(), key.key(), key.modifiers(), key.nativeScanCode(),
                                             key.nativeVirtualKey(), key.nativeModifiers(), clean,
                                             key.isAutoRepeat(), quint16(key.count()), key.device());
    typed->setTimestamp(key.timestamp());
    return typed;
}

// The same for what an input method commits.
std::unique_ptr<QInputMethodEvent> typed_input(const QInputMethodEvent& input) {
    const QString commit = input.commitString();
    const QString clean = typed_text(commit);
    if (clean == commit) return nullptr;
    auto typed = std::make_unique<QInputMethodEvent>(input.preeditString(), input.attributes());
    typed->setCommitString(clean, input.replacementStart(), input.replacementLength());
    return typed;
}

// A selection's text as the box holds it: Qt's own copy gives the plain form, which turns every
// no-break space into a blank. Its paragraph and line breaks go out as line feeds.
QString selected_text(const QTextCursor& cursor) {
    QString text = cursor.selectedText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

}  // namespace

void put_editor_copy(QMimeData& data, const EditorCopy& copy) {
    QJsonArray lines;
    for (const CarriedLine& line : copy.lines)
        lines.append(
            QJsonObject{{QStringLiteral("text"), line.text}, {QStringLiteral("fields"), line.fields}});
    const QJsonObject whole{{QStringLiteral("text"), copy.text}, {QStringLiteral("lines"), lines}};
    data.setText(copy.text);
    data.setData(QString::fromLatin1(EDITOR_COPY_MIME), QJsonDocument(whole).toJson(QJsonDocument::Compact));
}

std::optional<EditorCopy> editor_copy_of(const QMimeData* data) {
    const QString format = QString::fromLatin1(EDITOR_COPY_MIME);
    if (!data || !data->hasFormat(format) || !data->hasText()) return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(data->data(format));
    if (!doc.isObject() || !doc.object().value(QStringLiteral("text")).isString()) return std::nullopt;
    EditorCopy copy{doc.object().value(QStringLiteral("text")).toString(), {}};
    // Another program that took the clipboard since leaves text of its own beside a stale copy.
    if (copy.text != data->text()) return std::nullopt;
    for (const QJsonValue& line : doc.object().value(QStringLiteral("lines")).toArray()) {
        const QJsonObject o = line.toObject();
        if (!o.value(QStringLiteral("text")).isString()) continue;
        copy.lines.append(
            {o.value(QStringLiteral("text")).toString(), o.value(QStringLiteral("fields")).toObject()});
    }
    return copy;
}

QMimeData* EditorTextBox::createMimeDataFromSelection() const {
    auto* data = new QMimeData;
    const QTextCursor cursor = textCursor();
    EditorCopy copy{selected_text(cursor), {}};
    if (line_fields_) copy.lines = line_fields_(cursor.selectionStart(), cursor.selectionEnd());
    put_editor_copy(*data, copy);
    return data;
}

void EditorTextBox::insertFromMimeData(const QMimeData* source) {
    pasted_lines_.clear();
    if (std::optional<EditorCopy> copy = editor_copy_of(source)) {
        // The editor's own copy came from a record, not from a keyboard: it goes back as it was.
        pasted_lines_ = std::move(copy->lines);
        QMimeData exact;
        exact.setText(copy->text);
        QPlainTextEdit::insertFromMimeData(&exact);
        return;
    }
    if (!source || !source->hasText() || typed_text(source->text()) == source->text()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QMimeData clean;
    clean.setText(typed_text(source->text()));
    QPlainTextEdit::insertFromMimeData(&clean);
}

void EditorTextBox::keyPressEvent(QKeyEvent* event) {
    pasted_lines_.clear();
    const std::unique_ptr<QKeyEvent> typed = typed_key(*event);
    if (!typed) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    QPlainTextEdit::keyPressEvent(typed.get());
    event->setAccepted(typed->isAccepted());
}

void EditorTextBox::inputMethodEvent(QInputMethodEvent* event) {
    pasted_lines_.clear();
    const std::unique_ptr<QInputMethodEvent> typed = typed_input(*event);
    if (!typed) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QPlainTextEdit::inputMethodEvent(typed.get());
    event->setAccepted(typed->isAccepted());
}

namespace {

// QLineEdit starts a new undo step when its cursor moves, when a selection is removed and when an
// empty entry is cleared; its own paste is an undo step of its own, apart from the typing before
// and after it.
void start_undo_step(QLineEdit* entry) {
    if (entry->hasSelectedText()) return;
    if (entry->text().isEmpty()) {
        entry->clear();
        return;
    }
    const int at = entry->cursorPosition();
    entry->setCursorPosition(at > 0 ? at - 1 : at + 1);
    entry->setCursorPosition(at);
}

// What QLineEdit's paste does, with the clipboard's text through typed_text.
void paste_typed(QLineEdit* entry, QClipboard::Mode mode) {
    const QString text = typed_text(QGuiApplication::clipboard()->text(mode));
    if (entry->isReadOnly() || (text.isEmpty() && !entry->hasSelectedText())) return;
    start_undo_step(entry);
    entry->insert(text);
    start_undo_step(entry);
}

// What reaches an entry from the keyboard, an input method, a drop or its paste passes typed_text
// before the entry takes it, so the entry does its own undo steps with the cleaned text; setting
// the whole text afterwards would leave it none. An editable combo box gets its entry's keys and
// input method first and hands them on, so the guard also watches the box.
class TypingGuard : public QObject {
  public:
    TypingGuard(QLineEdit* entry, QWidget* keys_from) : QObject(entry), entry_(entry) {
        entry->installEventFilter(this);
        if (keys_from != entry) keys_from->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
                return on_key(watched, static_cast<QKeyEvent*>(event));
            case QEvent::InputMethod:
                if (auto typed = typed_input(*static_cast<QInputMethodEvent*>(event)))
                    return hand_on(watched, *typed, event);
                return false;
            case QEvent::Drop:
                return watched == entry_ && on_drop(static_cast<QDropEvent*>(event));
            case QEvent::ContextMenu:
                return on_context_menu(watched, static_cast<QContextMenuEvent*>(event));
            default:
                return false;
        }
    }

  private:
    // The cleaned event goes straight to the widget's own handling, the filters having seen the
    // original; the original then counts as handled as the cleaned one was, so a key the widget
    // ignores still goes on to its parents.
    static bool hand_on(QObject* watched, QEvent& typed, QEvent* original) {
        watched->event(&typed);
        original->setAccepted(typed.isAccepted());
        return true;
    }

    bool on_key(QObject* watched, QKeyEvent* key) {
        if (key->matches(QKeySequence::Paste)) {
            // Ctrl+Shift+Insert pastes the selection where the system has one, as QLineEdit does.
            const bool selection = key->key() == Qt::Key_Insert &&
                                   key->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
                                   QGuiApplication::clipboard()->supportsSelection();
            const QClipboard::Mode mode = selection ? QClipboard::Selection : QClipboard::Clipboard;
            const QString clip = QGuiApplication::clipboard()->text(mode);
            if (entry_->isReadOnly() || typed_text(clip) == clip) return false;
            paste_typed(entry_, mode);
            key->accept();
            return true;
        }
        if (auto typed = typed_key(*key)) return hand_on(watched, *typed, key);
        return false;
    }

    bool on_drop(QDropEvent* drop) {
        const QMimeData* source = drop->mimeData();
        if (!source || !source->hasText() || typed_text(source->text()) == source->text()) return false;
        QMimeData clean;
        clean.setText(typed_text(source->text()));
        QDropEvent typed(drop->position(), drop->possibleActions(), &clean, drop->buttons(),
                         drop->modifiers());
        typed.setDropAction(drop->dropAction());
        hand_on(entry_, typed, drop);
        drop->setDropAction(typed.dropAction());
        return true;
    }

    // QLineEdit's own menu, whose paste goes through typed_text. Its paste is the one action the
    // menu connects to the entry's paste; Qt has made that connection in both syntaxes. A combo
    // box's entry has no menu of its own: the box shows the entry's.
    bool on_context_menu(QObject* watched, QContextMenuEvent* event) {
        if (static_cast<QWidget*>(watched)->contextMenuPolicy() != Qt::DefaultContextMenu) return false;
        QMenu* menu = entry_->createStandardContextMenu();
        for (QAction* action : menu->actions()) {
            if (QObject::disconnect(action, &QAction::triggered, entry_, &QLineEdit::paste) ||
                QObject::disconnect(action, SIGNAL(triggered()), entry_, SLOT(paste()))) {
                QObject::connect(action, &QAction::triggered, entry_,
                                 [entry = entry_] { paste_typed(entry, QClipboard::Clipboard); });
            }
        }
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
        event->accept();
        return true;
    }

    QLineEdit* entry_;
};

// The text the user has just put into a single-line entry, without the characters typed_text
// drops; what the entry held before the edit stays as it was. The guard cleans every road it
// knows first; this is for any other, and it costs the entry its undo history.
void drop_untypable(QLineEdit* entry, const QString& before, const QString& after) {
    const TextEdit edit = edit_between(before, after);
    const QString inserted = after.mid(edit.from, edit.added);
    const QString clean = typed_text(inserted);
    if (clean == inserted) return;
    entry->setText(after.left(edit.from) + clean + after.mid(edit.from + edit.added));
    entry->setCursorPosition(int(edit.from + clean.size()));
}

// Every change of the entry's text reaches the variable as the entry now shows it, and an edit of
// the user's is cleaned first. `keys_from` is the widget that gets the entry's keys.
void follow_entry(TextVar& var, QLineEdit* entry, QWidget* keys_from,
                  const std::function<void(const QString&)>& write) {
    new TypingGuard(entry, keys_from);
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
    follow_entry(var, entry, entry, [&var](const QString& text) {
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
        follow_entry(var, combo->lineEdit(), combo, [&var](const QString& text) {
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
    // One state the box's undo history can return to: its text, and the variable as it stood then.
    struct Step {
        QString shown;
        QString value;
        KeptStatePtr kept;
    };
    struct State {
        QString set;        // the value the box was last set to
        QString set_shown;  // the box's text for it
        QString held;       // the value the box last gave the variable, or was set to
        QString shown;      // the box's text as last seen
        bool showing = false;
        // The user's change of the document since the last text change, and how many there were.
        std::optional<TextEdit> pending;
        int changes = 0;
        // The states of the box's undo history by the document's place in it, and that place as
        // last seen. The document counts its undo commands, so the keys need not follow each other.
        std::map<int, Step> steps;
        int undo_at = 0;
    };
    auto state = std::make_shared<State>();
    QTextDocument* doc = text_box->document();
    auto show = [text_box, doc, state](const QString& value) {
        state->showing = true;
        text_box->setPlainText(value);
        state->showing = false;
        state->set = value;
        state->set_shown = plain_text_of(text_box);
        state->held = value;
        state->shown = state->set_shown;
        state->pending.reset();
        state->changes = 0;
        // Setting the text starts a new undo history.
        state->steps.clear();
        state->undo_at = doc->availableUndoSteps();
    };
    show(var.get());
    QObject::connect(&var, &TextVar::changed, text_box, [state, show](const QString& value) {
        if (value != state->held) show(value);
    });
    if (auto* box = dynamic_cast<EditorTextBox*>(text_box)) {
        // A copy carries the fields of whole lines only while the box shows the variable's own text.
        box->set_line_fields([&var, state](qsizetype from, qsizetype to) {
            return state->held == state->shown ? var.line_fields(from, to) : QList<CarriedLine>();
        });
    }
    QObject::connect(doc, &QTextDocument::contentsChange, text_box,
                     [state](int from, int removed, int added) {
                         if (state->showing) return;
                         ++state->changes;
                         state->pending = TextEdit{from, removed, added};
                     });
    QObject::connect(text_box, &QPlainTextEdit::textChanged, &var, [&var, text_box, doc, state] {
        if (state->showing) return;
        std::optional<TextEdit> edit = state->changes == 1 ? state->pending : std::nullopt;
        state->pending.reset();
        state->changes = 0;
        auto* box = dynamic_cast<EditorTextBox*>(text_box);
        const QList<CarriedLine> carried = box ? box->take_pasted_lines() : QList<CarriedLine>();
        const QString text = plain_text_of(text_box);
        const int was_at = state->undo_at;
        const int now_at = doc->availableUndoSteps();
        state->undo_at = now_at;
        if (text == state->shown) {
            // Nothing to follow; the history's places before and after both stand for this state.
            if (now_at != was_at) {
                const Step step{state->shown, var.get(), var.kept()};
                state->steps[was_at] = step;
                state->steps[now_at] = step;
            }
            return;
        }
        // The state the change leaves is the one the history returns to at the place it had.
        state->steps[was_at] = Step{state->shown, var.get(), var.kept()};
        // An undo goes back in the history, a redo forward to a state it holds with just this text;
        // anything else is a new edit, which ends the states a redo could have reached.
        const auto found = state->steps.find(now_at);
        const bool returned = now_at != was_at && found != state->steps.end() && found->second.shown == text;
        if (returned) {
            const Step step = found->second;
            state->held = step.value;
            state->shown = text;
            var.restore(step.value, step.kept);
            return;
        }
        state->steps.erase(state->steps.upper_bound(was_at), state->steps.end());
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
            var.set_edited(value, *edit, carried);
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
