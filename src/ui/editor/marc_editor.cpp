#include "ui/editor/marc_editor.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QKeyEvent>

#include "ui/editor/editor_parts.h"
#include "ui/window_utils.h"

namespace orb::editor {

namespace {

// A record edited without a 001 (or with an empty one) gets a new one, appended until the rebuild
// sorts the record.
void ensure_001(MarcRecord& record, const NewRecordPolicy& policy) {
    const MarcField* first = record.first_field(QStringLiteral("001"));
    if (first && !first->data().isEmpty()) return;
    record.remove_fields(QStringLiteral("001"));
    record.append_field(
        MarcField::control(QStringLiteral("001"),
                           policy.control_001_prefix + QString::number(QDateTime::currentSecsSinceEpoch())));
}

}  // namespace

MarcEditorDialog::MarcEditorDialog(QWidget* parent, MarcEditorArgs args) : QDialog(parent), mode_(args.mode) {
    setWindowTitle(args.title);
    // Modal over the main window, which takes no input while the editor is open. Not modal over the
    // whole application: the heading verification windows are top-level windows of their own that
    // must stay usable beside the editor.
    setWindowModality(Qt::WindowModal);
    resize(EDITOR_WIDTH, EDITOR_HEIGHT);
    setMinimumSize(EDITOR_MIN_WIDTH, EDITOR_MIN_HEIGHT);
    setAttribute(Qt::WA_DeleteOnClose, false);

    const NewRecordPolicy policy = args.policy.value_or(NewRecordPolicy{});
    ctx_ = std::make_unique<EditorContext>(policy, std::move(args.services));
    ctx_->window = this;
    const QString prefill = args.isbn_prefill.trimmed();
    if (args.record) {
        ctx_->rec = ctx_->thinker.clone_record(*args.record);
        ensure_001(ctx_->rec, policy);
    } else {
        ctx_->rec = ctx_->thinker.create_new_book_record(prefill);
    }
    ctx_->result.reset();
    ctx_->close = [this] { done(ctx_->result ? QDialog::Accepted : QDialog::Rejected); };

    init_form(*ctx_, prefill);
    build_ui(*ctx_);
    _load_from_record(*ctx_);
    register_load_handlers(*ctx_);
    register_apply_handlers(*ctx_);
    register_list_handlers(*ctx_);
    ctx_->handlers.set(QStringLiteral("_on_cancel"), [this] { _on_cancel(); });
    connect_handlers(*ctx_);
    redraw_all_lists(*ctx_);
    _refresh_preview(*ctx_);
    center_window(this);
}

MarcEditorDialog::~MarcEditorDialog() = default;

void MarcEditorDialog::_on_cancel() {
    ctx_->result.reset();
    done(QDialog::Rejected);
}

void MarcEditorDialog::closeEvent(QCloseEvent* event) {
    event->ignore();
    _on_cancel();
}

void MarcEditorDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void MarcEditorDialog::reject() { _on_cancel(); }

std::optional<EditorResult> run_marc_editor(QWidget* parent, MarcEditorArgs args) {
    MarcEditorDialog dialog(parent, std::move(args));
    dialog.exec();
    return dialog.result();
}

}  // namespace orb::editor
