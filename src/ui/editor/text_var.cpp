#include "ui/editor/text_var.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QStringView>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include "marc/marc_editor_shared.h"

namespace orb::editor {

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
    Q_EMIT changed(value_);
}

void TextVar::set_from_outside(const QString& text) { set(typed_line(text)); }

void ControlSteps::show_at_end(QObject* control, const std::shared_ptr<Queued>& queued,
                               std::function<void(bool afresh)> show) {
    queued->afresh = queued->afresh || afresh();
    if (queued->waiting) return;
    queued->waiting = true;
    shows_.emplace_back(control, [queued, show = std::move(show)] {
        const bool afresh = std::exchange(queued->afresh, false);
        queued->waiting = false;
        show(afresh);
    });
}

ControlStep::ControlStep(ControlSteps& steps) : steps_(steps) { ++steps_.depth_; }

ControlStep::~ControlStep() {
    if (--steps_.depth_ > 0) return;
    while (!steps_.shows_.empty()) {
        const auto shows = std::exchange(steps_.shows_, {});
        for (const auto& [control, show] : shows) {
            if (control) show();
        }
    }
}

FreshHistory::FreshHistory(ControlSteps& steps) : step_(steps), steps_(steps) { ++steps_.afresh_; }

FreshHistory::~FreshHistory() { --steps_.afresh_; }

namespace {

// Ends the edit block that holds it: a step of the document's history that changes nothing.
class BlockEnd : public QAbstractUndoItem {
  public:
    void undo() override {}
    void redo() override {}
};

}  // namespace

void insert_as_step(QTextCursor& cursor, const QString& text) {
    if (!cursor.hasSelection() && text.isEmpty()) return;
    cursor.beginEditBlock();
    cursor.insertText(text);
    cursor.document()->appendUndoItem(new BlockEnd);
    cursor.endEditBlock();
}

namespace {

using Cleaner = std::function<QString(const QString&)>;

// Whether a key's text writes nothing: Backspace, Delete, Escape and the control keys carry
// control characters of their own and do their work by their key. A box writes the Tab key's.
bool writes_no_text(const QString& text, bool tab_writes) {
    return std::all_of(text.begin(), text.end(), [tab_writes](QChar c) {
        if (c == QLatin1Char('\t')) return !tab_writes;
        return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F);
    });
}

// The key with only what `clean_text` keeps of its text, or nothing when the key may go as it is.
// The copy is the same key otherwise, so the widget does with it what it does with such a key.
std::unique_ptr<QKeyEvent> typed_key(const QKeyEvent& key, const Cleaner& clean_text, bool tab_writes) {
    const QString text = key.text();
    if (writes_no_text(text, tab_writes)) return nullptr;
    const QString clean = clean_text(text);
    if (clean == text) return nullptr;
    auto typed = std::make_unique<QKeyEvent>(key.type(), key.key(), key.modifiers(), key.nativeScanCode(),
                                             key.nativeVirtualKey(), key.nativeModifiers(), clean,
                                             key.isAutoRepeat(), quint16(key.count()), key.device());
    typed->setTimestamp(key.timestamp());
    return typed;
}

// The same for what an input method commits.
std::unique_ptr<QInputMethodEvent> typed_input(const QInputMethodEvent& input, const Cleaner& clean_text) {
    const QString commit = input.commitString();
    const QString clean = clean_text(commit);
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

QMimeData* EditorTextBox::createMimeDataFromSelection() const {
    auto* data = new QMimeData;
    data->setText(selected_text(textCursor()));
    return data;
}

void EditorTextBox::insertFromMimeData(const QMimeData* source) {
    // Whatever the clipboard or a drop brings is outside text, the editor's own boxes included
    // (any program may write any format): the box takes its plain text, cleaned as typing is.
    QMimeData clean;
    if (source && source->hasText()) clean.setText(typed(source->text()));
    QPlainTextEdit::insertFromMimeData(&clean);
}

QString EditorTextBox::typed(const QString& text) const {
    // Only a tab reads its column, so a keystroke without one costs no look at the line.
    if (!subfield_lines_ || !text.contains(QLatin1Char('\t'))) return typed_text(text);
    // The column where the text goes in: from the start of the cursor's line, which a loaded line
    // separator inside a paragraph ends as a paragraph break does.
    const QTextCursor cursor = textCursor();
    const int at = cursor.selectionStart();
    const QTextBlock block = document()->findBlock(at);
    const QString before = block.text().left(at - block.position());
    qsizetype start = before.size();
    while (start > 0 && !_is_loaded_line_break(before.at(start - 1))) --start;
    return typed_lines_text(text, before.size() - start);
}

void EditorTextBox::keyPressEvent(QKeyEvent* event) {
    const std::unique_ptr<QKeyEvent> typed = typed_key(
        *event, [this](const QString& text) { return this->typed(text); }, true);
    if (!typed) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    QPlainTextEdit::keyPressEvent(typed.get());
    event->setAccepted(typed->isAccepted());
}

void EditorTextBox::inputMethodEvent(QInputMethodEvent* event) {
    const std::unique_ptr<QInputMethodEvent> typed =
        typed_input(*event, [this](const QString& text) { return this->typed(text); });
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

// What QLineEdit's paste does, with the clipboard's text through typed_line.
void paste_typed(QLineEdit* entry, QClipboard::Mode mode) {
    const QString text = typed_line(QGuiApplication::clipboard()->text(mode));
    if (entry->isReadOnly() || (text.isEmpty() && !entry->hasSelectedText())) return;
    start_undo_step(entry);
    entry->insert(text);
    start_undo_step(entry);
}

// What reaches an entry from the keyboard, an input method, a drop or its paste passes typed_line
// before the entry takes it, so the entry does its own undo steps with the cleaned text; setting
// the whole text afterwards would leave it none. An editable combo box gets its entry's keys and
// input method first and hands them on, so the guard also watches the box.
class TypingGuard : public QObject {
  public:
    TypingGuard(QLineEdit* entry, QWidget* keys_from) : QObject(entry), entry_(entry) {
        entry->installEventFilter(this);
        if (keys_from != entry) keys_from->installEventFilter(this);
    }

    // Whether the entry's own undo or redo is bringing back a text it held: the entry reports it
    // as an edit of the user's, but nothing of it is typed, and a loaded value comes back as it was
    // loaded.
    bool restoring() const { return restoring_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
                return on_key(watched, static_cast<QKeyEvent*>(event));
            case QEvent::InputMethod:
                if (auto typed = typed_input(*static_cast<QInputMethodEvent*>(event), typed_line))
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
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
            const QScopedValueRollback<bool> restoring(restoring_, true);
            return hand_on(watched, *key, key);
        }
        if (key->matches(QKeySequence::Paste)) {
            // Ctrl+Shift+Insert pastes the selection where the system has one, as QLineEdit does.
            const bool selection = key->key() == Qt::Key_Insert &&
                                   key->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
                                   QGuiApplication::clipboard()->supportsSelection();
            const QClipboard::Mode mode = selection ? QClipboard::Selection : QClipboard::Clipboard;
            const QString clip = QGuiApplication::clipboard()->text(mode);
            if (entry_->isReadOnly() || typed_line(clip) == clip) return false;
            paste_typed(entry_, mode);
            key->accept();
            return true;
        }
        if (auto typed = typed_key(*key, typed_line, false)) return hand_on(watched, *typed, key);
        return false;
    }

    bool on_drop(QDropEvent* drop) {
        const QMimeData* source = drop->mimeData();
        if (!source || !source->hasText() || typed_line(source->text()) == source->text()) return false;
        QMimeData clean;
        clean.setText(typed_line(source->text()));
        QDropEvent typed(drop->position(), drop->possibleActions(), &clean, drop->buttons(),
                         drop->modifiers());
        typed.setDropAction(drop->dropAction());
        hand_on(entry_, typed, drop);
        drop->setDropAction(typed.dropAction());
        return true;
    }

    // QLineEdit's own menu, whose paste goes through typed_line and whose undo and redo bring back
    // what the entry held. Each is the one action the menu connects to that slot of the entry; Qt
    // has made the connections in both syntaxes. A combo box's entry has no menu of its own: the box
    // shows the entry's.
    bool on_context_menu(QObject* watched, QContextMenuEvent* event) {
        if (static_cast<QWidget*>(watched)->contextMenuPolicy() != Qt::DefaultContextMenu) return false;
        QMenu* menu = entry_->createStandardContextMenu();
        QPointer<TypingGuard> guard(this);
        for (QAction* action : menu->actions()) {
            if (QObject::disconnect(action, &QAction::triggered, entry_, &QLineEdit::paste) ||
                QObject::disconnect(action, SIGNAL(triggered()), entry_, SLOT(paste()))) {
                QObject::connect(action, &QAction::triggered, entry_,
                                 [entry = entry_] { paste_typed(entry, QClipboard::Clipboard); });
            }
            for (auto [slot, old_slot] :
                 {std::pair{&QLineEdit::undo, SLOT(undo())}, std::pair{&QLineEdit::redo, SLOT(redo())}}) {
                if (QObject::disconnect(action, &QAction::triggered, entry_, slot) ||
                    QObject::disconnect(action, SIGNAL(triggered()), entry_, old_slot)) {
                    QObject::connect(action, &QAction::triggered, entry_, [guard, entry = entry_, slot] {
                        if (!guard) return;
                        const QScopedValueRollback<bool> restoring(guard->restoring_, true);
                        (entry->*slot)();
                    });
                }
            }
        }
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
        event->accept();
        return true;
    }

    QLineEdit* entry_;
    bool restoring_ = false;
};

// The value shown in the entry as one undo step of its own, apart from the typing before and after
// it, as QLineEdit keeps an insert over a selection. A read-only entry has no history to keep.
void show_as_step(QLineEdit* entry, const QString& value) {
    if (entry->text() == value) return;
    if (entry->isReadOnly()) {
        entry->setText(value);
        return;
    }
    start_undo_step(entry);
    entry->selectAll();
    entry->insert(value);
    start_undo_step(entry);
}

// The text the user has just put into a single-line entry as typed_line keeps it; what the entry
// held before the edit stays as it was. The guard cleans every road it
// knows first; this is for any other, and it costs the entry its undo history.
void drop_untypable(QLineEdit* entry, const QString& before, const QString& after) {
    const TextEdit edit = edit_between(before, after);
    const QString inserted = after.mid(edit.from, edit.added);
    const QString clean = typed_line(inserted);
    if (clean == inserted) return;
    entry->setText(after.left(edit.from) + clean + after.mid(edit.from + edit.added));
    entry->setCursorPosition(int(edit.from + clean.size()));
}

// Every change of the entry's text reaches the variable as the entry now shows it, and an edit of
// the user's is cleaned first. `keys_from` is the widget that gets the entry's keys.
void follow_entry(TextVar& var, QLineEdit* entry, QWidget* keys_from,
                  const std::function<void(const QString&)>& write, const std::shared_ptr<bool>& showing) {
    auto* guard = new TypingGuard(entry, keys_from);
    auto last = std::make_shared<QString>(entry->text());
    QObject::connect(entry, &QLineEdit::textEdited, entry,
                     [entry, guard, last, showing](const QString& text) {
                         if (!*showing && !guard->restoring()) drop_untypable(entry, *last, text);
                     });
    QObject::connect(entry, &QLineEdit::textChanged, &var, [entry, last, write] {
        *last = entry->text();
        write(*last);
    });
}

// Shows what the variable says in the entry: at once outside a step, at the step's end inside
// one, as one undo step or, when the step bound the form to another row, afresh. What the variable
// brings is shown as it is, not cleaned as typing is.
void show_in_entry(TextVar& var, QLineEdit* entry, ControlSteps& steps, const std::shared_ptr<bool>& showing,
                   const std::shared_ptr<ControlSteps::Queued>& queued) {
    if (!steps.running()) {
        if (entry->text() != var.get()) entry->setText(var.get());
        return;
    }
    steps.show_at_end(entry, queued, [var = QPointer<TextVar>(&var), entry, showing](bool afresh) {
        if (!var) return;
        *showing = true;
        if (afresh) {
            entry->setText(var->get());  // a new history, also for the same text
        } else {
            show_as_step(entry, var->get());
        }
        *showing = false;
    });
}

}  // namespace

void bind(TextVar& var, QLineEdit* entry, ControlSteps& steps) {
    entry->setText(var.get());
    auto showing = std::make_shared<bool>(false);
    auto queued = std::make_shared<ControlSteps::Queued>();
    QObject::connect(&var, &TextVar::changed, entry, [&var, entry, &steps, showing, queued] {
        show_in_entry(var, entry, steps, showing, queued);
    });
    follow_entry(
        var, entry, entry,
        [&var](const QString& text) {
            if (var.get() != text) var.set(text);
        },
        showing);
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

void bind(TextVar& var, QComboBox* combo, ControlSteps& steps) {
    show_in_combo(combo, var.get());
    if (combo->isEditable()) {
        auto showing = std::make_shared<bool>(false);
        auto queued = std::make_shared<ControlSteps::Queued>();
        QObject::connect(&var, &TextVar::changed, combo,
                         [&var, combo, &steps, showing, queued](const QString& value) {
                             if (steps.running())
                                 show_in_entry(var, combo->lineEdit(), steps, showing, queued);
                             else
                                 show_in_combo(combo, value);
                         });
        follow_entry(
            var, combo->lineEdit(), combo,
            [&var](const QString& text) {
                if (var.get() != text) var.set(text);
            },
            showing);
    } else {
        QObject::connect(&var, &TextVar::changed, combo,
                         [combo](const QString& value) { show_in_combo(combo, value); });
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

namespace {

// A value's text as a text box shows it: every line break (CR LF, CR, U+2028, U+2029, and the
// U+FDD0 and U+FDD1 the box takes for paragraph breaks) a line feed.
QString with_line_feeds(QString value) {
    value.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar& c : value) {
        if (_is_loaded_line_break(c)) c = QLatin1Char('\n');
    }
    return value;
}

}  // namespace

void bind(TextVar& var, QPlainTextEdit* text_box, ControlSteps& steps) {
    struct State {
        QString set;        // the value the box was last set to
        QString set_shown;  // the box's text for it
        QString held;       // the value the box last gave the variable, or was set to
        bool writing = false;
        std::shared_ptr<ControlSteps::Queued> queued = std::make_shared<ControlSteps::Queued>();
    };
    auto state = std::make_shared<State>();
    // A value a button or a dialog wrote (`as_step`): the part that differs from what the box
    // shows is replaced in one edit, which the box keeps as one step of its undo history.
    auto show = [text_box, state](const QString& value, bool as_step = false) {
        if (as_step) {
            if (value == state->held) return;
            const QString target = with_line_feeds(value);
            const TextEdit edit = edit_between(plain_text_of(text_box), target);
            QTextCursor cursor(text_box->document());
            cursor.setPosition(int(edit.from));
            cursor.setPosition(int(edit.from + edit.removed), QTextCursor::KeepAnchor);
            state->writing = true;
            insert_as_step(cursor, target.mid(edit.from, edit.added));
            state->writing = false;
            state->held = value;
            return;
        }
        state->writing = true;
        text_box->setPlainText(value);
        state->writing = false;
        state->set = value;
        state->set_shown = plain_text_of(text_box);
        state->held = value;
    };
    show(var.get());
    QObject::connect(
        &var, &TextVar::changed, text_box, [&var, text_box, &steps, state, show](const QString& value) {
            if (value == state->held) return;
            if (!steps.running()) {
                show(value);
                return;
            }
            steps.show_at_end(text_box, state->queued, [var = QPointer<TextVar>(&var), show](bool) {
                if (var) show(var->get(), true);
            });
        });
    QObject::connect(text_box, &QPlainTextEdit::textChanged, &var, [&var, text_box, state] {
        if (state->writing) return;
        const QString text = plain_text_of(text_box);
        // Whenever the box shows the value it was set to, an edit taken back included, the
        // variable holds that value as it was set.
        const QString value = text == state->set_shown ? state->set : text;
        state->held = value;
        if (var.get() != value) var.set(value);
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
