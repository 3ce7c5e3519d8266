/*
 * Shows the catalogue's review list and lets the user pick one record from it. The constructor
 * builds the filter entries and the table from two static tables that also drive filling the rows.
 * Once the dialog is first shown, a short timer starts the first search. _search reads the
 * filters, fetches in the background through run_in_background with the dialog's generation, and
 * fills the table through _on_list or _on_error. _load_selected decodes the topmost selected row's
 * MARC into result_ and accepts. done sets closed_, which every late callback checks before
 * touching the widgets.
 */
#include "ui/record_verification.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <iterator>
#include <utility>

#include "services/api/fostra_client.h"
#include "ui/message_boxes.h"
#include "ui/window_utils.h"

namespace orb {

namespace {

// A table column; `text` points at the item's member shown in it, and a null pointer means the
// numeric record id is shown instead.
struct ReviewColumn {
    const char* title;
    int width;
    QString FostraRawRecordItem::*text;  // nullptr: the record id
};
// The constructor's headers and widths and _on_list's cells both walk this one array, so adding a
// column here keeps headers and cells aligned.
const ReviewColumn REVIEW_COLUMNS[] = {
    {"ID", 60, nullptr},
    {"Dodano", 150, &FostraRawRecordItem::created_at},
    {"Status", 90, &FostraRawRecordItem::status},
    {"ID BN", 120, &FostraRawRecordItem::idek},
    {"ISBN", 130, &FostraRawRecordItem::isbn},
    {"Tytuł", 390, &FostraRawRecordItem::title},
    {"Autor", 220, &FostraRawRecordItem::author},
};

// One filter field; `entry` points at the dialog member that receives the created QLineEdit, so
// _search can read it later.
struct FilterDef {
    const char* label;
    const char* name;
    int width_chars;
    int stretch;  // share of the spare width
    QLineEdit* RecordVerificationDialog::*entry;
};

// The table's minimum height is sized to show this many rows.
constexpr int REVIEW_ROWS = 16;
constexpr int FIRST_SEARCH_DELAY_MS = 120;

// One box for the list's failures: both requests failing the same way (the catalogue unreachable)
// is said once.
QString _review_list_error(const QStringList& errors) {
    // removeDuplicates keeps the first occurrence of each line, so two identical "unreachable"
    // lines become one while different lines keep their order.
    QStringList lines = errors;
    lines.removeDuplicates();
    return lines.join(QLatin1Char('\n'));
}

// Plain text, so titles or messages containing markup are shown literally and not as rich text.
QLabel* plain_label(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

RecordVerificationDialog::RecordVerificationDialog(QWidget* master, FostraAuth auth, QString api_url)
    : QDialog(master), auth_(std::move(auth)), api_url_(std::move(api_url)) {
    setObjectName(QStringLiteral("record_verification_dialog"));
    setWindowTitle(QStringLiteral("Weryfikacja rekordów"));
    setWindowModality(Qt::ApplicationModal);
    resize(1180, 560);

    auto* root = new QVBoxLayout(this);

    static const FilterDef FILTERS[] = {
        {"Tytuł:", "title_filter", 34, 2, &RecordVerificationDialog::title_entry_},
        {"Autor:", "author_filter", 28, 1, &RecordVerificationDialog::author_entry_},
        {"ISBN:", "isbn_filter", 22, 1, &RecordVerificationDialog::isbn_entry_},
    };
    auto* filters = new QHBoxLayout;
    for (const FilterDef& f : FILTERS) {
        filters->addWidget(plain_label(QString::fromUtf8(f.label)));
        auto* entry = new QLineEdit;
        entry->setObjectName(QString::fromLatin1(f.name));
        // Width in widths of the digit '0'; the title field asks for 34 of them.
        entry->setMinimumWidth(f.width_chars * entry->fontMetrics().horizontalAdvance(QLatin1Char('0')));
        filters->addWidget(entry, f.stretch);
        // Writes the new entry into the member named by the table row, such as title_entry_.
        this->*f.entry = entry;
    }
    root->addLayout(filters);

    auto* buttons = new QHBoxLayout;
    refresh_button_ = new QPushButton(QStringLiteral("Odśwież listę RAW"));
    refresh_button_->setObjectName(QStringLiteral("refresh_button"));
    load_button_ = new QPushButton(QStringLiteral("Załaduj do Fostry"));
    load_button_->setObjectName(QStringLiteral("load_button"));
    // Stays disabled until a row is selected; _on_selection_changed keeps it in step.
    load_button_->setEnabled(false);
    auto* close = new QPushButton(QStringLiteral("Zamknij"));
    close->setObjectName(QStringLiteral("close_button"));
    // None of these buttons becomes the dialog's default button, so pressing Enter in a filter
    // field presses none of them.
    for (QPushButton* b : {refresh_button_, load_button_, close}) b->setAutoDefault(false);
    connect(refresh_button_, &QPushButton::clicked, this, &RecordVerificationDialog::_search);
    connect(load_button_, &QPushButton::clicked, this, &RecordVerificationDialog::_load_selected);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(refresh_button_);
    buttons->addWidget(load_button_);
    buttons->addStretch(1);
    buttons->addWidget(close);
    root->addLayout(buttons);

    table_ = new QTreeWidget;
    table_->setObjectName(QStringLiteral("review_table"));
    table_->setRootIsDecorated(false);
    table_->setUniformRowHeights(true);
    // Several rows may be selected, but loading takes only the topmost of them.
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QStringList headers;
    for (const ReviewColumn& c : REVIEW_COLUMNS) headers.append(QString::fromUtf8(c.title));
    table_->setColumnCount(static_cast<int>(std::size(REVIEW_COLUMNS)));
    table_->setHeaderLabels(headers);
    for (int i = 0; i < static_cast<int>(std::size(REVIEW_COLUMNS)); ++i) {
        table_->setColumnWidth(i, REVIEW_COLUMNS[i].width);
    }
    // Font height plus 6 pixels is taken as one row; the minimum height fits the header, 16 such
    // rows and the frame on both sides.
    const int row_height = table_->fontMetrics().height() + 6;
    table_->setMinimumHeight(table_->header()->sizeHint().height() + REVIEW_ROWS * row_height +
                             2 * table_->frameWidth());
    connect(table_, &QTreeWidget::itemSelectionChanged, this,
            &RecordVerificationDialog::_on_selection_changed);
    // The double-clicked item itself is ignored; loading goes by the current selection.
    connect(table_, &QTreeWidget::itemDoubleClicked, this, [this] { _load_selected(); });
    root->addWidget(table_, 1);

    status_ = plain_label(QStringLiteral("Ładowanie rekordów RAW..."));
    status_->setObjectName(QStringLiteral("review_status"));
    root->addWidget(status_);

    center_window(this);
}

void RecordVerificationDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first show plans a search, so hiding and showing the dialog again starts none.
    if (first_search_planned_) return;
    first_search_planned_ = true;
    // The timer is tied to the dialog, and closed_ covers a dialog closed during the 120 ms delay.
    QTimer::singleShot(FIRST_SEARCH_DELAY_MS, this, [this] {
        if (!closed_) _search();
    });
}

void RecordVerificationDialog::done(int code) {
    // Whatever a search posts from now on is not shown anywhere.
    closed_ = true;
    generation_.advance();
    QDialog::done(code);
}

void RecordVerificationDialog::_search() {
    if (!refresh_button_->isEnabled() || closed_) return;  // a search is running
    // The disabled refresh button serves as the running flag, so _on_list and _on_error must both
    // re-enable it or no later search could start.
    refresh_button_->setEnabled(false);
    load_button_->setEnabled(false);
    // The table and items_ are emptied together, so that table row i always stands for items_[i].
    table_->clear();
    items_.clear();
    status_->setText(QStringLiteral("Pobieram rekordy RAW..."));
    // Copies, so the background job reads no widget and no dialog member.
    const FostraAuth auth = auth_;
    const QString api_url = api_url_;
    const QString title = title_entry_->text().trimmed();
    const QString author = author_entry_->text().trimmed();
    const QString isbn = isbn_entry_->text().trimmed();
    run_in_background(
        this, &generation_,
        [auth, api_url, title, author, isbn] {
            return fetch_raw_records_for_verification(auth, api_url, title, author, isbn, REVIEW_LIST_LIMIT);
        },
        [this](const BackgroundResult<FostraReviewList>& result) {
            // A result arriving after the dialog was closed is dropped before any widget is
            // touched.
            if (closed_) return;
            if (result.ok()) {
                // The partial list is shown first and the error box follows, so the rows are
                // visible behind the message.
                _on_list(result.value->items);
                // The records that came stay listed; what did not come is said, so that a short
                // list is not taken for all the work there is.
                if (!result.value->errors.isEmpty()) _on_error(_review_list_error(result.value->errors));
            } else {
                _on_error(result.error);
            }
        });
}

// items_ is replaced as a whole in the same order as the rows, which _load_selected relies on when
// it maps a row to a record.
void RecordVerificationDialog::_on_list(const QList<FostraRawRecordItem>& items) {
    refresh_button_->setEnabled(true);
    items_ = items;
    QList<QTreeWidgetItem*> rows;
    for (const FostraRawRecordItem& item : items_) {
        QStringList cells;
        for (const ReviewColumn& c : REVIEW_COLUMNS) {
            // For example, a record_id of 42 shows as "42" in the ID column.
            cells.append(c.text ? item.*c.text : QString::number(item.record_id));
        }
        rows.append(new QTreeWidgetItem(cells));
    }
    table_->addTopLevelItems(rows);
    status_->setText(QStringLiteral("Załadowano rekordy RAW: %1").arg(items_.size()));
    // The first row is selected and focused, so the keyboard works at once and the load button can
    // enable.
    if (QTreeWidgetItem* first = table_->topLevelItem(0)) {
        table_->setCurrentItem(first);
        first->setSelected(true);
        table_->setFocus();
    }
    // An empty list emits no selection change, so the load button's state is set here explicitly.
    _on_selection_changed();
}

void RecordVerificationDialog::_on_error(const QString& message) {
    refresh_button_->setEnabled(true);
    // The rows that did come can still be loaded.
    _on_selection_changed();
    status_->setText(QStringLiteral("Błąd pobierania rekordów RAW."));
    show_error(this, QStringLiteral("Błąd"), message);
}

void RecordVerificationDialog::_on_selection_changed() {
    load_button_->setEnabled(!table_->selectedItems().isEmpty());
}

void RecordVerificationDialog::_load_selected() {
    // The smallest selected row index wins, whatever order the rows were clicked in; with rows 5
    // and 2 selected, row 2 is loaded.
    int first = -1;
    for (QTreeWidgetItem* item : table_->selectedItems()) {
        const int row = table_->indexOfTopLevelItem(item);
        if (row >= 0 && (first < 0 || row < first)) first = row;
    }
    // No selection, or a row past items_, loads nothing.
    if (first < 0 || first >= items_.size()) return;
    const FostraRawRecordItem& item = items_.at(first);
    // A missing payload gets a warning, while a payload that fails to decode gets an error box.
    if (item.marc_b64.trimmed().isEmpty()) {
        show_warning(this, QStringLiteral("Brak MARC"),
                     QStringLiteral("Wybrany rekord nie zawiera marc_b64."));
        return;
    }
    const std::optional<QByteArray> bytes = _decode_marc_b64(item.marc_b64);
    if (!bytes) {
        show_error(this, QStringLiteral("Błąd"), QStringLiteral("Nie udało się zdekodować marc_b64."));
        return;
    }
    // result_ is set before accept, so the caller can read result() once the dialog has closed.
    result_ = ReviewRecordChoice{item.record_id, item.idek,       item.isbn,      item.title, item.author,
                                 item.status,    item.created_at, item.cover_url, *bytes};
    accept();
}

}  // namespace orb
