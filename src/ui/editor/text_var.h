#pragma once
// An observable string: the one value behind a form control. Every write notifies, and a control
// bound to the variable shows its value and writes the user's edits back into it. Binding compares
// before it writes, so a control and its variable never echo each other in a loop.
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPlainTextEdit>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QLineEdit;
class QRadioButton;

namespace orb::editor {

// One change of part of a text: `removed` characters at `from` replaced by `added` characters.
struct TextEdit {
    qsizetype from = 0;
    qsizetype removed = 0;
    qsizetype added = 0;

    bool operator==(const TextEdit&) const = default;
};

// Whether `edit` turns `before` into `after`.
bool edit_fits(const QString& before, const QString& after, const TextEdit& edit);
// The one change that turns `before` into `after`, found from the common start and then the
// common end of the two texts.
TextEdit edit_between(const QString& before, const QString& after);

// One whole line of a text as the editor's own copy carries it: its text and, as its owner
// describes them, the fields the line stands for (empty: none).
struct CarriedLine {
    QString text;
    QJsonObject fields;

    bool operator==(const CarriedLine&) const = default;
};

// What the owner of a value keeps beside it (which field each line stands for), handed back with
// the value when an undo or redo of its control returns to it.
struct KeptState {
    virtual ~KeptState() = default;
};
using KeptStatePtr = std::shared_ptr<const KeptState>;

class TextVar : public QObject {
    Q_OBJECT

  public:
    explicit TextVar(QString value = {}, QObject* parent = nullptr);

    const QString& get() const { return value_; }
    // Notifies on every write, also when the value does not change.
    void set(const QString& value);
    // The same for a control's own edit, which says where in the old value it changed it and, for
    // a paste of the editor's own copy, which whole lines it brought.
    void set_edited(const QString& value, const TextEdit& edit, const QList<CarriedLine>& carried = {});
    // A value the control shows again as it stood before (an undo or redo), with what the owner
    // kept beside it then.
    void restore(const QString& value, KeptStatePtr kept);
    // While `changed` is emitted: the edit that made the value when its control told it, else nothing.
    const std::optional<TextEdit>& last_edit() const { return last_edit_; }
    // While `changed` is emitted: the whole lines a paste or drop of the editor's own copy brought.
    const QList<CarriedLine>& carried() const { return carried_; }
    // While `changed` is emitted: whether the value is one given back by restore().
    bool restoring() const { return restoring_; }

    // What the owner keeps beside the current value; a write of the value leaves it to the owner.
    const KeptStatePtr& kept() const { return kept_; }
    void set_kept(KeptStatePtr kept) { kept_ = std::move(kept); }

    // The owner's account of the value's whole lines between two places, for a copy to carry.
    using LineFields = std::function<QList<CarriedLine>(qsizetype from, qsizetype to)>;
    void set_line_fields(LineFields fields) { line_fields_ = std::move(fields); }
    QList<CarriedLine> line_fields(qsizetype from, qsizetype to) const {
        return line_fields_ ? line_fields_(from, to) : QList<CarriedLine>();
    }

  Q_SIGNALS:
    void changed(const QString& value);

  private:
    void write(const QString& value, const std::optional<TextEdit>& edit, const QList<CarriedLine>& carried,
               bool restoring);

    QString value_;
    std::optional<TextEdit> last_edit_;
    QList<CarriedLine> carried_;
    bool restoring_ = false;
    KeptStatePtr kept_;
    LineFields line_fields_;
};

// Text the user types or pastes into the editor's entries and boxes, without what no record
// should get from a keyboard or a clipboard: the C0 and C1 control characters but the tab and the
// line breaks (line feed, carriage return), the object replacement character U+FFFC, the
// Unicode noncharacters (U+FDD0 to U+FDEF and the last two code points of every plane) and a
// half of a surrogate pair that stands alone. It reads whole code points.
QString typed_text(const QString& text);
bool is_untypable(char32_t c);

// The editor's own copy beside the plain text other programs read: the text exactly as it was
// copied and the whole lines it took, with their fields.
inline constexpr const char* EDITOR_COPY_MIME = "application/x-orbisca-fostra-lines";
struct EditorCopy {
    QString text;
    QList<CarriedLine> lines;
};
void put_editor_copy(QMimeData& data, const EditorCopy& copy);
// The editor's own copy the data hold, when they hold one that agrees with their plain text.
std::optional<EditorCopy> editor_copy_of(const QMimeData* data);

// The editor's multi-line box: what is typed into it, and pasted or dropped from other programs,
// passes typed_text first. The box itself would turn U+FDD0 and U+FDD1 into paragraph breaks
// before anything could see them. What it copies, cuts or drags out is its text as it stands,
// no-break spaces included, and beside it the editor's own copy with the fields of the whole
// lines it takes; a paste or drop of that copy puts the text back exactly as it was.
class EditorTextBox : public QPlainTextEdit {
  public:
    using QPlainTextEdit::QPlainTextEdit;

    // The fields of the box's whole lines between two places of its text, for a copy to carry.
    void set_line_fields(std::function<QList<CarriedLine>(qsizetype from, qsizetype to)> fields) {
        line_fields_ = std::move(fields);
    }
    // The whole lines the last paste or drop of the editor's own copy brought; taken once.
    QList<CarriedLine> take_pasted_lines() { return std::exchange(pasted_lines_, {}); }

  protected:
    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

  private:
    std::function<QList<CarriedLine>(qsizetype, qsizetype)> line_fields_;
    QList<CarriedLine> pasted_lines_;
};

// A text box's text as typed or loaded. toPlainText() would also turn every no-break space into a
// blank, and a value loaded from a record must come back as it was; paragraph and line separators
// are line breaks.
QString plain_text_of(const QPlainTextEdit* text_box);

// The control shows the variable from now on and writes its edits into it. Each binding lives as
// long as both ends do. What the user types, pastes, drops or commits from an input method into an
// entry passes typed_text before the entry takes it, so the entry keeps its undo history; what
// the variable brings is shown as it is.
void bind(TextVar& var, QLineEdit* entry);
// An editable combo box takes any typed text; a read-only one sets the variable to the chosen
// value, and a value it does not offer shows as no choice.
void bind(TextVar& var, QComboBox* combo);
// A text box holds lines of paragraphs, so a value whose line breaks are not line feeds (CR LF,
// CR, U+2028, U+2029, U+FDD0) shows with line feeds; whenever the box shows such a value as it
// was set, also after an edit the user took back (Ctrl+Z, Backspace), the variable holds it as it
// was set. Any other edit of the user's reaches the variable as the box's text, with the place of
// the edit (TextVar::last_edit) and the lines a paste of the editor's own copy brought. Every state
// the box's undo history can return to is remembered with the variable's value and what its owner
// kept beside it then; an undo or redo gives both back as they were (TextVar::restore).
void bind(TextVar& var, QPlainTextEdit* text_box);
// Radio buttons that share one variable, each with the value it stands for.
void bind(TextVar& var, const std::vector<std::pair<QRadioButton*, QString>>& buttons);

}  // namespace orb::editor
