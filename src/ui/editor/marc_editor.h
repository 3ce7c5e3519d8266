#pragma once
// "Edytuj MARC21": the modal form editor over one MARC 21 record. It never touches the caller's
// record: it works on a copy (or a new book record) and hands back the result of a save.
#include <QDialog>
#include <QString>

#include <memory>
#include <optional>

#include "marc/marc_record.h"
#include "marc/marc_thinker.h"
#include "ui/editor/editor_context.h"

namespace orb::editor {

inline constexpr int EDITOR_WIDTH = 1160;
inline constexpr int EDITOR_HEIGHT = 820;
inline constexpr int EDITOR_MIN_WIDTH = 980;
inline constexpr int EDITOR_MIN_HEIGHT = 680;

struct MarcEditorArgs {
    std::optional<MarcRecord> record;  // nothing: a new book record
    QString mode = QStringLiteral("edit");
    QString isbn_prefill;
    std::optional<NewRecordPolicy> policy;
    QString title = QStringLiteral("Edytuj MARC21");
    EditorServices services;
};

class MarcEditorDialog : public QDialog {
    Q_OBJECT

  public:
    MarcEditorDialog(QWidget* parent, MarcEditorArgs args = {});
    ~MarcEditorDialog() override;

    // Nothing until a successful save.
    const std::optional<EditorResult>& result() const { return ctx_->result; }
    const QString& mode() const { return mode_; }

    EditorContext& context() { return *ctx_; }
    const MarcRecord& rec() const { return ctx_->rec; }
    EditorForm& form() { return ctx_->form; }

    // "Anuluj" and the close box: no result, the window goes.
    void _on_cancel();

  protected:
    void closeEvent(QCloseEvent* event) override;
    // The window binds no keys of its own: Escape does not close it.
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

  private:
    std::unique_ptr<EditorContext> ctx_;
    QString mode_;
};

// Opens the editor modally over parent and waits; the result of a save, or nothing.
std::optional<EditorResult> run_marc_editor(QWidget* parent, MarcEditorArgs args);

}  // namespace orb::editor
