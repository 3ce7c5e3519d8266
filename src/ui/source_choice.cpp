/*
 * Builds the modal candidate table: one row per CandidateMeta in the given order, its six cells
 * read by key from each meta, with the failed sources' lines under it and a detail line for the
 * selected row. A change of selection refreshes the detail line. OK, Return, Enter and a double
 * click all go through _on_ok, which stores the lowest selected row index in result_ and accepts,
 * while Cancel and Escape clear result_ and reject. When there is a first row it is preselected
 * and the table takes the focus, so Return works at once.
 */
#include "ui/source_choice.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <iterator>

#include "ui/window_utils.h"

namespace orb {

namespace {

// One table column: its header text, its starting width in pixels, and the meta key its cells are
// read from.
struct ChoiceColumn {
    const char* title;
    int width;
    const char* key;  // the CandidateMeta value shown
};
const ChoiceColumn CHOICE_COLUMNS[] = {
    {"Źródło", 90, "source"}, {"Status", 130, "status"}, {"ISBN", 140, "isbn"},
    {"Tytuł", 300, "title"},  {"Autor", 180, "author"},  {"Wydawca", 180, "publisher"},
};
// How many rows the table shows without scrolling; the table's minimum height is computed from it.
constexpr int CHOICE_ROWS = 8;
constexpr int MIN_WIDTH = 900;
constexpr int MIN_HEIGHT = 360;

QString meta_value(const CandidateMeta& meta, const char* key) {
    return meta.value(QString::fromLatin1(key));
}

}  // namespace

SourceChoiceDialog::SourceChoiceDialog(QWidget* parent, const QList<CandidateMeta>& candidates,
                                       const QStringList& failures)
    : QDialog(parent), candidates_(candidates) {
    setObjectName(QStringLiteral("source_choice_dialog"));
    setWindowTitle(QStringLiteral("Wybór rekordu"));
    setMinimumSize(MIN_WIDTH, MIN_HEIGHT);
    setWindowModality(Qt::ApplicationModal);

    auto* root = new QVBoxLayout(this);
    auto* prompt = new QLabel(QStringLiteral("Wybierz rekord, którego opisu chcesz użyć:"));
    prompt->setTextFormat(Qt::PlainText);
    root->addWidget(prompt);

    table_ = new QTreeWidget;
    table_->setObjectName(QStringLiteral("candidate_table"));
    table_->setRootIsDecorated(false);
    table_->setUniformRowHeights(true);
    // Several rows may be selected, but every reader of the selection takes only the lowest
    // selected index.
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QStringList headers;
    for (const ChoiceColumn& column : CHOICE_COLUMNS) headers.append(QString::fromUtf8(column.title));
    table_->setColumnCount(static_cast<int>(std::size(CHOICE_COLUMNS)));
    table_->setHeaderLabels(headers);
    for (int i = 0; i < static_cast<int>(std::size(CHOICE_COLUMNS)); ++i) {
        table_->setColumnWidth(i, CHOICE_COLUMNS[i].width);
    }
    // Estimated row height: font height plus 6 pixels. With a font height of 16 a row is 22, so
    // eight rows need 176 pixels, plus the header and two frame widths.
    const int row_height = table_->fontMetrics().height() + 6;
    table_->setMinimumHeight(table_->header()->sizeHint().height() + CHOICE_ROWS * row_height +
                             2 * table_->frameWidth());
    QList<QTreeWidgetItem*> rows;
    // Rows are added in candidates_ order, so a row's top-level index is the candidate's position;
    // _first_selected and result() depend on this.
    for (const CandidateMeta& meta : candidates_) {
        QStringList cells;
        for (const ChoiceColumn& column : CHOICE_COLUMNS) cells.append(meta_value(meta, column.key));
        rows.append(new QTreeWidgetItem(cells));
    }
    table_->addTopLevelItems(rows);
    connect(table_, &QTreeWidget::itemSelectionChanged, this, &SourceChoiceDialog::_show_detail);
    // A double click takes the same path as OK, so the result comes from the selection, not from
    // the clicked item itself.
    connect(table_, &QTreeWidget::itemDoubleClicked, this, [this] { _on_ok(); });
    root->addWidget(table_, 1);

    // The label stays hidden when `failures` is empty.
    QLabel* failed = source_failures_label(QStringLiteral("source_failures"));
    show_source_failures(failed, failures);
    root->addWidget(failed);

    detail_ = new QLabel;
    detail_->setObjectName(QStringLiteral("candidate_detail"));
    detail_->setTextFormat(Qt::PlainText);
    detail_->setStyleSheet(QStringLiteral("color: #444444;"));
    root->addWidget(detail_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("ok_button"));
    auto* cancel = new QPushButton(QStringLiteral("Anuluj"));
    cancel->setObjectName(QStringLiteral("cancel_button"));
    // Return belongs to the dialog, whichever button has the focus: it always means "OK".
    for (QPushButton* b : {ok, cancel}) b->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &SourceChoiceDialog::_on_ok);
    connect(cancel, &QPushButton::clicked, this, &SourceChoiceDialog::_on_cancel);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    root->addLayout(buttons);

    // The width starts at MIN_WIDTH and the height follows the layout's hint.
    resize(MIN_WIDTH, sizeHint().height());
    // With no candidates there is no first item: nothing is selected, the detail line stays empty,
    // and OK rejects with no result.
    if (QTreeWidgetItem* first = table_->topLevelItem(0)) {
        table_->setCurrentItem(first);
        first->setSelected(true);
    }
    table_->setFocus();
    // Fills the detail line for the preselected row; calling it again is harmless, as it only sets
    // the text.
    _show_detail();
    center_window(this);
}

// The selected items come in no guaranteed order, so the lowest top-level index is kept; an index
// below 0 is skipped. With rows 3 and 1 selected the answer is 1.
std::optional<int> SourceChoiceDialog::_first_selected() const {
    std::optional<int> first;
    for (QTreeWidgetItem* item : table_->selectedItems()) {
        const int row = table_->indexOfTopLevelItem(item);
        if (row >= 0 && (!first || row < *first)) first = row;
    }
    return first;
}

void SourceChoiceDialog::_show_detail() {
    const std::optional<int> row = _first_selected();
    // With no selection, or an index past the list, the previous detail text stays as it was.
    if (!row || *row >= candidates_.size()) return;
    const CandidateMeta& meta = candidates_.at(*row);
    detail_->setText(QStringLiteral("Źródło: %1 | Status: %2 | ISBN: %3 | ID: %4")
                         .arg(meta_value(meta, "source"), meta_value(meta, "status"),
                              meta_value(meta, "isbn"), meta_value(meta, "bn_id")));
}

// An index past candidates_ is dropped; having no result means reject, so whenever the dialog is
// accepted result() holds a position.
void SourceChoiceDialog::_on_ok() {
    result_ = _first_selected();
    if (result_ && *result_ >= candidates_.size()) result_.reset();
    if (result_) {
        accept();
    } else {
        reject();
    }
}

void SourceChoiceDialog::_on_cancel() {
    result_.reset();
    reject();
}

// Return and Enter go to _on_ok and Escape to _on_cancel, so result_ is set just as the buttons
// set it; every other key keeps QDialog's handling.
void SourceChoiceDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            _on_ok();
            return;
        case Qt::Key_Escape:
            _on_cancel();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

}  // namespace orb
