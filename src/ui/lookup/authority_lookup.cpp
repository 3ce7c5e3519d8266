/*
 * Searches the authority endpoint under `bn_base_url` and turns the answer into table rows, as one
 * LookupDef directs. `_fetch_authorities` returns the raw items. `parse_lookup_items` reads each
 * one with `parse_lookup_item` and keeps one entry per signature. The dialog builds its widgets
 * from the definition and runs each search in the background through `run_in_background` and
 * `generation_`. It then fills the table, whose row indices match `entries_`. Selecting a row
 * enables the insert buttons and fills the detail panel; "Wstaw do formularza" stores `result_`
 * and accepts, and every way of closing passes through `done`.
 */
#include "ui/lookup/authority_lookup.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/errors.h"
#include "services/api/marc_json.h"
#include "ui/message_boxes.h"
#include "ui/window_utils.h"

namespace orb {

using json = nlohmann::ordered_json;

namespace {

// Every trailing slash is chopped before the path is appended, so a base ending in "//" still
// gives a single slash before "api".
QString authorities_url(const QString& base_url) {
    QString base = base_url;
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return base + QStringLiteral("/api/institutions/authorities.json");
}

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// Rows are few and short-lived: the entries' fonts only need a pixel height for four lines.
int lines_height(const QWidget* widget, int lines) {
    // Example: a line spacing of 15 px, 4 lines and a top margin of 1 px give 15*4 + 2*1 + 8 = 70
    // px.
    return QFontMetrics(widget->font()).lineSpacing() * lines + 2 * widget->contentsMargins().top() + 8;
}

// The flat, window-coloured look of the panel under the table, in the default font at size 9.
void make_flat(QFrame* widget) {
    widget->setFrameShape(QFrame::NoFrame);
    QPalette palette = widget->palette();
    // Painting the base in the window colour makes the read-only text or list blend into the
    // dialog instead of looking like an input field.
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    widget->setPalette(palette);
    QFont font = widget->font();
    font.setPointSize(9);
    widget->setFont(font);
}

}  // namespace

std::vector<json> _fetch_authorities(const QString& bn_base_url, const http::Query& search_keys) {
    // `limit` comes first and the caller's search keys are appended after it, in the order the
    // caller built them.
    http::Query query{{QStringLiteral("limit"), QStringLiteral("50")}};
    query += search_keys;
    const http::Response r = http::get(authorities_url(bn_base_url), query, {}, _TIMEOUT_MS);
    if (r.status != 200) {
        throw ServiceError(
            QStringLiteral("BN HTTP %1: %2").arg(r.status).arg(QString::fromUtf8(r.body).left(200)));
    }
    json answer;
    try {
        answer = json::parse(r.body.constBegin(), r.body.constEnd());
    } catch (const json::exception& e) {
        // The reader's own words say where the answer stopped being JSON.
        throw ServiceError(std::string(e.what()));
    }
    std::vector<json> items;
    if (!answer.is_object()) return items;
    const auto it = answer.find("authorities");
    if (it == answer.end() || !it->is_array()) return items;
    // The items are copied out one by one, so the returned vector does not depend on `answer`,
    // which ends with this call.
    for (const json& item : *it) items.push_back(item);
    return items;
}

std::optional<LookupEntry> parse_lookup_item(const LookupDef& def, const json& item) {
    try {
        const json& fields = marc_json::item_fields(item);
        if (fields.empty()) return std::nullopt;
        const QString tag = QString::fromLatin1(def.tag);
        LookupEntry entry;
        // A single empty required code rejects the whole item. This is what keeps `a` non-empty
        // when `a` is required.
        for (const QString& code : def.required_codes) {
            const QString value = marc_json::_get_subfield(fields, tag, code);
            if (value.isEmpty()) return std::nullopt;
            entry.values.insert(code, value);
        }
        // Further codes are inserted even when empty, so every key a column reads is present in
        // `values`.
        for (const QString& code : def.further_codes)
            entry.values.insert(code, marc_json::_get_subfield(fields, tag, code));
        // The number is read from 024 or from 001, as `def.number` says, and is stored under
        // `def.number_key`.
        entry.values.insert(QString::fromLatin1(def.number_key), def.number == AuthorityNumber::Viaf
                                                                     ? marc_json::_extract_viaf(fields)
                                                                     : marc_json::_get_khw_id(fields));
        // Notes are grouped by tag in the order of `def.note_tags`, with every $a of a tag in the
        // order returned.
        for (const QString& note_tag : def.note_tags) {
            for (const QString& note : marc_json::_get_all_subfields(fields, note_tag, QStringLiteral("a")))
                entry.notes.append({note_tag, note});
        }
        return entry;
    } catch (...) {
        // An answer from outside: whatever cannot be read is passed over.
        return std::nullopt;
    }
}

// The signature lists the values of `def.signature`, and a missing key counts as empty. With
// signature {a, 001}, two items with the same a and the same 001 give one row. The same a with
// different 001 values gives two rows.
std::vector<LookupEntry> parse_lookup_items(const LookupDef& def, const std::vector<json>& items) {
    std::vector<LookupEntry> kept;
    QSet<QStringList> seen;
    for (const json& item : items) {
        std::optional<LookupEntry> entry = parse_lookup_item(def, item);
        if (!entry) continue;
        QStringList signature;
        for (const QString& key : def.signature) signature.append(entry->values.value(key));
        if (seen.contains(signature)) continue;
        seen.insert(signature);
        kept.push_back(std::move(*entry));
    }
    return kept;
}

// Examples: Person with a "Nowak, Jan" and c "(1)" gives "Nowak, Jan (1)". Event with a "Zjazd", n
// "3", d empty and c "Kraków" gives "Zjazd (3 ; Kraków)". PersonSeries appends ". " and t even
// when t is empty.
QString format_display(DisplayForm form, const LookupResult& values) {
    const auto non_empty = [&](std::initializer_list<const char*> keys) {
        QStringList parts;
        for (const char* key : keys) {
            const QString value = values.value(QString::fromLatin1(key));
            if (!value.isEmpty()) parts.append(value);
        }
        return parts;
    };
    switch (form) {
        case DisplayForm::Person:
            return non_empty({"a", "b", "c"}).join(QLatin1Char(' '));
        case DisplayForm::Event: {
            const QStringList extra = non_empty({"n", "d", "c"});
            const QString a = values.value(QStringLiteral("a"));
            return extra.isEmpty()
                       ? a
                       : a + QStringLiteral(" (") + extra.join(QStringLiteral(" ; ")) + QLatin1Char(')');
        }
        case DisplayForm::PersonSeries:
            return format_display(DisplayForm::Person, values) + QStringLiteral(". ") +
                   values.value(QStringLiteral("t"));
    }
    // Reached only for a value outside the three forms.
    return {};
}

AuthorityLookupDialog::AuthorityLookupDialog(QWidget* parent, const LookupDef& def,
                                             const ServiceEndpoints& endpoints, const QStringList& prefills,
                                             const QString& dialog_title, bool unshown_prefill)
    : QDialog(parent), def_(def), endpoints_(endpoints) {
    setWindowTitle(dialog_title.isEmpty() ? QString::fromUtf8(def_.window_title) : dialog_title);
    _build_ui();
    // `prefills.value(i)` is empty past the end of the list, so fewer prefills than entries is
    // accepted.
    bool any_prefill = unshown_prefill;
    for (int i = 0; i < query_entries_.size(); ++i) {
        const QString prefill = prefills.value(i);
        query_entries_[i]->setText(prefill);
        any_prefill = any_prefill || !prefill.isEmpty();
    }
    setModal(true);
    center_window(this);
    // The single-shot timer starts the search from the event loop after construction, once the
    // dialog can be shown. It only fires when a prefill was given.
    if (any_prefill) QTimer::singleShot(100, this, [this] { _on_search(); });
}

void AuthorityLookupDialog::set_on_direct_insert(std::function<void(const LookupResult&)> callback) {
    on_direct_insert_ = std::move(callback);
}

// The widgets follow the definition's order. The query entry at index i belongs to
// `def_.entries[i]`, and `_on_search` relies on that.
void AuthorityLookupDialog::_build_ui() {
    resize(def_.width, def_.height);
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);

    auto* search_row = new QHBoxLayout;
    for (const QueryEntryDef& e : def_.entries) {
        search_row->addWidget(new QLabel(QString::fromUtf8(e.label), this));
        auto* entry = new QLineEdit(this);
        entry->setMinimumWidth(entry->fontMetrics().averageCharWidth() * e.width_chars);
        // Every query entry takes its share of any extra width.
        search_row->addWidget(entry, 1);
        if (e.return_searches) connect(entry, &QLineEdit::returnPressed, this, [this] { _on_search(); });
        query_entries_.append(entry);
    }
    search_button_ = new QPushButton(QStringLiteral("Szukaj"), this);
    // With auto-default off on every button, Return in an entry never presses a button. Only
    // entries with `return_searches` react to Return.
    search_button_->setAutoDefault(false);
    connect(search_button_, &QPushButton::clicked, this, [this] { _on_search(); });
    search_row->addWidget(search_button_);
    layout->addLayout(search_row);

    table_ = new QTreeWidget(this);
    table_->setRootIsDecorated(false);
    table_->setItemsExpandable(false);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table_->setColumnCount(int(def_.columns.size()));
    QStringList headings;
    for (const ColumnDef& c : def_.columns) headings.append(QString::fromUtf8(c.heading));
    table_->setHeaderLabels(headings);
    for (int i = 0; i < int(def_.columns.size()); ++i) {
        table_->setColumnWidth(i, def_.columns[std::size_t(i)].width);
        table_->headerItem()->setTextAlignment(i, Qt::AlignLeft | Qt::AlignVCenter);
    }
    // One line more than `table_rows` leaves room for the header row.
    table_->setMinimumHeight(table_->fontMetrics().lineSpacing() * (def_.table_rows + 1));
    connect(table_, &QTreeWidget::itemSelectionChanged, this, [this] { _on_tv_select(); });
    connect(table_, &QTreeWidget::itemDoubleClicked, this, [this] { _on_row_activated(); });
    layout->addWidget(table_, 1);

    // At most one of `detail_text_` and `related_list_` is created. `_set_detail` tells the two
    // panels apart by which pointer is set.
    if (def_.detail != DetailPanel::None) {
        auto* frame = new QGroupBox(QString::fromUtf8(def_.detail_title), this);
        auto* frame_layout = new QVBoxLayout(frame);
        if (def_.detail == DetailPanel::Notes) {
            detail_text_ = new QPlainTextEdit(frame);
            detail_text_->setReadOnly(true);
            detail_text_->setWordWrapMode(QTextOption::WordWrap);
            make_flat(detail_text_);
            detail_text_->setFixedHeight(lines_height(detail_text_, 4));
            frame_layout->addWidget(detail_text_);
        } else {
            related_list_ = new QListWidget(frame);
            related_list_->setSelectionMode(QAbstractItemView::SingleSelection);
            related_list_->setCursor(Qt::PointingHandCursor);
            related_list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            make_flat(related_list_);
            related_list_->setFixedHeight(lines_height(related_list_, 4));
            connect(related_list_, &QListWidget::itemActivated, this,
                    [this](QListWidgetItem* item) { _on_550_search(item); });
            frame_layout->addWidget(related_list_);
        }
        layout->addWidget(frame);
    }

    status_label_ = new QLabel(QString::fromUtf8(def_.first_status), this);
    status_label_->setTextFormat(Qt::PlainText);
    layout->addWidget(status_label_);

    auto* buttons = new QHBoxLayout;
    if (def_.direct_insert) {
        direct_insert_button_ = new QPushButton(QStringLiteral("Wstaw bezpośrednio"), this);
        direct_insert_button_->setAutoDefault(false);
        // The insert buttons stay disabled until `_on_tv_select` finds a selected entry.
        direct_insert_button_->setEnabled(false);
        connect(direct_insert_button_, &QPushButton::clicked, this, [this] { _on_direct_insert(); });
        buttons->addWidget(direct_insert_button_);
    }
    insert_button_ = new QPushButton(QStringLiteral("Wstaw do formularza"), this);
    insert_button_->setAutoDefault(false);
    insert_button_->setEnabled(false);
    connect(insert_button_, &QPushButton::clicked, this, [this] { _on_insert(); });
    buttons->addWidget(insert_button_);
    buttons->addStretch(1);
    close_button_ = new QPushButton(QStringLiteral("Zamknij"), this);
    close_button_->setAutoDefault(false);
    connect(close_button_, &QPushButton::clicked, this, [this] { _on_cancel(); });
    buttons->addWidget(close_button_);
    layout->addLayout(buttons);
}

void AuthorityLookupDialog::_set_status(const QString& text) {
    status_label_->setText(text);
    // `repaint` paints at once, so the "Szukam" text appears before the search is handed off.
    status_label_->repaint();
}

// Related terms are written as "tag $a  note"; `_on_550_search` strips everything up to that
// marker. The notes panel shows `no_notes_text` for an entry without notes and stays blank when no
// entry is selected.
void AuthorityLookupDialog::_set_detail(const LookupEntry* entry) {
    if (related_list_) {
        related_list_->clear();
        if (!entry) return;
        for (const auto& [tag, note] : entry->notes)
            related_list_->addItem(tag + QStringLiteral(" $a  ") + note);
        return;
    }
    if (!detail_text_) return;
    if (!entry) {
        detail_text_->clear();
        return;
    }
    QStringList lines;
    for (const auto& [tag, note] : entry->notes) lines.append(tag + QStringLiteral(" $a  ") + note);
    detail_text_->setPlainText(lines.isEmpty() ? QString::fromUtf8(def_.no_notes_text)
                                               : lines.join(QLatin1Char('\n')));
}

// The table rows and `entries_` are cleared together, which keeps row index and entry index the
// same.
void AuthorityLookupDialog::_clear_results() {
    table_->clear();
    entries_.clear();
    insert_button_->setEnabled(false);
    if (direct_insert_button_) direct_insert_button_->setEnabled(false);
    _set_detail(nullptr);
}

const LookupEntry* AuthorityLookupDialog::_selected_entry() const {
    const QList<QTreeWidgetItem*> selected = table_->selectedItems();
    if (selected.isEmpty()) return nullptr;
    const int row = table_->indexOfTopLevelItem(selected.first());
    // If the table and `entries_` disagree, no entry is selected rather than an index going out of
    // range.
    if (row < 0 || row >= int(entries_.size())) return nullptr;
    return &entries_[std::size_t(row)];
}

void AuthorityLookupDialog::_on_tv_select() {
    const LookupEntry* entry = _selected_entry();
    insert_button_->setEnabled(entry != nullptr);
    if (direct_insert_button_) direct_insert_button_->setEnabled(entry != nullptr);
    _set_detail(entry);
}

void AuthorityLookupDialog::_on_search() {
    // The disabled search button is the only "search running" flag. A second request returns
    // without any message.
    if (!search_button_->isEnabled()) return;  // a search is running
    http::Query keys;
    QStringList named;
    QStringList phrases;
    for (int i = 0; i < query_entries_.size(); ++i) {
        const QString query = query_entries_[i]->text().trimmed();
        const QString key = QString::fromLatin1(def_.entries[std::size_t(i)].query_key);
        phrases.append(query);
        // Example with entries name and title, name "Nowak" and title empty. NamedNonEmpty shows
        // `Szukam: name="Nowak"...`. NamedAll shows `Szukam: name="Nowak" title=""...`.
        if (!query.isEmpty()) keys.append({key, query});
        if (!query.isEmpty() || def_.searching_status == SearchingStatus::NamedAll)
            named.append(key + QLatin1Char('=') + quoted(query));
    }
    // With every entry empty, no request is sent and the search button stays enabled.
    if (keys.isEmpty()) {
        show_info(this, QStringLiteral("Info"), QString::fromUtf8(def_.empty_query_message));
        return;
    }
    search_button_->setEnabled(false);
    _clear_results();
    switch (def_.searching_status) {
        case SearchingStatus::Phrase:
            // Phrase shows only the first entry's text, even when the search uses another entry.
            _set_status(QStringLiteral("Szukam: ") + quoted(phrases.value(0)) + QStringLiteral("..."));
            break;
        case SearchingStatus::NamedNonEmpty:
            _set_status(QStringLiteral("Szukam: ") + named.join(QStringLiteral(", ")) +
                        QStringLiteral("..."));
            break;
        case SearchingStatus::NamedAll:
            _set_status(QStringLiteral("Szukam: ") + named.join(QLatin1Char(' ')) + QStringLiteral("..."));
            break;
    }
    // The work gets the queries and the address as values; the table is a static table.
    const LookupDef* def = &def_;
    const QString base_url = endpoints_.bn_base_url;
    run_in_background(
        this, &generation_,
        [def, base_url, keys] { return parse_lookup_items(*def, _fetch_authorities(base_url, keys)); },
        [this](BackgroundResult<std::vector<LookupEntry>> outcome) {
            if (outcome.ok())
                _on_done(std::move(*outcome.value));
            else
                _on_error(outcome.error);
        });
}

void AuthorityLookupDialog::_on_done(std::vector<LookupEntry> entries) {
    // The search button is enabled again before anything else, so a new search is possible however
    // the rows turn out.
    search_button_->setEnabled(true);
    entries_ = std::move(entries);
    for (const LookupEntry& entry : entries_) {
        QStringList cells;
        for (const ColumnDef& c : def_.columns) {
            const QString key = QString::fromLatin1(c.cell);
            // A column whose cell key is DISPLAY (empty) shows the `format_display` form; any
            // other key shows that value directly.
            cells.append(key.isEmpty() ? format_display(def_.display, entry.values)
                                       : entry.values.value(key));
        }
        auto* item = new QTreeWidgetItem(cells);
        for (int i = 0; i < cells.size(); ++i) item->setTextAlignment(i, Qt::AlignLeft | Qt::AlignVCenter);
        table_->addTopLevelItem(item);
    }
    if (entries_.empty()) {
        _set_status(QString::fromUtf8(def_.nothing_found_status));
        return;
    }
    QTreeWidgetItem* first = table_->topLevelItem(0);
    // Making the first row current and selected, and then calling `_on_tv_select` directly,
    // enables the buttons and fills the detail panel at once.
    table_->setCurrentItem(first);
    first->setSelected(true);
    _on_tv_select();
    // With 3 entries, each "{count}" in `found_status` becomes "3".
    _set_status(QString::fromUtf8(def_.found_status)
                    .replace(QStringLiteral("{count}"), QString::number(entries_.size())));
}

void AuthorityLookupDialog::_on_error(const QString& message) {
    // Only the search button is restored; the results were already cleared when the search
    // started.
    search_button_->setEnabled(true);
    _set_status(QStringLiteral("Blad wyszukiwania."));
    show_error(this, QStringLiteral("Blad"), message);
}

void AuthorityLookupDialog::_on_insert() {
    const LookupEntry* entry = _selected_entry();
    if (!entry) return;
    // The values are copied before `accept`, and `done(Accepted)` keeps them as the result.
    result_ = entry->values;
    accept();
}

void AuthorityLookupDialog::_on_cancel() {
    result_.reset();
    reject();
}

void AuthorityLookupDialog::_on_direct_insert() {
    const LookupEntry* entry = _selected_entry();
    // Without a callback there is nowhere to add the heading to; the button then does nothing.
    if (!entry || !on_direct_insert_) return;
    // Unlike `_on_insert`, this leaves the dialog open, so several headings can be added in turn.
    const LookupResult values = entry->values;  // the callback may start anything; keep a copy
    on_direct_insert_(values);
    _set_status(QStringLiteral("Dodano: \"%1\". Możesz wyszukiwać kolejne deskryptory.")
                    .arg(values.value(QStringLiteral("a"))));
}

void AuthorityLookupDialog::_on_550_search(QListWidgetItem* item) {
    // An item that is not selected is ignored; only an activated, selected term starts a search.
    if (!item || !item->isSelected()) return;
    QString term = item->text();
    const int prefix = term.indexOf(QStringLiteral(" $a  "));
    // The marker " $a  " is 5 characters long. "550 $a  Fizyka" becomes "Fizyka", which goes into
    // the first query entry.
    if (prefix >= 0) term = term.mid(prefix + 5);
    if (!query_entries_.isEmpty()) query_entries_.first()->setText(term);
    _on_search();
}

void AuthorityLookupDialog::_on_row_activated() {
    // A double-click adds the heading directly when the definition offers it and a callback is
    // set. Otherwise it inserts and closes the dialog.
    if (def_.direct_insert && on_direct_insert_)
        _on_direct_insert();
    else
        _on_insert();
}

void AuthorityLookupDialog::done(int code) {
    // Closing by the window frame or Escape is "Zamknij": no heading.
    if (code != QDialog::Accepted) result_.reset();
    // A search still on its way belongs to a dialog that is gone for its caller.
    generation_.advance();
    QDialog::done(code);
}

}  // namespace orb
