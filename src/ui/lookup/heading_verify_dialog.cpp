/*
 * Opens a window that checks a copy of one tag's headings against the DBN BN authority service,
 * one heading at a time on a background pool, and lets the user act on the outcome. The
 * constructor builds the table, ties the window to the editor, shows it and starts the check. Each
 * result reaches `results_` by row index through a `QFutureWatcher`, which refills and recolours
 * that row; the end signal enables the buttons. Corrections (mismatch or missing ID) and moves
 * (wrong type with another target tag) are built from `results_` plus the snapshot and passed to
 * the apply or move callback, after which the window closes. The `closed_` flag is set once, by
 * close or destruction; it cancels the check, emits `closed()` and makes later watcher signals and
 * clicks do nothing.
 */
#include "ui/lookup/heading_verify_dialog.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

#include "platform/errors.h"
#include "services/verify/dbn_600_verify.h"
#include "services/verify/dbn_650_verify.h"
#include "services/verify/dbn_651_verify.h"
#include "services/verify/dbn_655_verify.h"
#include "ui/background.h"
#include "ui/message_boxes.h"
#include "ui/window_utils.h"

namespace orb {

namespace hv = heading_verify;

namespace {
// The topical, geographic and genre windows share their columns and note.
constexpr const char* SUBJECT_A_HEADING = "$a (w rekordzie)";
constexpr const char* SUBJECT_BN_A_HEADING = "Forma w BN";
constexpr const char* SUBJECT_NOTE = "(koryguje $a i uzupełnia $1 dla niezgodności i brakujących ID)";
}  // namespace

// clang-format off
const HeadingVerifyDef VERIFY_600_DEF{"600", 980, 460, "W rekordzie ($a $b $c $d)", 220,
                                        "Pełna forma w BN ($a $b $c $d)", 380,
                                        "(koryguje $a/$b/$c/$d i uzupełnia $1)", &hv::ST_MISMATCH_NAME,
                                        &dbn_600_verify::_heading_a, &dbn_600_verify::_verify_one};
// The subject tags share one layout (960×460, 300 px per text column) and the single-$a mismatch
// status. Only the function giving a waiting row's text and the per-heading check differ, and the
// latter runs on the worker thread.
const HeadingVerifyDef VERIFY_650_DEF{"650", 960, 460, SUBJECT_A_HEADING, 300, SUBJECT_BN_A_HEADING, 300,
                                        SUBJECT_NOTE, &hv::ST_MISMATCH_A,
                                        &dbn_650_verify::_heading_a, &dbn_650_verify::_verify_one};
const HeadingVerifyDef VERIFY_651_DEF{"651", 960, 460, SUBJECT_A_HEADING, 300, SUBJECT_BN_A_HEADING, 300,
                                        SUBJECT_NOTE, &hv::ST_MISMATCH_A,
                                        &dbn_651_verify::_heading_a, &dbn_651_verify::_verify_one};
const HeadingVerifyDef VERIFY_655_DEF{"655", 960, 460, SUBJECT_A_HEADING, 300, SUBJECT_BN_A_HEADING, 300,
                                        SUBJECT_NOTE, &hv::ST_MISMATCH_A,
                                        &dbn_655_verify::_heading_a, &dbn_655_verify::_verify_one};
// clang-format on

namespace {

// The definitions hold UTF-8 literals, some with Polish letters, so every conversion to QString
// goes through here rather than a Latin-1 conversion that would garble them.
QString text(const char* utf8) { return QString::fromUtf8(utf8); }

// Marks an ID proposed by the check, as opposed to one already in the record's $1.
const QString ARROW = QStringLiteral("→ ");
const QString CHECKING = QStringLiteral("Weryfikuję hasła…");
const QString MOVE_LABEL = QStringLiteral("Przenieś błędne pola");

// Columns whose width follows the window, and the widths they start from.
struct ColumnDef {
    // Whether the column takes a share of the surplus width in `_fit_columns`.
    bool grows;
};
// Indexed like `base` in `_fit_columns`, so the order must match COL_A, COL_KHW_ID, COL_BN_A,
// COL_STATUS; only the two text columns grow.
constexpr ColumnDef COLUMNS[COLUMN_COUNT] = {{true}, {false}, {true}, {false}};
// Starting widths of the number and status columns, used both when building the table and when
// refitting it.
constexpr int KHW_ID_WIDTH = 130;
constexpr int STATUS_WIDTH = 140;

// Both a tag-specific mismatch and a missing ID are fixed in place by Apply; every other status is
// left out of the corrections.
bool is_correction(const HeadingVerifyDef& def, const VerificationResult& r) {
    return r.status == *def.mismatch_status || r.status == hv::ST_NO_ID;
}

// A move needs a tag to move to, and moving a heading onto its own tag would move nothing.
bool is_move(const HeadingVerifyDef& def, const VerificationResult& r) {
    return r.status == hv::ST_WRONG_TYPE && r.correct_field && !r.correct_field->isEmpty() &&
           *r.correct_field != text(def.tag);
}

// Paints every cell of the row. A style with no background gets an empty brush, i.e. the table's
// own fill. The style name is stored under `Qt::UserRole` on the first column.
void apply_style(QTreeWidgetItem* item, const RowStyle& style) {
    for (int c = 0; c < COLUMN_COUNT; ++c) {
        item->setForeground(c, QBrush(QColor(text(style.foreground))));
        item->setBackground(c, style.background ? QBrush(QColor(text(style.background))) : QBrush());
    }
    item->setData(COL_A, Qt::UserRole, text(style.name));
}

void set_cells(QTreeWidgetItem* item, const QString& a, const QString& khw_id, const QString& bn_a,
               const QString& status) {
    item->setText(COL_A, a);
    item->setText(COL_KHW_ID, khw_id);
    item->setText(COL_BN_A, bn_a);
    item->setText(COL_STATUS, status);
}

}  // namespace

// Returns one of the shared style objects, and callers compare the result by address. The mismatch
// case uses the definition's own status, so 600 and the subject tags each map theirs. Any status
// not listed here, including an empty one, falls through to STYLE_ERROR.
const RowStyle& row_style(const HeadingVerifyDef& def, const std::optional<VerificationResult>& result) {
    if (!result) return STYLE_PENDING;
    const QString& s = result->status;
    if (s == hv::ST_OK) return STYLE_OK;
    if (s == *def.mismatch_status) return STYLE_MISMATCH;
    if (s == hv::ST_NO_ID) return STYLE_NO_ID;
    if (s == hv::ST_WRONG_TYPE) return STYLE_WRONG_TYPE;
    if (s == hv::ST_NOT_FOUND) return STYLE_NOT_FOUND;
    return STYLE_ERROR;
}

HeadingVerifyDialog::HeadingVerifyDialog(const HeadingVerifyDef& def, QWidget* master, QList<MarcField> items,
                                         VerifyServices services, ApplyCallback on_apply,
                                         MoveCallback on_move)
    // No parent: a window with one is transient for it (on Windows an owned window, always above
    // the editor), and the editor must stay usable beside it. It still goes with the editor.
    : QWidget(nullptr, Qt::Window),
      def_(def),
      snapshot_(std::move(items)),
      services_(std::move(services)),
      on_apply_(std::move(on_apply)),
      on_move_(std::move(on_move)),
      open_url_([](const QUrl& url) { QDesktopServices::openUrl(url); }) {
    // The object is deleted after closing. Because `closed_` is already set by then, the
    // destructor's call to `_on_closing` does nothing more.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Weryfikacja haseł %1 – DBN BN").arg(text(def_.tag)));
    // Sized before `center_window`, so centring uses the final size.
    resize(def_.width, def_.height);
    _build();
    if (master) {
        setScreen(master->screen());
        // If the editor widget itself is destroyed, the window closes with it.
        connect(master, &QObject::destroyed, this, [this] { close(); });
        // The filter watches the editor's top-level window, because that is what gets hidden when
        // the editor closes.
        master_window_ = master->window();
        master_window_->installEventFilter(this);
    }
    center_window(this);
    show();
    // Runs last: it fills the table that `_build` created and needs the window already set up.
    _start_verification();
}

// When `close()` has already run, `_on_closing` returns at once, so `closed()` is emitted only
// once.
HeadingVerifyDialog::~HeadingVerifyDialog() {
    // Gone with the editor, without a close: whoever waits for the window still hears of it. The
    // check is not waited for; it stops before its next heading.
    _on_closing();
}

// Lays out the status line on top, the table taking all spare height, and a button row. Apply and
// Move stay disabled until the check ends, and Open until a row with a number is selected.
void HeadingVerifyDialog::_build() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    status_label_ = new QLabel(CHECKING, this);
    status_label_->setObjectName(QStringLiteral("status_label"));
    status_label_->setTextFormat(Qt::PlainText);
    status_label_->setContentsMargins(8, 6, 8, 6);
    root->addWidget(status_label_);

    table_ = new QTreeWidget(this);
    table_->setObjectName(QStringLiteral("table"));
    table_->setColumnCount(COLUMN_COUNT);
    table_->setHeaderLabels({text(def_.a_heading), QStringLiteral("$1 (KHW)"), text(def_.bn_a_heading),
                             QStringLiteral("Status")});
    table_->setRootIsDecorated(false);
    table_->setItemsExpandable(false);
    table_->setUniformRowHeights(true);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // With the vertical bar always shown, rows arriving never change the viewport width, so
    // filling the table never triggers a refit.
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table_->header()->setStretchLastSection(false);
    table_->header()->setSectionsMovable(false);
    table_->setColumnWidth(COL_A, def_.a_width);
    table_->setColumnWidth(COL_KHW_ID, KHW_ID_WIDTH);
    table_->setColumnWidth(COL_BN_A, def_.bn_a_width);
    table_->setColumnWidth(COL_STATUS, STATUS_WIDTH);
    // Viewport resizes reach `eventFilter`, which refits the columns.
    table_->viewport()->installEventFilter(this);
    auto* table_box = new QHBoxLayout;
    table_box->setContentsMargins(8, 0, 8, 4);
    table_box->addWidget(table_);
    root->addLayout(table_box, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 4, 8, 4);
    buttons->setSpacing(0);
    apply_button_ = new QPushButton(QStringLiteral("Zastosuj poprawki"), this);
    apply_button_->setObjectName(QStringLiteral("apply_button"));
    apply_button_->setEnabled(false);
    auto* note = new QLabel(text(def_.note), this);
    note->setObjectName(QStringLiteral("note_label"));
    note->setTextFormat(Qt::PlainText);
    note->setContentsMargins(8, 0, 8, 0);
    move_button_ = new QPushButton(MOVE_LABEL, this);
    move_button_->setObjectName(QStringLiteral("move_button"));
    move_button_->setEnabled(false);
    close_button_ = new QPushButton(QStringLiteral("Zamknij"), this);
    close_button_->setObjectName(QStringLiteral("close_button"));
    open_button_ = new QPushButton(QStringLiteral("Otwórz w BN"), this);
    open_button_->setObjectName(QStringLiteral("open_button"));
    open_button_->setEnabled(false);
    // No button is auto-default, so Enter presses none of them implicitly.
    for (QPushButton* b : {apply_button_, move_button_, close_button_, open_button_})
        b->setAutoDefault(false);

    buttons->addWidget(apply_button_);
    buttons->addWidget(note);
    buttons->addSpacing(12);
    buttons->addWidget(move_button_);
    buttons->addStretch(1);
    buttons->addWidget(close_button_);
    buttons->addWidget(open_button_);
    buttons->addSpacing(8);
    root->addLayout(buttons);

    connect(apply_button_, &QPushButton::clicked, this, [this] { _apply(); });
    connect(move_button_, &QPushButton::clicked, this, [this] { _move_wrong_types(); });
    connect(open_button_, &QPushButton::clicked, this, [this] { _open_in_browser(); });
    connect(close_button_, &QPushButton::clicked, this, [this] { close(); });
    connect(table_, &QTreeWidget::itemSelectionChanged, this, [this] { _on_select(); });
}

// Watches two objects: the table viewport for resizes and the editor window for hides.
bool HeadingVerifyDialog::eventFilter(QObject* watched, QEvent* event) {
    if (table_ && watched == table_->viewport() && event->type() == QEvent::Resize) _fit_columns();
    // The editor closing (hidden by the program, not minimised by the user) takes the window along.
    if (master_window_ && watched == master_window_ && event->type() == QEvent::Hide && !event->spontaneous())
        close();
    // Events are only observed here, never consumed.
    return QWidget::eventFilter(watched, event);
}

// The two text columns share whatever the window gives beyond their starting widths; the number
// and status columns keep theirs.
void HeadingVerifyDialog::_fit_columns() {
    // Worked example for a subject tag: base 300+130+300+140 = 870. A viewport of 950 gives extra
    // 80 and a share of 40, so the widths become 340, 130, 340, 140. An odd surplus of 81 also
    // gives 40 each, dropping the remainder. A narrower viewport keeps the base widths, and the
    // horizontal bar appears.
    const int base[COLUMN_COUNT] = {def_.a_width, KHW_ID_WIDTH, def_.bn_a_width, STATUS_WIDTH};
    int total = 0;
    int growing = 0;
    for (int c = 0; c < COLUMN_COUNT; ++c) {
        total += base[c];
        if (COLUMNS[c].grows) ++growing;
    }
    const int extra = table_->viewport()->width() - total;
    const int share = extra > 0 ? extra / growing : 0;
    for (int c = 0; c < COLUMN_COUNT; ++c)
        table_->setColumnWidth(c, base[c] + (COLUMNS[c].grows ? share : 0));
}

// Adds one pending row per heading, showing the record's text and existing $1. It sizes `results_`
// with empty slots so that slot i always matches row i, then starts the check.
void HeadingVerifyDialog::_start_verification() {
    for (const MarcField& heading : snapshot_) {
        auto* item = new QTreeWidgetItem(table_);
        set_cells(item, def_.waiting_a(heading), heading.first_value(QLatin1Char('1')), hv::ST_PENDING,
                  hv::ST_PENDING);
        apply_style(item, STYLE_PENDING);
    }
    results_.assign(static_cast<std::size_t>(snapshot_.size()), std::nullopt);

    // The watcher is a child of the window: once the window is gone, nothing the check posts
    // reaches anybody. Results arrive in the order they were posted, the end after the last one.
    auto* watcher = new QFutureWatcher<VerificationResult>(this);
    connect(watcher, &QFutureWatcherBase::resultReadyAt, this, [this, watcher](int index) {
        // After close, the window lives until its deferred deletion, so signals still queued must
        // be ignored.
        if (closed_) return;
        _update_row(index, watcher->resultAt(index));
    });
    connect(watcher, &QFutureWatcherBase::finished, this, [this] {
        if (closed_) return;
        _on_check_end();
    });

    // The thread gets its own values: the snapshot, the addresses and the check.
    check_ = QtConcurrent::run(
        background_pool(), [snapshot = snapshot_, services = services_,
                            verify = def_.verify_one](QPromise<VerificationResult>& promise) {
            for (int i = 0; i < snapshot.size(); ++i) {
                // Cancellation is checked only between headings; a check already in progress runs
                // to its end.
                if (promise.isCanceled()) return;
                VerificationResult result;
                // A failing heading becomes an error row, and the remaining headings are still
                // checked.
                try {
                    result = verify(snapshot.at(i), services);
                } catch (...) {
                    result = VerificationResult::error(background_failure_message(std::current_exception()));
                }
                // Posted with its index, so `resultReadyAt` reports the row number directly.
                promise.addResult(std::move(result), i);
            }
        });
    watcher->setFuture(check_);
}

// Out-of-range indices are ignored. When the updated row is selected, the Open button is
// re-evaluated, because the row may just have gained a number.
void HeadingVerifyDialog::_update_row(int index, const VerificationResult& result) {
    if (index < 0 || static_cast<std::size_t>(index) >= results_.size()) return;
    results_[static_cast<std::size_t>(index)] = result;
    _show_row(index);
    if (QTreeWidgetItem* item = table_->topLevelItem(index); item && item->isSelected()) _on_select();
}

// Pending rows are left untouched. Missing-ID and wrong-type rows show the proposed ID behind the
// arrow. A wrong type also names its target; for example, a correct_field of "651" yields the
// wrong-type status followed by " → 651". Error rows blank the record and ID columns.
void HeadingVerifyDialog::_show_row(int index) {
    QTreeWidgetItem* item = table_->topLevelItem(index);
    const std::optional<VerificationResult>& result = results_[static_cast<std::size_t>(index)];
    if (!item || !result) return;
    const VerificationResult& r = *result;
    const RowStyle& style = row_style(def_, result);
    if (&style == &STYLE_NO_ID) {
        set_cells(item, r.a, ARROW + r.new_khw_id, r.bn_a, hv::ST_NO_ID);
    } else if (&style == &STYLE_WRONG_TYPE) {
        set_cells(item, r.a, ARROW + r.new_khw_id, r.bn_a,
                  hv::ST_WRONG_TYPE + QStringLiteral(" → ") + r.correct_field.value_or(QString()));
    } else if (&style == &STYLE_ERROR) {
        set_cells(item, QString(), QString(), r.bn_a, hv::ST_ERROR);
    } else {
        set_cells(item, r.a, r.khw_id, r.bn_a, r.status);
    }
    apply_style(item, style);
}

// Apply is enabled even when nothing is correctable, and then reports that there is nothing to
// apply. Move is enabled only with at least one move, and shows the count, e.g. "Przenieś błędne
// pola (3)".
void HeadingVerifyDialog::_on_check_end() {
    ended_ = true;
    status_label_->setText(QStringLiteral("Zweryfikowano %1 haseł.").arg(snapshot_.size()));
    apply_button_->setEnabled(true);
    const std::size_t wrong = _moves().size();
    if (wrong > 0) {
        move_button_->setText(QStringLiteral("%1 (%2)").arg(MOVE_LABEL).arg(wrong));
        move_button_->setEnabled(true);
    }
}

// Pairs each correctable result with its row and the id of the heading at that row in the
// snapshot. Rows still pending are skipped.
std::vector<HeadingCorrection> HeadingVerifyDialog::_corrections() const {
    std::vector<HeadingCorrection> out;
    for (std::size_t i = 0; i < results_.size(); ++i) {
        const auto& r = results_[i];
        if (!r || !is_correction(def_, *r)) continue;
        const int row = static_cast<int>(i);
        out.push_back({row, snapshot_.at(row).id(), *r});
    }
    return out;
}

// Each move carries the target tag and a copy of the heading rekeyed to that tag by
// `_rekey_field`.
std::vector<HeadingMove> HeadingVerifyDialog::_moves() const {
    std::vector<HeadingMove> out;
    for (std::size_t i = 0; i < results_.size(); ++i) {
        const auto& r = results_[i];
        if (!r || !is_move(def_, *r)) continue;
        const int row = static_cast<int>(i);
        const MarcField& heading = snapshot_.at(row);
        out.push_back({row, heading.id(), *r->correct_field, hv::_rekey_field(heading, *r->correct_field)});
    }
    return out;
}

// Acts only after the check has ended and before close.
void HeadingVerifyDialog::_apply() {
    if (!ended_ || closed_) return;
    const std::vector<HeadingCorrection> corrections = _corrections();
    if (corrections.empty()) {
        show_info(this, QStringLiteral("Weryfikacja"), QStringLiteral("Brak poprawek do zastosowania."));
        return;
    }
    // The callback may close or destroy this window, so `this` is touched afterwards only while
    // the guard still holds it.
    QPointer<HeadingVerifyDialog> self(this);
    try {
        if (on_apply_) on_apply_(corrections);
    } catch (const UserError& e) {
        // A `UserError` is shown and the window stays open for another try; any other exception
        // propagates to the caller.
        if (self) show_error(this, QStringLiteral("Błąd"), e.message());
        return;
    }
    if (self) close();
}

void HeadingVerifyDialog::_move_wrong_types() {
    if (!ended_ || closed_) return;
    const std::vector<HeadingMove> moves = _moves();
    if (moves.empty()) return;
    QPointer<HeadingVerifyDialog> self(this);
    try {
        if (on_move_) on_move_(moves);
    } catch (const UserError& e) {
        if (self) show_error(this, QStringLiteral("Błąd"), e.message());
        return;
    }
    if (self) close();
}

// Returns the proposed ID when there is one, otherwise the record's own. It is empty for no
// selection, a pending row or an error row.
QString HeadingVerifyDialog::_selected_khw_id() const {
    const QList<QTreeWidgetItem*> selected = table_->selectedItems();
    if (selected.isEmpty()) return {};
    const int index = table_->indexOfTopLevelItem(selected.first());
    if (index < 0 || static_cast<std::size_t>(index) >= results_.size()) return {};
    const auto& r = results_[static_cast<std::size_t>(index)];
    // A waiting row has no number yet; an error row names nothing in the National Library.
    if (!r || &row_style(def_, r) == &STYLE_ERROR) return {};
    return !r->new_khw_id.isEmpty() ? r->new_khw_id : r->khw_id;
}

void HeadingVerifyDialog::_on_select() { open_button_->setEnabled(!_selected_khw_id().isEmpty()); }

void HeadingVerifyDialog::_open_in_browser() {
    const QString number = _selected_khw_id();
    if (number.isEmpty()) return;
    // Goes through `open_url_`, which the constructor sets to `QDesktopServices::openUrl`.
    if (open_url_) open_url_(QUrl(hv::descriptor_page_url(services_.suggest_base_url, number)));
}

void HeadingVerifyDialog::closeEvent(QCloseEvent* event) {
    _on_closing();
    QWidget::closeEvent(event);
}

// Idempotent. `cancel` only asks the worker to stop, and the window does not wait for it.
void HeadingVerifyDialog::_on_closing() {
    if (closed_) return;
    closed_ = true;
    check_.cancel();
    emit closed();
}

// Each tag's dialog differs only in the definition it passes to the shared base.
Dbn600VerifyDialog::Dbn600VerifyDialog(QWidget* master, QList<MarcField> items, VerifyServices services,
                                       ApplyCallback on_apply, MoveCallback on_move)
    : HeadingVerifyDialog(VERIFY_600_DEF, master, std::move(items), std::move(services), std::move(on_apply),
                          std::move(on_move)) {}

Dbn650VerifyDialog::Dbn650VerifyDialog(QWidget* master, QList<MarcField> items, VerifyServices services,
                                       ApplyCallback on_apply, MoveCallback on_move)
    : HeadingVerifyDialog(VERIFY_650_DEF, master, std::move(items), std::move(services), std::move(on_apply),
                          std::move(on_move)) {}

Dbn651VerifyDialog::Dbn651VerifyDialog(QWidget* master, QList<MarcField> items, VerifyServices services,
                                       ApplyCallback on_apply, MoveCallback on_move)
    : HeadingVerifyDialog(VERIFY_651_DEF, master, std::move(items), std::move(services), std::move(on_apply),
                          std::move(on_move)) {}

Dbn655VerifyDialog::Dbn655VerifyDialog(QWidget* master, QList<MarcField> items, VerifyServices services,
                                       ApplyCallback on_apply, MoveCallback on_move)
    : HeadingVerifyDialog(VERIFY_655_DEF, master, std::move(items), std::move(services), std::move(on_apply),
                          std::move(on_move)) {}

}  // namespace orb
