/*
 * Runs one search across two sources and shows the rows in a modal dialog. The free functions do
 * the search: fostra_variants turns the form into one or two catalogue requests,
 * _search_fostra_rows keeps verified, unrepeated rows of the chosen kind, _search_bn_rows reads
 * the National Library list up to the limit, and run_bn_lookup joins them with the catalogue's
 * rows first. The dialog reads its form into a BnLookupQuery, adds the parent's account and
 * moderator answers, and passes a copy to run_in_background. The outcome comes back to
 * _on_search_done or _on_search_error, which refill the table and status line. Insert stores the
 * selected row's IDBN and ISBN in result_ and accepts; done() clears result_ on any other close
 * and advances search_generation_.
 */
#include "ui/lookup/bn_lookup.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <exception>

#include "platform/errors.h"
#include "services/api/bn_client.h"
#include "services/api/fostra_client.h"
#include "services/api/marc_json.h"
#include "ui/message_boxes.h"
#include "ui/window_utils.h"

namespace orb {

namespace {

using json = nlohmann::ordered_json;

const char* const SOURCE_FOSTRA = "Orbisca";
const char* const SOURCE_BN = "BN";
// Every National Library row gets this status, whatever the record says.
const char* const BN_ROW_STATUS = "niezweryfikowany";
// The legacy status of a published catalogue record: the only rows the lookup lists.
const char* const VERIFIED_STATUS = "zweryfikowany";

const char* const STATUS_READY = "Gotowe.";
const char* const STATUS_SEARCHING = "Szukam w BN i Orbisca...";
const char* const STATUS_FAILED = "Błąd wyszukiwania.";

// Window size in pixels; the widths below are counted in characters of the dialog's font.
constexpr int WINDOW_WIDTH = 1050;
constexpr int WINDOW_HEIGHT = 520;
constexpr int KIND_COMBO_CHARS = 26;
constexpr int ENTRY_CHARS = 34;
constexpr int TABLE_ROWS = 14;

// The catalogue's kind-of-work codes; each code is its label in lower case.
struct WorkType {
    const char* code;
    const char* label;
};
// Both converters below scan this table in order. A kind the combo offers but this table lacks,
// such as "Fotografie", gets no code, and the catalogue rows are then not filtered by kind. "inne"
// is here but is not offered.
constexpr std::array<WorkType, 14> WORK_TYPE_CODE_TO_PL{{
    {"książki", "Książki"},
    {"audiobooki", "Audiobooki"},
    {"e-booki", "E-booki"},
    {"czasopisma", "Czasopisma"},
    {"gazety", "Gazety"},
    {"rękopisy", "Rękopisy"},
    {"mapy", "Mapy"},
    {"nuty", "Nuty"},
    {"prace dyplomowe", "Prace dyplomowe"},
    {"gry i zabawki", "Gry i Zabawki"},
    {"muzyka", "Muzyka"},
    {"filmy i seriale", "Filmy i seriale"},
    {"rejestracje audio i video", "Rejestracje audio i video"},
    {"inne", "Inne"},
}};

// The result table's columns, in the order of BnLookupRow's members.
struct Column {
    const char* heading;
    int width;
    // A pointer to the BnLookupRow field this column shows; _on_search_done reads a row through
    // it.
    QString BnLookupRow::*member;
};
const std::array<Column, 8> COLUMNS{{
    {"Źródło", 95, &BnLookupRow::source},
    {"Status", 120, &BnLookupRow::status},
    {"IDBN", 120, &BnLookupRow::bn_id},
    {"ISBN/ISSN", 130, &BnLookupRow::isbn},
    {"Typ zbioru", 90, &BnLookupRow::kind},
    {"Tytuł", 250, &BnLookupRow::title},
    {"Autor", 190, &BnLookupRow::author},
    {"Wydawca", 190, &BnLookupRow::publisher},
}};
// These indexes must match the positions of bn_id and isbn in COLUMNS; on_insert reads the row's
// text from them.
constexpr int COLUMN_BN_ID = 2;
constexpr int COLUMN_ISBN = 3;

// The literals hold UTF-8 Polish letters, so they are decoded as UTF-8 and not as Latin-1.
QString u8(const char* text) { return QString::fromUtf8(text); }

// A member of a service answer as trimmed text; empty when the answer is not an object or lacks it.
QString member_text(const json& object, const char* key) {
    if (!object.is_object()) return {};
    const auto it = object.find(key);
    return it == object.end() ? QString() : marc_json::value_text(*it);
}

// One catalogue search of the lookup: what goes into `author`, `title` and `q`.
struct FostraVariant {
    QString author;
    QString title;
    QString q;
};

// Title and author become separate requests, so the results are their union and not their
// intersection. For example, title "Lalka" with author "Prus" gives {title=Lalka, q=Lalka} and
// then {author=Prus, q=Prus}. Only when both are empty is one request made, with the publisher as
// q. The publisher filter itself is added to every request by the caller.
QList<FostraVariant> fostra_variants(const BnLookupQuery& query) {
    QList<FostraVariant> variants;
    if (!query.title.isEmpty()) variants.append({{}, query.title, query.title});
    if (!query.author.isEmpty()) variants.append({query.author, {}, query.author});
    if (variants.isEmpty()) variants.append({{}, {}, query.publisher});
    return variants;
}

}  // namespace

const QStringList& bn_lookup_work_types() {
    // Built once, on the first call, and returned by reference; the combo shows its items in this
    // order.
    static const QStringList types = {
        u8("Artykuły"),
        u8("Audiobooki"),
        u8("Czasopisma"),
        u8("Dokumenty elektroniczne"),
        u8("Druki ulotne"),
        u8("E-booki"),
        u8("Filmy i seriale"),
        u8("Fotografie"),
        u8("Gazety"),
        u8("Grafiki"),
        u8("Gry i Zabawki"),
        u8("Książki"),
        u8("Mapy"),
        u8("Muzyka"),
        u8("Nagrania dźwiękowe"),
        u8("Nuty"),
        u8("Obiekty trójwymiarowe"),
        u8("Prace dyplomowe"),
        u8("Rejestracje audio i video"),
        u8("Rękopisy"),
        u8("Rysunki"),
        u8("Starodruki"),
    };
    return types;
}

std::optional<QString> _work_type_pl_to_code(const QString& label) {
    // Trimmed and lower-cased, and each table label is lower-cased before the compare, so " gry i
    // zabawki " finds "Gry i Zabawki" and returns "gry i zabawki".
    const QString key = label.trimmed().toLower();
    for (const WorkType& type : WORK_TYPE_CODE_TO_PL) {
        if (u8(type.label).toLower() == key) return u8(type.code);
    }
    return std::nullopt;
}

QString _work_type_code_to_pl(const QString& code) {
    for (const WorkType& type : WORK_TYPE_CODE_TO_PL) {
        // The code is compared exactly, with no trimming or case change. A code outside the table
        // is shown as it came.
        if (u8(type.code) == code) return u8(type.label);
    }
    return code;
}

BnLookupPart _search_fostra_rows(const BnLookupQuery& query) {
    BnLookupPart part;
    QList<BnLookupRow>& rows = part.rows;
    // Without an account the part is empty and has no error line, so the dialog shows nothing for
    // the catalogue.
    if (!query.auth) return part;
    // When not unlimited, a limit of 0 or less becomes 1. Each variant's request gets the limit on
    // its own, and rows are not cut afterwards, so a title-and-author search can list more rows
    // than the limit.
    const std::optional<int> limit =
        query.unlimited ? std::nullopt : std::optional<int>(std::max(1, query.limit));
    // Shared across variants, so a record found by title and again by author is listed once. Rows
    // with an empty id are never treated as repeats.
    QSet<QString> seen_ids;
    for (const FostraVariant& variant : fostra_variants(query)) {
        QList<FostraSearchRow> found;
        try {
            FostraSearchFilters filters;
            filters.author = variant.author;
            filters.title = variant.title;
            filters.publisher = query.publisher;
            filters.q = variant.q;
            filters.status = QStringLiteral("published");
            found = search_fostra_catalog(*query.auth, query.fostra_api_url, filters, limit,
                                          LOOKUP_FOSTRA_TIMEOUT_MS);
        } catch (...) {
            // A variant the catalogue cannot answer adds nothing and the next variant, and the
            // National Library, are still asked; the failure is said once beside the results.
            if (part.errors.isEmpty()) {
                part.errors.append(source_failure_line(FailedSource::Catalogue,
                                                       background_failure_message(std::current_exception())));
            }
            continue;
        }
        for (const FostraSearchRow& row : found) {
            const QString status = member_text(row, "status");
            // Compared in lower case, so "Zweryfikowany" passes as well.
            if (status.toLower() != u8(VERIFIED_STATUS)) continue;
            const QString id = member_text(row, "id");
            if (!id.isEmpty()) {
                if (seen_ids.contains(id)) continue;
                seen_ids.insert(id);
            }
            const QString kind = member_text(row, "kind");
            // The kind filter runs here on each row, with an exact compare against the chosen
            // label's code; with no code every kind passes.
            if (query.kind_code && kind != *query.kind_code) continue;
            // The catalogue's identifier comes from "idek" and the publisher from
            // "publication_address". The kind is shown as its label where the table has one.
            rows.append(BnLookupRow{
                .source = u8(SOURCE_FOSTRA),
                .status = status,
                .bn_id = member_text(row, "idek"),
                .isbn = member_text(row, "isbn"),
                .kind = _work_type_code_to_pl(kind),
                .title = member_text(row, "title"),
                .author = member_text(row, "author"),
                .publisher = member_text(row, "publication_address"),
            });
        }
    }
    return part;
}

BnLookupPart _search_bn_rows(const BnLookupQuery& query) {
    // A limit of 0 or less still asks for one row.
    const int wanted = std::max(1, query.limit);
    BnBibsQuery bibs_query;
    bibs_query.author = query.author;
    bibs_query.title = query.title;
    bibs_query.publisher = query.publisher;
    bibs_query.kind = query.kind_label;
    bibs_query.limit = wanted;

    // Up to BN_JSON_MAX_LIMIT a single request is made; above it fetch_bibs_json_all is told how
    // many rows are wanted. Nothing here catches what either call throws, so that failure leaves
    // run_bn_lookup.
    const BnBibsList answer =
        wanted <= BN_JSON_MAX_LIMIT
            ? fetch_bibs_json(bibs_query, query.bn_base_url, LOOKUP_BN_TIMEOUT_MS)
            : fetch_bibs_json_all(bibs_query, query.bn_base_url, LOOKUP_BN_TIMEOUT_MS, wanted);

    BnLookupPart part;
    // The rows read before a page that is no list stay, with the line that says more may exist.
    if (answer.unreadable)
        part.errors.append(source_failure_line(FailedSource::NationalLibrary, u8(BN_UNREADABLE_LIST)));
    QList<BnLookupRow>& rows = part.rows;
    for (const json& item : answer.bibs) {
        // The multi-page fetch may return more items than wanted; the list is cut to the limit
        // here.
        if (rows.size() >= wanted) break;
        // The author taken by marc_json::_extract_author_100a comes first; only when that is empty
        // is the answer's plain "author" member used.
        QString author = marc_json::_extract_author_100a(item);
        if (author.isEmpty()) author = member_text(item, "author");
        rows.append(BnLookupRow{
            .source = u8(SOURCE_BN),
            .status = u8(BN_ROW_STATUS),
            .bn_id = marc_json::_extract_bn_id(item),
            .isbn = marc_json::_extract_isbn(item),
            .kind = member_text(item, "kind"),
            .title = member_text(item, "title"),
            .author = author,
            .publisher = member_text(item, "publisher"),
        });
    }
    return part;
}

// The two parts run one after the other on the calling thread. If _search_bn_rows throws, the
// catalogue rows already found are lost with it.
BnLookupOutcome run_bn_lookup(const BnLookupQuery& query) {
    BnLookupOutcome outcome;
    // Carried through so the status line can say which limit applied.
    outcome.unlimited = query.unlimited;
    BnLookupPart fostra = _search_fostra_rows(query);
    const BnLookupPart national = _search_bn_rows(query);
    outcome.rows = std::move(fostra.rows);
    outcome.rows += national.rows;
    // The lines in the order the choice of a search gives them: the National Library's first.
    outcome.errors = national.errors + fostra.errors;
    return outcome;
}

// ---- The dialog ---------------------------------------------------------------------------------

BnLookupDialog::BnLookupDialog(ServiceEndpoints endpoints, BnLookupParentLink link, int default_limit,
                               QWidget* parent)
    : QDialog(parent),
      endpoints_(std::move(endpoints)),
      link_(std::move(link)),
      default_limit_(std::max(1, default_limit)) {
    setWindowTitle(QStringLiteral("Znajdź IDBN/ISBN (BN + Orbisca)"));
    // Modal over the parent; the constructor has already raised default_limit to at least 1.
    setModal(true);
    setSizeGripEnabled(true);
    _build_ui();
    resize(WINDOW_WIDTH, WINDOW_HEIGHT);
    // Centred after resize, so the centring uses the final size.
    center_window(this);
}

void BnLookupDialog::_build_ui() {
    auto* outer = new QVBoxLayout(this);

    auto* form = new QGridLayout();
    kind_combo_ = new QComboBox(this);
    kind_combo_->setObjectName(QStringLiteral("kind_combo"));
    kind_combo_->setEditable(false);
    kind_combo_->addItems(bn_lookup_work_types());
    // "Książki" is in the list, so it starts selected.
    kind_combo_->setCurrentText(u8(BN_LOOKUP_DEFAULT_WORK_TYPE));
    kind_combo_->setMinimumContentsLength(KIND_COMBO_CHARS);
    kind_combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);

    // Minimum widths are in characters: the advance of '0' times the count. For example, 8 px × 34
    // = 272 px.
    const int char_width = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    auto make_entry = [this, char_width](const char* name, int chars) {
        auto* entry = new QLineEdit(this);
        entry->setObjectName(QString::fromLatin1(name));
        if (chars > 0) entry->setMinimumWidth(char_width * chars);
        return entry;
    };
    author_entry_ = make_entry("author_entry", ENTRY_CHARS);
    title_entry_ = make_entry("title_entry", ENTRY_CHARS);
    publisher_entry_ = make_entry("publisher_entry", 0);

    form->addWidget(new QLabel(QStringLiteral("Typ zbioru:"), this), 0, 0);
    form->addWidget(kind_combo_, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("Autor:"), this), 0, 2);
    form->addWidget(author_entry_, 0, 3);
    form->addWidget(new QLabel(QStringLiteral("Tytuł:"), this), 0, 4);
    form->addWidget(title_entry_, 0, 5);
    form->addWidget(new QLabel(QStringLiteral("Wydawca:"), this), 1, 0);
    form->addWidget(publisher_entry_, 1, 1, 1, 5);
    // Extra width goes to the author and title entries.
    form->setColumnStretch(3, 1);
    form->setColumnStretch(5, 1);
    outer->addLayout(form);

    auto* buttons = new QHBoxLayout();
    auto make_button = [this](const char* text, const char* name) {
        auto* button = new QPushButton(u8(text), this);
        button->setObjectName(QString::fromLatin1(name));
        // Return belongs to the search everywhere in the dialog, buttons included.
        button->setAutoDefault(false);
        button->setDefault(false);
        return button;
    };
    search_button_ = make_button("Szukaj", "search_button");
    insert_button_ = make_button("Wstaw do głównego okna", "insert_button");
    close_button_ = make_button("Zamknij", "close_button");
    // Disabled until a row is selected; see _on_select and _on_search_done.
    insert_button_->setEnabled(false);
    buttons->addWidget(search_button_);
    buttons->addWidget(insert_button_);
    buttons->addStretch(1);
    buttons->addWidget(close_button_);
    outer->addLayout(buttons);

    outer->addWidget(new QLabel(QStringLiteral("Wyniki:"), this));

    // A part of the search that failed, said above the rows the other part gave.
    failures_label_ = source_failures_label(QStringLiteral("lookup_failures"), this);
    outer->addWidget(failures_label_);

    results_ = new QTreeWidget(this);
    results_->setObjectName(QStringLiteral("results_table"));
    results_->setRootIsDecorated(false);
    results_->setItemsExpandable(false);
    results_->setUniformRowHeights(true);
    results_->setSelectionMode(QAbstractItemView::SingleSelection);
    results_->setSelectionBehavior(QAbstractItemView::SelectRows);
    results_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With the scroll bars off, the table's minimum height is what keeps TABLE_ROWS rows visible.
    results_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    results_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QStringList headings;
    for (const Column& column : COLUMNS) headings << u8(column.heading);
    results_->setHeaderLabels(headings);
    results_->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    results_->header()->setStretchLastSection(false);
    for (int i = 0; i < static_cast<int>(COLUMNS.size()); ++i) {
        results_->setColumnWidth(i, COLUMNS[static_cast<size_t>(i)].width);
    }
    // For example, a font 16 px high gives 20 px rows, so 14 rows need 280 px plus the header.
    const int row_height = fontMetrics().height() + 4;
    results_->setMinimumHeight(results_->header()->sizeHint().height() + TABLE_ROWS * row_height);
    outer->addWidget(results_, 1);

    status_label_ = new QLabel(u8(STATUS_READY), this);
    status_label_->setObjectName(QStringLiteral("status_label"));
    // Plain text, so the status text is never read as rich text.
    status_label_->setTextFormat(Qt::PlainText);
    outer->addWidget(status_label_);

    connect(search_button_, &QPushButton::clicked, this, [this] { on_search(); });
    connect(insert_button_, &QPushButton::clicked, this, [this] { on_insert(); });
    connect(close_button_, &QPushButton::clicked, this, [this] { on_cancel(); });
    // A selection change updates the insert button; a double-click inserts at once.
    connect(results_, &QTreeWidget::itemSelectionChanged, this, [this] { _on_select(); });
    connect(results_, &QTreeWidget::itemDoubleClicked, this, [this] { on_insert(); });
}

void BnLookupDialog::keyPressEvent(QKeyEvent* event) {
    // Entries, the combo box, the table and the buttons all leave Return to the dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // on_search itself ignores Return while a search is running, because it checks whether the
        // search button is enabled.
        on_search();
        event->accept();
        return;
    }
    // Other keys, Escape among them, go to QDialog; Escape then rejects, which ends in done().
    QDialog::keyPressEvent(event);
}

void BnLookupDialog::_set_status(const QString& message) {
    status_label_->setText(message);
    // Paints the label at once instead of waiting for the event loop.
    status_label_->repaint();
}

void BnLookupDialog::_clear_results() {
    results_->clear();
    // An empty list, so the previous search's failure lines go away.
    show_source_failures(failures_label_, {});
}

// The insert button is enabled exactly when the table has a selected row.
void BnLookupDialog::_on_select() { insert_button_->setEnabled(!results_->selectedItems().isEmpty()); }

std::optional<FostraAuth> BnLookupDialog::_read_fostra_auth() const {
    // An empty callback means no account. Only std::exception is caught here.
    if (!link_.read_fostra_auth) return std::nullopt;
    try {
        return link_.read_fostra_auth();
    } catch (const std::exception&) {
        // A configuration that cannot be read means no account: the catalogue is left out.
        return std::nullopt;
    }
}

bool BnLookupDialog::_can_moderate_fostra() const {
    // An empty callback means not a moderator, so the catalogue part keeps its limit.
    if (!link_.can_moderate_fostra) return false;
    try {
        return link_.can_moderate_fostra();
    } catch (const std::exception&) {
        return false;
    }
}

// The search's boxes stand over the main window, the dialog's parent; over the dialog only when it
// has none.
QWidget* BnLookupDialog::_box_parent() {
    if (QWidget* main_window = parentWidget()) return main_window;
    return this;
}

BnLookupQuery BnLookupDialog::_current_query() const {
    // Reads only the form. auth and unlimited stay at their defaults here, and on_search fills
    // them in.
    BnLookupQuery query;
    query.author = author_entry_->text().trimmed();
    query.title = title_entry_->text().trimmed();
    query.publisher = publisher_entry_->text().trimmed();
    query.kind_label = kind_combo_->currentText().trimmed();
    // No code for a kind the catalogue table lacks; see WORK_TYPE_CODE_TO_PL.
    query.kind_code = _work_type_pl_to_code(query.kind_label);
    query.limit = default_limit_;
    query.bn_base_url = endpoints_.bn_base_url;
    query.fostra_api_url = endpoints_.fostra_api_url;
    return query;
}

void BnLookupDialog::on_search() {
    // The button is disabled while a search runs, so a second click or Return starts nothing.
    if (!search_button_->isEnabled()) return;
    BnLookupQuery query = _current_query();
    // The kind alone is not enough to search.
    if (query.author.isEmpty() && query.title.isEmpty() && query.publisher.isEmpty()) {
        show_info(_box_parent(), QStringLiteral("Info"),
                  QStringLiteral("Podaj przynajmniej Autor, Tytuł lub Wydawcę."));
        return;
    }
    // The buttons are disabled, the old rows cleared and the status set before the work starts.
    // Until the outcome arrives the dialog offers no insert and no second search.
    search_button_->setEnabled(false);
    insert_button_->setEnabled(false);
    _clear_results();
    _set_status(u8(STATUS_SEARCHING));

    // The parent is asked here, on the user-interface thread; the background lambda gets a copy of
    // the finished query.
    query.auth = _read_fostra_auth();
    query.unlimited = _can_moderate_fostra();

    run_in_background(
        this, &search_generation_, [query] { return run_bn_lookup(query); },
        [this](const BackgroundResult<BnLookupOutcome>& outcome) {
            // On success the rows, the limit mode and the failure lines go on; otherwise only the
            // error message does.
            if (outcome.ok()) {
                _on_search_done(outcome.value->rows, outcome.value->unlimited, outcome.value->errors);
            } else {
                _on_search_error(outcome.error);
            }
        });
}

void BnLookupDialog::_on_search_done(const QList<BnLookupRow>& rows, bool unlimited,
                                     const QStringList& errors) {
    // Failure lines are shown even when rows exist, above the rows that the other source gave.
    search_button_->setEnabled(true);
    show_source_failures(failures_label_, errors);
    for (const BnLookupRow& row : rows) {
        auto* item = new QTreeWidgetItem(results_);
        for (int i = 0; i < static_cast<int>(COLUMNS.size()); ++i) {
            // Each of the 8 columns is filled through its member pointer.
            item->setText(i, row.*(COLUMNS[static_cast<size_t>(i)].member));
            item->setTextAlignment(i, Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    // The count covers both sources together; each source had the limit on its own, so for example
    // 150 rows can be shown with "limit: 100".
    if (unlimited) {
        _set_status(QStringLiteral("Znaleziono: %1 (tryb bez limitu dla user_lvl 1/2).").arg(rows.size()));
    } else {
        _set_status(QStringLiteral("Znaleziono: %1 (limit: %2).").arg(rows.size()).arg(default_limit_));
    }
    // With no rows the insert button stays disabled, as on_search left it.
    if (QTreeWidgetItem* first = results_->topLevelItem(0)) {
        results_->setCurrentItem(first);
        first->setSelected(true);
        insert_button_->setEnabled(true);
    }
}

void BnLookupDialog::_on_search_error(const QString& message) {
    search_button_->setEnabled(true);
    // The table stays empty, since on_search cleared it; the message box stands over the main
    // window.
    insert_button_->setEnabled(false);
    _set_status(u8(STATUS_FAILED));
    show_error(_box_parent(), QStringLiteral("Błąd"), message);
}

void BnLookupDialog::on_insert() {
    const QList<QTreeWidgetItem*> selected = results_->selectedItems();
    if (selected.isEmpty()) return;
    // Single selection mode allows at most one selected row.
    const QTreeWidgetItem* row = selected.first();
    // Either value may be empty; the caller receives what the row shows, trimmed.
    result_ = BnLookupResult{row->text(COLUMN_BN_ID).trimmed(), row->text(COLUMN_ISBN).trimmed()};
    accept();
}

// Ends in done() with Rejected, which clears result_.
void BnLookupDialog::on_cancel() { reject(); }

void BnLookupDialog::done(int code) {
    // Closing in any way other than insert (Zamknij, Escape, the window frame) hands back nothing.
    if (code != QDialog::Accepted) result_.reset();
    // Outcomes still on their way are dropped; a dialog shown again may search at once.
    search_generation_.advance();
    // The outcome that would have re-enabled the button is now dropped, so it is enabled here;
    // otherwise a dialog shown again could not search.
    search_button_->setEnabled(true);
    QDialog::done(code);
}

}  // namespace orb
