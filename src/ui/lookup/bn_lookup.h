#pragma once
// The joint bibliographic lookup behind the main window's "Znajdź ID/ISBN": one search by kind of
// work, author, title and publisher in the Fostra catalogue (verified records only) and in the
// National Library's bibliographic data. The user picks one row and the dialog hands back its
// National Library record identifier and ISBN; the main window then searches by them.
//
//   BnLookupParentLink link{.read_fostra_auth = [this] { return read_auth(); },
//                           .can_moderate_fostra = [this] { return is_moderator(); }};
//   BnLookupDialog dialog(endpoints, link, bn_lookup_limit, this);
//   dialog.exec();
//   if (const auto& found = dialog.lookup_result()) _apply_bn_lookup_result(found->bn_id, found->isbn);
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "services/api/fostra_types.h"
#include "services/service_endpoints.h"
#include "ui/background.h"

class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace orb {

// Every request of the lookup gives up after this long: the user is waiting in front of the dialog.
inline constexpr int LOOKUP_FOSTRA_TIMEOUT_MS = 3000;
inline constexpr int LOOKUP_BN_TIMEOUT_MS = 3000;

// The row limit when the caller names none (the configuration's lookup.bn_lookup_limit default).
inline constexpr int BN_LOOKUP_DEFAULT_LIMIT = 100;

// What the dialog hands back on insert: the chosen row's identifier and ISBN/ISSN, trimmed; either
// may be empty.
struct BnLookupResult {
    QString bn_id;
    QString isbn;
};

// What the dialog asks of the window that opened it, on the user-interface thread, each time a
// search starts. Either may be left empty; an empty one, or one that throws, answers "no account"
// and "not a moderator".
struct BnLookupParentLink {
    // The catalogue account from the configuration; nothing when there is none.
    std::function<std::optional<FostraAuth>()> read_fostra_auth = {};
    // True when catalogue access is verified and the user's level is 1 or 2 (administrator,
    // moderator): the catalogue part of the search then has no row limit.
    std::function<bool()> can_moderate_fostra = {};
};

// One row of the result table, in the order of its columns.
struct BnLookupRow {
    QString source;  // "Orbisca" or "BN"
    QString status;  // legacy vocabulary; "niezweryfikowany" for National Library rows
    QString bn_id;   // IDBN
    QString isbn;    // ISBN/ISSN
    QString kind;    // kind of work, as a label where the catalogue's code has one
    QString title;
    QString author;
    QString publisher;

    bool operator==(const BnLookupRow&) const = default;
};

// Everything one search needs, taken when it starts; the background work reads nothing else.
struct BnLookupQuery {
    QString author;
    QString title;
    QString publisher;
    QString kind_label;                // the chosen kind of work, as offered
    std::optional<QString> kind_code;  // its catalogue code, when the catalogue has one
    std::optional<FostraAuth> auth;    // nothing: the catalogue is not asked
    bool unlimited = false;            // the catalogue part without a row limit
    int limit = BN_LOOKUP_DEFAULT_LIMIT;
    QString bn_base_url;
    QString fostra_api_url;
};

// One part of a search: its rows, and its error line when it could not give all it was asked for,
// so that the rows it could not give are not taken for records the source lacks.
struct BnLookupPart {
    QList<BnLookupRow> rows;
    QStringList errors;  // "Fostra: {message}" or "BN: {message}"; empty when it answered
};

struct BnLookupOutcome {
    QList<BnLookupRow> rows;  // catalogue rows first, then the National Library's
    bool unlimited = false;
    // The error lines of the parts that failed, the National Library's first, each search's own.
    QStringList errors;
};

// The kinds of work the dialog offers, in order; "Książki" is the default.
const QStringList& bn_lookup_work_types();
inline constexpr const char* BN_LOOKUP_DEFAULT_WORK_TYPE = "Książki";

// The catalogue's code of a kind-of-work label (compared in lower case), or nothing when the
// catalogue has no such kind.
std::optional<QString> _work_type_pl_to_code(const QString& label);
// The label of a catalogue code, or the code itself when the catalogue's table lacks it.
QString _work_type_code_to_pl(const QString& code);

// The catalogue part: verified records of every search variant (the title, then the author, or the
// publisher alone when neither is given), each record once, of the chosen kind when it has a
// code. A variant that fails gives no rows and the next is still searched; the first failure
// becomes the part's error line. Without an account the catalogue is not asked (no line). Never
// throws.
BnLookupPart _search_fostra_rows(const BnLookupQuery& query);
// The National Library part: up to `limit` items (at least 1), one page up to 100, else every page
// cut to the limit. An answer of 200 that is no list of records (on any page) keeps the rows read
// before it and gives the line "BN: " BN_UNREADABLE_LIST; an empty answer is no record. Throws
// UserError when the service fails otherwise (a status other than 200, no connection, too late).
BnLookupPart _search_bn_rows(const BnLookupQuery& query);
// Both parts, the catalogue's first. Throws as _search_bn_rows: a National Library part that
// fails so fails the whole search.
BnLookupOutcome run_bn_lookup(const BnLookupQuery& query);

class BnLookupDialog : public QDialog {
    Q_OBJECT

  public:
    // `default_limit`: the row limit of both sources (at least 1); the window is modal over `parent`.
    explicit BnLookupDialog(ServiceEndpoints endpoints, BnLookupParentLink link = {},
                            int default_limit = BN_LOOKUP_DEFAULT_LIMIT, QWidget* parent = nullptr);

    // The chosen row after insert; nothing when the dialog was cancelled or closed. (QDialog's own
    // result() is the exec() code.)
    const std::optional<BnLookupResult>& lookup_result() const { return result_; }
    int default_limit() const { return default_limit_; }

    void on_search();
    void on_insert();
    void on_cancel();
    // `errors`: the error lines of a part that failed, shown above the results.
    void _on_search_done(const QList<BnLookupRow>& rows, bool unlimited, const QStringList& errors = {});
    void _on_search_error(const QString& message);

    // The query a search started now would run (the form's values and the parent's answers).
    BnLookupQuery _current_query() const;

    void done(int code) override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void _build_ui();
    void _set_status(const QString& message);
    QWidget* _box_parent();
    void _clear_results();
    void _on_select();
    std::optional<FostraAuth> _read_fostra_auth() const;
    bool _can_moderate_fostra() const;

    ServiceEndpoints endpoints_;
    BnLookupParentLink link_;
    int default_limit_;
    std::optional<BnLookupResult> result_;
    // Advanced when the dialog closes: an outcome still on its way is then dropped.
    Generation search_generation_;

    QComboBox* kind_combo_ = nullptr;
    QLineEdit* author_entry_ = nullptr;
    QLineEdit* title_entry_ = nullptr;
    QLineEdit* publisher_entry_ = nullptr;
    QPushButton* search_button_ = nullptr;
    QPushButton* insert_button_ = nullptr;
    QPushButton* close_button_ = nullptr;
    QLabel* failures_label_ = nullptr;
    QTreeWidget* results_ = nullptr;
    QLabel* status_label_ = nullptr;
};

}  // namespace orb
