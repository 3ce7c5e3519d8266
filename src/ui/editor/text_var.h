#pragma once
// An observable string: the one value behind a form control. Every write notifies, and a control
// bound to the variable shows its value and writes the user's edits back into it. Binding compares
// before it writes, so a control and its variable never echo each other in a loop.
#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "marc/outside_text.h"

class QComboBox;
class QLineEdit;
class QRadioButton;
class QTextCursor;

namespace orb::editor {

// One change of part of a text: `removed` characters at `from` replaced by `added` characters.
struct TextEdit {
    qsizetype from = 0;
    qsizetype removed = 0;
    qsizetype added = 0;

    bool operator==(const TextEdit&) const = default;
};

// The one change that turns `before` into `after`, found from the common start and then the
// common end of the two texts.
TextEdit edit_between(const QString& before, const QString& after);

class TextVar : public QObject {
    Q_OBJECT

  public:
    explicit TextVar(QString value = {}, QObject* parent = nullptr);

    const QString& get() const { return value_; }
    // Notifies on every write, also when the value does not change.
    void set(const QString& value);
    // A text from outside the record (a lookup's or the dictionary's answer) for the variable of a
    // single-line entry: the variable takes what typed_line keeps of it, as the entry would of a
    // paste.
    void set_from_outside(const QString& text);

  Q_SIGNALS:
    void changed(const QString& value);

  private:
    QString value_;
};

// The steps of one editor window: while a step runs, what its code writes into the variables of
// entries, editable combo boxes and text boxes waits, and each control shows it when the
// outermost step ends. The editor's context holds one; every binding of its controls is given it.
class ControlSteps {
  public:
    ControlSteps() = default;
    ControlSteps(const ControlSteps&) = delete;
    ControlSteps& operator=(const ControlSteps&) = delete;

    bool running() const { return depth_ > 0; }
    // Whether what is written now starts the controls' history afresh (a FreshHistory lives).
    bool afresh() const { return afresh_ > 0; }

    // A control's mark: whether it waits for the step's end, and whether it then starts afresh.
    struct Queued {
        bool waiting = false;
        bool afresh = false;
    };
    // Inside a running step: `show` runs once when the outermost step ends, however often the
    // control was written in the step; it is told whether any write of the step was made afresh.
    void show_at_end(QObject* control, const std::shared_ptr<Queued>& queued,
                     std::function<void(bool afresh)> show);

  private:
    friend class ControlStep;
    friend class FreshHistory;
    int depth_ = 0;
    int afresh_ = 0;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> shows_;
};

// While one lives, a button's or a dialog's code runs: what it writes into the variables of
// entries, editable combo boxes and text boxes reaches those controls when the outermost one
// ends, as one step of each control's own undo history, whatever the control held (text, only
// white space, nothing). One undo takes the change back and nothing else; the steps before it stay,
// and what is typed after it is a step of its own. Outside of one, a value written by code is shown
// as it is and starts a new history.
class ControlStep {
  public:
    explicit ControlStep(ControlSteps& steps);
    ~ControlStep();
    ControlStep(const ControlStep&) = delete;
    ControlStep& operator=(const ControlStep&) = delete;

  private:
    ControlSteps& steps_;
};

// While one lives, a form is bound to another row: every variable written then has its entries and
// editable combo boxes start their history afresh, as the load does, whether or not its text
// changes. It is a step of its own when no other runs, so the controls show it when it ends. No
// row's form holds a text box: a text box shows what is written then as it shows any step's value.
class FreshHistory {
  public:
    explicit FreshHistory(ControlSteps& steps);
    ~FreshHistory();
    FreshHistory(const FreshHistory&) = delete;
    FreshHistory& operator=(const FreshHistory&) = delete;

  private:
    ControlStep step_;
    ControlSteps& steps_;
};

// The cursor's selection replaced by the text as one step of the document's undo history, apart
// from the typing before and after it: the toolkit would merge a typed insert into an edit block
// that ends in an insert, so the block ends in a step that is no insert and changes nothing.
void insert_as_step(QTextCursor& cursor, const QString& text);

// The editor's filter of outside text (marc/outside_text.h), by the names its controls use.
using orb::typed_line;
using orb::typed_text;

// The editor's multi-line box: what is typed (the Tab key too), pasted or dropped into it passes
// typed_text first, whatever program or box it comes from. The box itself would turn U+FDD0 and
// U+FDD1 into paragraph breaks before anything could see them. What it copies, cuts or drags out
// is its text as it stands, no-break spaces included, as plain text.
class EditorTextBox : public QPlainTextEdit {
  public:
    using QPlainTextEdit::QPlainTextEdit;

    // A box of subfield lines (385): what goes in passes typed_lines_text, so a tab among a line's
    // first two characters, where its indicators stand, stays a tab.
    void set_subfield_lines(bool on) { subfield_lines_ = on; }

  protected:
    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

  private:
    // The text as the box takes it where its cursor stands.
    QString typed(const QString& text) const;

    bool subfield_lines_ = false;
};

// A text box's text as typed or loaded. toPlainText() would also turn every no-break space into a
// blank, and a value loaded from a record must come back as it was; paragraph and line separators
// are line breaks.
QString plain_text_of(const QPlainTextEdit* text_box);

// The control shows the variable from now on and writes its edits into it. Each binding lives as
// long as both ends do. What the user types, pastes, drops or commits from an input method into an
// entry passes typed_line before the entry takes it, so the entry keeps its undo history, and its
// undo and redo bring back what it held as it was; what the variable brings is shown as it is:
// inside one of the editor's steps as one step of the entry's history, afresh under a
// FreshHistory, otherwise starting a new history.
void bind(TextVar& var, QLineEdit* entry, ControlSteps& steps);
// An editable combo box takes any typed text; a read-only one sets the variable to the chosen
// value, and a value it does not offer shows as no choice.
void bind(TextVar& var, QComboBox* combo, ControlSteps& steps);
// A text box holds lines of paragraphs, so a value whose line breaks are not line feeds (CR LF,
// CR, U+2028, U+2029, U+FDD0) shows with line feeds; whenever the box shows such a value as it
// was set, also after an edit the user took back (Ctrl+Z, Backspace), the variable holds it as it
// was set: one comparison of the whole text. Any other edit of the user's reaches the variable as
// the box's text. Undo, redo, cut, copy, paste and drag are the box's own; a value written inside
// one of the editor's steps replaces only the part that differs from what the box shows, as one
// step of the box's undo history; any other value written by code is set as the load sets it and
// starts a new history.
void bind(TextVar& var, QPlainTextEdit* text_box, ControlSteps& steps);
// Radio buttons that share one variable, each with the value it stands for.
void bind(TextVar& var, const std::vector<std::pair<QRadioButton*, QString>>& buttons);

}  // namespace orb::editor
