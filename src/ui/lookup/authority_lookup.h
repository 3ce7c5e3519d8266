#pragma once
// The authority lookups: one dialog that searches the National Library's authority data for one
// kind of heading and hands the chosen heading back to the editor. The kinds differ only in data
// (a LookupDef: what is searched, what is read from each authority record, how it is shown);
// the editor's lookups are the definitions of dbn_lookups.h.
//
// Dialog protocol: the dialog is modal over its parent and centred; the caller runs it and then
// reads result(): nothing when the user closed it, otherwise the heading's values.
#include <QDialog>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <vector>

#include "services/http.h"
#include "services/service_endpoints.h"
#include "ui/background.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace orb {

// The heading a lookup hands back: subfield codes ("a", "b", ...) and the key of the authority
// number ("viaf" or "001") mapped to texts. `a` is never empty.
using LookupResult = QMap<QString, QString>;

// Where a heading's authority number comes from.
enum class AuthorityNumber {
    Khw,   // the authority record's own 001
    Viaf,  // the VIAF number of its 024
};

// How a row shows its heading in a column of kind DISPLAY.
enum class DisplayForm {
    Person,        // a b c, blank-separated where not empty
    Event,         // a (n ; d ; c), the non-empty ones in parentheses
    PersonSeries,  // the person's form, ". ", t
};

// How the status line names what is being searched.
enum class SearchingStatus {
    Phrase,         // Szukam: "phrase"...
    NamedNonEmpty,  // Szukam: name="x", title="y"... (only the non-empty queries)
    NamedAll,       // Szukam: name="x" title="y"... (every query, empty ones included)
};

// What the panel under the table shows for the selected entry.
enum class DetailPanel {
    None,
    Notes,         // the entry's notes, one line each
    RelatedTerms,  // a list of related terms; activating one searches for it
};

// One query entry of the search row.
struct QueryEntryDef {
    const char* label;
    int width_chars;
    const char* query_key;  // the request member the query is sent as (name, title, subject)
    bool return_searches;   // whether Return in the entry starts a search
};

// One column of the result table; `cell` is a key of the entry's values or DISPLAY.
struct ColumnDef {
    const char* heading;
    int width;
    const char* cell;
};
inline constexpr const char* DISPLAY = "";

// One kind of authority lookup.
struct LookupDef {
    const char* window_title;
    int width;
    int height;
    std::vector<QueryEntryDef> entries;
    int table_rows;
    std::vector<ColumnDef> columns;
    DisplayForm display;

    // What is read from each authority record: the first value of each code in the first field
    // entry with `tag`; an item whose required codes are empty is passed over.
    const char* tag;
    QStringList required_codes;
    QStringList further_codes;
    const char* number_key;  // "viaf" or "001"
    AuthorityNumber number;
    QStringList note_tags;  // every $a of these tags, kept as notes in this order
    QStringList signature;  // entries with equal values of these keys are one row

    SearchingStatus searching_status;
    const char* empty_query_message;
    const char* first_status;
    const char* found_status;  // with {count}
    const char* nothing_found_status;

    DetailPanel detail;
    const char* detail_title;
    const char* no_notes_text;
    bool direct_insert;  // whether the dialog offers "Wstaw bezpośrednio"
};

// One authority record as a lookup keeps it.
struct LookupEntry {
    LookupResult values;                   // every code the table reads, and the authority number
    QList<QPair<QString, QString>> notes;  // (tag, note) in the table's order of tags
};

// Time-out of the lookups' authority search.
inline constexpr int _TIMEOUT_MS = 10000;

// The items of one page of the authority search (`limit` 50 and the given search keys). An answer
// that is null or not an object, or whose `authorities` is missing or not an array, has no items.
// Throws ServiceError on a status other than 200 ("BN HTTP {code}: {body}") and on an answer that
// is not JSON (with the JSON reader's message); TransportError when the request does not complete.
std::vector<nlohmann::ordered_json> _fetch_authorities(const QString& bn_base_url,
                                                       const http::Query& search_keys);

// The entry the table keeps of one item, or nothing when the item cannot be read or lacks a required
// value. Never throws.
std::optional<LookupEntry> parse_lookup_item(const LookupDef& def, const nlohmann::ordered_json& item);

// The entries of the items in the service's order, each signature once (the first one stays).
std::vector<LookupEntry> parse_lookup_items(const LookupDef& def,
                                            const std::vector<nlohmann::ordered_json>& items);

// The text a column of kind DISPLAY shows for the entry.
QString format_display(DisplayForm form, const LookupResult& values);

class AuthorityLookupDialog : public QDialog {
    Q_OBJECT

  public:
    // `prefills` fill the query entries in order; `dialog_title` empty keeps the table's title. The
    // search starts 100 ms after opening when a prefill is not empty, or when `unshown_prefill` says
    // the caller handed one that has no entry here (the person lookup's title outside title mode).
    AuthorityLookupDialog(QWidget* parent, const LookupDef& def, const ServiceEndpoints& endpoints,
                          const QStringList& prefills, const QString& dialog_title = {},
                          bool unshown_prefill = false);

    // The inserted heading; nothing when the dialog was closed without one.
    const std::optional<LookupResult>& result() const { return result_; }
    const LookupDef& def() const { return def_; }

    // Called with {a, x, 001} of the selected entry by "Wstaw bezpośrednio"; the dialog stays open.
    void set_on_direct_insert(std::function<void(const LookupResult&)> callback);

    // Widgets, for the tests and for the callers' keyboard focus.
    QLineEdit* query_entry(int index) const { return query_entries_.value(index); }
    QPushButton* search_button() const { return search_button_; }
    QPushButton* insert_button() const { return insert_button_; }
    QPushButton* direct_insert_button() const { return direct_insert_button_; }
    QPushButton* close_button() const { return close_button_; }
    QTreeWidget* table() const { return table_; }
    QPlainTextEdit* detail_text() const { return detail_text_; }
    QListWidget* related_list() const { return related_list_; }
    QLabel* status_label() const { return status_label_; }

    void done(int code) override;

  private:
    void _build_ui();
    void _set_status(const QString& text);
    void _set_detail(const LookupEntry* entry);
    void _clear_results();
    void _on_tv_select();
    void _on_search();
    void _on_done(std::vector<LookupEntry> entries);
    void _on_error(const QString& message);
    void _on_insert();
    void _on_cancel();
    void _on_direct_insert();
    void _on_550_search(QListWidgetItem* item);
    void _on_row_activated();
    const LookupEntry* _selected_entry() const;

    const LookupDef& def_;
    ServiceEndpoints endpoints_;
    std::optional<LookupResult> result_;
    std::vector<LookupEntry> entries_;
    std::function<void(const LookupResult&)> on_direct_insert_;
    Generation generation_;

    QList<QLineEdit*> query_entries_;
    QPushButton* search_button_ = nullptr;
    QTreeWidget* table_ = nullptr;
    QPlainTextEdit* detail_text_ = nullptr;
    QListWidget* related_list_ = nullptr;
    QLabel* status_label_ = nullptr;
    QPushButton* insert_button_ = nullptr;
    QPushButton* direct_insert_button_ = nullptr;
    QPushButton* close_button_ = nullptr;
};

}  // namespace orb
