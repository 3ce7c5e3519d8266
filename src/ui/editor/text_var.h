#pragma once
// An observable string: the one value behind a form control. Every write notifies, and a control
// bound to the variable shows its value and writes the user's edits back into it. Binding compares
// before it writes, so a control and its variable never echo each other in a loop.
#include <QObject>
#include <QString>

#include <utility>
#include <vector>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

namespace orb::editor {

class TextVar : public QObject {
    Q_OBJECT

  public:
    explicit TextVar(QString value = {}, QObject* parent = nullptr);

    const QString& get() const { return value_; }
    // Notifies on every write, also when the value does not change.
    void set(const QString& value);

  Q_SIGNALS:
    void changed(const QString& value);

  private:
    QString value_;
};

// A text box's text as typed or loaded. toPlainText() would also turn every no-break space into a
// blank, and a value loaded from a record must come back as it was; paragraph and line separators
// are line breaks.
QString plain_text_of(const QPlainTextEdit* text_box);

// The control shows the variable from now on and writes its edits into it. Each binding lives as
// long as both ends do.
void bind(TextVar& var, QLineEdit* entry);
// An editable combo box takes any typed text; a read-only one sets the variable to the chosen
// value, and a value it does not offer shows as no choice.
void bind(TextVar& var, QComboBox* combo);
void bind(TextVar& var, QPlainTextEdit* text_box);
// Radio buttons that share one variable, each with the value it stands for.
void bind(TextVar& var, const std::vector<std::pair<QRadioButton*, QString>>& buttons);

}  // namespace orb::editor
