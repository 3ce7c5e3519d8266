#pragma once
// The main window: finds a record by ISBN or National Library identifier, owns the current record
// and shows it field by field and as raw bytes. The other roads (files, sending, moderation,
// covers, editor, lookup, settings) start from its buttons.
#include <QByteArray>
#include <QMainWindow>
#include <QMap>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "marc/marc_record.h"
#include "marc/marc_rules.h"
#include "services/api/fostra_types.h"
#include "services/catalogue_holdings.h"
#include "services/config_store.h"
#include "services/record_in_window.h"
#include "services/service_endpoints.h"
#include "ui/background.h"
#include "ui/record_save.h"
#include "ui/record_search.h"
#include "ui/record_verification.h"

class QBoxLayout;
class QCloseEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTemporaryDir;
class QPushButton;
class QTreeWidget;

namespace orb {

inline constexpr const char* APP_NAME = "Orbisca Fostra - Velmora";
inline constexpr const char* APP_VERSION = "v0.14.0";
inline constexpr const char* APP_YEAR = "2026";

// Buttons whose enabled state follows the record's roads.
enum class Control {
    SaveMrc,
    LoadMrc,
    EditMarc,
    SendToFostra,
    RecordReview,
    Settings,
    FindIdIsbn,
    CoverLoad,
    CoverSaveAs,
    CoverClear,
    ApproveRecord,
    RejectRecord,
};

class App : public QMainWindow {
    Q_OBJECT

  public:
    // `endpoints`: the service addresses (tests point them at fakes on 127.0.0.1). The configuration
    // is read with load_config, from where PROGRAMDATA and APPDATA point. `bn_lookup_ready` is
    // false when the start-up could not prepare the bibliographic lookup: "Znajdź ID/ISBN" then
    // stays disabled for the run.
    explicit App(ServiceEndpoints endpoints = ServiceEndpoints::defaults(), bool bn_lookup_ready = true,
                 QWidget* parent = nullptr);
    ~App() override;

    // Shows the text in the status line and redraws it at once, so that it is visible before a
    // blocking call that follows.
    void set_status(const QString& message);

    // Fills the field list (one row per field, in record order) and the raw view.
    void render_record(const MarcRecord& record, const QByteArray& bytes);
    // Shows the first selected field of the output record in the detail box.
    void on_field_select();
    void _clear_views();

    // Key filters: true when the entry's whole proposed text may stand.
    static bool _validate_isbn_chars(const QString& proposed);
    static bool _validate_bn_id_chars(const QString& proposed);

    void on_search();
    void on_search_bn_id();
    void _lock_ui_for_search();
    void _unlock_ui_after_search();

    // Loads a chosen record into the window, or reports that there is none (no bytes or record).
    // `searched_isbn`: the cleaned ISBN of the ISBN search whose candidate it is (empty for every
    // other load), which the editor is given as its prefill while the entry still reads it.
    void _on_search_done(const QString& isbn, const QString& bn_id, const std::optional<QByteArray>& data,
                         const std::optional<ParsedRecord>& parsed, const QString& source_label,
                         const QString& searched_isbn = QString());
    // Reports a chosen record that cannot be read.
    void _on_search_error(const QString& message);

    // The search's result on the user-interface thread: the candidates (catalogue records first,
    // the National Library record last) are offered in the candidate choice, also when there is
    // only one; with none the user is told "Brak danych" and then shown the error lines.
    void _on_search_candidates(const SearchOutcome& outcome);
    // The cover of a chosen record (at least `source` and `cover_url`; `bn_id` and `isbn` name its
    // file): a catalogue record with a cover link gets it downloaded in the background, any other
    // none. The previous record's cover is never carried over.
    void _load_cover_for_selected_record(const CandidateMeta& meta);

    // ---- Covers (cover_box.cpp) ----
    // Makes the file (or nothing) the cover and shows its status text and preview, or the
    // placeholder's.
    void _set_cover_preview(const std::optional<QString>& path);
    void on_load_cover();     // "Wczytaj…"
    void on_clear_cover();    // "Wyczyść"
    void on_save_cover_as();  // "Zapisz na dysku…"
    // The absolute address of a cover link; relative links are on the catalogue's web site.
    QString _resolve_cover_url(const QString& link) const;
    // Starts the background download of the cover; its outcome counts only while the cover is
    // still the one it was started for.
    void _download_cover_from_url(const QString& address, const QString& stem);
    // The chosen cover when its file exists, else the placeholder when it exists, else empty.
    QString _cover_to_send() const;
    // The cover a send or a registration carries, with the digest of its bytes: the cover in the
    // box, chosen with "Wczytaj…" or downloaded, as its file held it then; else the placeholder
    // (else none). A replace of the draft `replace_id` carries the draft's kept cover instead,
    // unless the cataloguer chose another cover or cleared it. Throws InputError when that file is
    // gone, unreadable or no longer holds those bytes: nothing goes then, least of all the
    // placeholder in its place.
    CoverToSend _cover_with_digest(std::optional<qint64> replace_id = std::nullopt) const;
    // A downloaded cover of the review draft in the window is copied to a file of its own, kept
    // with the draft's form: later downloads and other records leave it as it is.
    void _keep_draft_cover(const QString& downloaded, const QByteArray& bytes);
    // The cover changes hands: a download still on its way is dropped, and the box, which said it
    // was downloading, tells of the cover it holds again.
    void _drop_cover_download();

    // ---- Files and sending (record_save.cpp) ----
    void on_load_mrc();        // "Wczytaj .mrc"
    void on_save();            // "Zapisz .mrc"
    void on_send_to_fostra();  // "Wyślij do Katalogu Fostry"
    // The save-time registration; gives the record and bytes to write (a file of several records
    // whole). When the user may send, every form of the content whose create got no answer is
    // asked about first. When the window then knows a form of the record's content that the
    // catalogue holds (a send, an earlier registration, a send the catalogue refused as a record it
    // holds, a digest the catalogue was found to hold, a record that came from the catalogue), that
    // form comes back: nothing is created. Else, when the user may send: a form whose create got no
    // answer and whose question failed is created as it is, and comes back, so the catalogue keeps
    // one record of the content; else the digest of the form the window last had of the content is
    // asked about (held: it comes back); not held, that form gets a new 001 (in its first record)
    // and is created in the catalogue.
    std::pair<MarcRecord, QByteArray> _prepare_record_for_save_with_hash_sync(const MarcRecord& record,
                                                                              const QByteArray& bytes);
    // Whether the catalogue holds a record with the bytes' MD5 digest, with that record's
    // identifier; a question that fails is told apart from "not held" (Held::Unknown), and the
    // callers that must not double a record treat it so.
    DigestAnswer _hash_exists_in_fostra(const FostraAuth& auth, const QByteArray& bytes) const;
    QString _normalized_current_id_for_send() const;
    bool _set_record_001_first(MarcRecord& record, const QString& value) const;
    // The output record's 001 becomes the send identifier (the views are not rendered again).
    void _sync_record_001_before_send();
    // The description sent with the output record; throws ServiceError without one.
    FostraMeta _best_effort_extract_metadata() const;

    // "Znajdź ID/ISBN": the bibliographic lookup with the configured row limit; its result fills
    // the entries and runs a search.
    void on_open_bn_lookup();
    // lookup.bn_lookup_limit as a whole number; missing, not a whole number or below 1: 100.
    int _bn_lookup_limit() const;

    // ---- Access levels and moderation (moderation.cpp) ----
    // The catalogue account of the configuration (login and key trimmed, missing ones empty).
    FostraAuth _read_fostra_auth() const;

    // Access levels: a verified user of levels 1-3 may send, of levels 1-2 may also moderate.
    bool _can_send_to_fostra() const;
    bool _can_moderate_fostra() const;
    // Asks the catalogue who the user is (blocking, up to 10 s), shows or hides the send and
    // moderation controls, and with feedback greets the user or explains read mode in the status
    // line; with the pop-up also in a box when access is limited.
    void _refresh_fostra_access(bool show_feedback = true, bool show_popup = false);
    // True when the user may send / moderate; else a warning box and false.
    bool _assert_fostra_send_allowed();
    bool _assert_fostra_moderation_allowed();

    // "Weryfikacja rekordów": the review list; a chosen record is loaded as the review record.
    void on_open_record_verification();
    // A record chosen in the review list becomes the loaded record and the review record.
    void _load_review_choice(const ReviewRecordChoice& choice);
    // "Zatwierdź rekord" (a draft is handed on to review instead) and "Odrzuć rekord".
    void on_approve_record();
    void on_reject_record();

    // "Ustawienia": the settings dialog over a freshly loaded configuration; afterwards the
    // configuration is loaded again and access is checked again (greeting, no pop-up).
    void on_settings();

    bool fostra_access_verified() const { return fostra_access_verified_; }
    const std::optional<int>& fostra_user_lvl() const { return fostra_user_lvl_; }
    bool fostra_connection_error() const { return fostra_connection_error_; }
    const QString& fostra_access_message() const { return fostra_access_message_; }

    // The loaded bytes parsed afresh, with those bytes. Throws InputError without loaded bytes or
    // when they do not parse.
    std::pair<MarcRecord, QByteArray> build_output_record() const;
    // Bytes come into the window (a search's candidate, a review draft, a file): they become the
    // loaded bytes and the output record, and are shown. `loaded.first` is their first record as
    // the caller already read it, so the bytes are not parsed again.
    void rebuild_preview(RecordInWindow::Load loaded);

    void on_clear_isbn();
    void on_clear_bn_id();
    void on_clear_data();

    void _on_open_about_dialog();

    // The editor's start: the record it edits (nothing: a new record), "edit" or "create", and the
    // ISBN it is prefilled with: the ISBN entry, cleaned, for a new record or for the record its own
    // ISBN search brought while the entry still reads that ISBN; else empty (the record's own 020).
    struct EditorStart {
        std::optional<MarcRecord> record;
        QString mode;
        QString isbn_prefill;
    };
    EditorStart _editor_start() const;
    // "Edytuj MARC21": the editor over the starting record, waited for; a saved result becomes the
    // output record.
    void on_edit_marc();
    // An edited record handed back by the editor becomes the output record (manual mode).
    void _accept_editor_result(const MarcRecord& record, const QByteArray& bytes);
    // An identifier and ISBN found by the bibliographic lookup fill the entries and run a search.
    void _apply_bn_lookup_result(const QString& bn_id, const QString& isbn);

    // Read access to the record the window holds.
    const std::optional<QByteArray>& marc_bytes() const { return record_.loaded_bytes(); }
    const std::optional<MarcRecord>& out_record() const { return record_.record(); }
    const std::optional<QByteArray>& out_bytes() const { return record_.bytes(); }
    const QString& current_isbn() const { return current_isbn_; }
    const QString& current_bn_id() const { return current_bn_id_; }
    bool manual_override() const { return record_.editor_result_stands(); }
    bool loaded_from_file() const { return record_.origin() == RecordOrigin::File; }
    const std::optional<qint64>& current_fostra_record_id() const { return current_fostra_record_id_; }
    const QString& current_fostra_record_status() const { return current_fostra_record_status_; }
    // The cover link of the chosen catalogue record, as the record gave it.
    const QString& cover_url() const { return cover_url_; }
    const std::optional<QString>& cover_path() const { return cover_path_; }
    const QString& cover_placeholder_path() const { return cover_placeholder_path_; }
    const QString& cover_cache_dir() const { return cover_cache_dir_; }
    // Where the placeholder and the downloaded covers are looked for (tests use folders of their own).
    void set_cover_placeholder_path(const QString& path);
    void set_cover_cache_dir(const QString& path) { cover_cache_dir_ = path; }
    const Config& cfg() const { return cfg_; }
    const std::filesystem::path& cfg_path() const { return cfg_path_; }

    // Whether the record's road wants the control enabled.
    bool control_wanted(Control control) const { return wanted_.value(control, false); }
    QPushButton* control_button(Control control) const { return controls_.value(control, nullptr); }

    // The form of the output record's content the catalogue holds or may hold (the lookup by
    // content); nothing when there is none or no output record.
    const KnownForm* held_record() const {
        return record_.has_form() ? holdings_.held_form(_record_in_window()) : nullptr;
    }
    // How long a send or a registration waits for the catalogue's create (tests shorten it).
    void set_send_timeout_ms(int ms) { send_timeout_ms_ = ms; }
    // How long a question by digest waits for the catalogue's answer (tests shorten it).
    void set_question_timeout_ms(int ms) { question_timeout_ms_ = ms; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A close asked for while a road runs (a blocking catalogue call, its boxes, the editor) is
    // kept and carried out when the road has ended.
    void closeEvent(QCloseEvent* event) override;

  private:
    void _build_window();
    void _build_search_row(QBoxLayout* parent);
    void _build_tools(QBoxLayout* parent);
    void _build_record_panes(QBoxLayout* parent);
    void _build_review_box(QBoxLayout* parent);
    void _build_status_box(QBoxLayout* parent);
    void _build_footer(QBoxLayout* parent);
    QPushButton* _make_control(Control control);
    void _set_control_wanted(Control control, bool wanted);

    // The record in the window as it goes to the catalogue and is saved: the form it holds, all its
    // records (the editor's result in place of the first), but a National Library answer, which
    // goes as its first record alone. The one reading of the record by the roads; only with a form.
    CatalogueRecord _record_in_window() const;

    void _after_save(const QString& path);
    void _save_record();
    void _send_record();
    // After the catalogue refused `sent` as a record it holds: the cover goes to that record when
    // the holdings let it (this window's own record, a cover the cataloguer chose for it, and a
    // question by digest right before that names the record), and the user is told; else the
    // refusal is shown with the reason the cover did not go. `go_on`: what the create's step said;
    // a close asked for ends it before its next request.
    void _send_cover_to_held(const FostraAuth& auth, const CatalogueRecord& sent, const CoverToSend& cover,
                             const FostraResult& refusal, bool go_on);
    // What a create's outcome (a send's, a registration's, a replace's) tells the lookup of the
    // record `sent` and of `cover`, which went with it: the one place the window learns it. `send`:
    // the send that made it (nothing: a save's registration); what a send left in the catalogue is
    // the form a later save of the same content writes.
    void _take_create_outcome(const CatalogueRecord& sent, const FostraResult& result,
                              const CoverToSend& cover, const std::optional<SendOf>& send);
    // Every form of the record's content whose create got no answer is asked about before a save or
    // a send: when the catalogue holds its digest it is held (and this window's own when the answer
    // lists an identifier the window knew for it). A failed question, or "not held", leaves it
    // unconfirmed, to be asked about again. Gives the answers taken together: held when one is,
    // else Unknown when a question failed, else Held::No (also without a question). The caller
    // takes the requests made meanwhile.
    DigestAnswer _confirm_unconfirmed(const FostraAuth& auth, const CatalogueRecord& in_window);
    // The registration's create of the record and bytes, which become the output record; its
    // outcome is reported in a warning when it is no success. Gives them back.
    std::pair<MarcRecord, QByteArray> _register_in_catalogue(const FostraAuth& auth, const MarcRecord& record,
                                                             const QByteArray& bytes);
    // The record held when the search started goes, with its identity: the search loaded nothing
    // in its place and the views no longer show it.
    void _drop_record_held_at_search_start();

    // Roads during which nothing else may change the record (the editor, a save, a send): a
    // search answer that arrives meanwhile waits for the road's end, and so does a close.
    void _run_road(const std::function<void()>& road);
    bool _road_running() const { return roads_running_ > 0; }
    // After a call that blocked the window: a close asked for meanwhile is taken now, before a
    // box that would make the window drop it; the clicks and keys made meanwhile are dropped.
    void _take_requests_made_while_blocked();
    // One blocking step of a road: runs the call (its failure passes on), then takes the requests
    // made meanwhile; true when the road may go on, false when a close was asked for, and the
    // road then stops before its next request (the registration's road goes on all the same).
    bool _blocking_step(const std::function<void()>& call);
    // Waits while a cover download runs (it ends within its own time-out); false when a close was
    // asked for meanwhile.
    bool _wait_for_cover_download();
    // A search's result: applied now, or kept until the running road has ended.
    void _search_answered(const SearchOutcome& outcome);

    void _on_enter_in_isbn();
    void _on_enter_in_bn_id();
    void _start_search(SearchRequest request, const QString& status);
    // moderation.cpp: the review record is let go, and its buttons disabled.
    void _forget_review_record();
    // moderation.cpp: one status change of the review record, asked, sent and reported.
    struct StatusChange;
    void _change_review_status(const StatusChange& change);

    ServiceEndpoints endpoints_;

    // The configuration as load_config gave it, and the file it came from.
    Config cfg_;
    std::filesystem::path cfg_path_;

    // The current record: where it came from, the bytes as loaded, its form, whether the editor's
    // result stands. Changed only through its verbs.
    RecordInWindow record_;
    QString current_isbn_;
    QString current_bn_id_;
    std::optional<qint64> current_fostra_record_id_;
    QString current_fostra_record_status_;
    // What the window knows the catalogue holds, for the whole run: every form of a content it has
    // had, found by the content of the record in the window (a later save writes the held form
    // again, a send of the same content sends it as it is; a form whose answer never came is asked
    // about before the next save or send), and whether a cover may go to a held record.
    CatalogueHoldings holdings_;
    int send_timeout_ms_ = SEND_TIMEOUT_MS;
    int question_timeout_ms_ = HASH_SEARCH_TIMEOUT_MS;
    // Set by every record that comes in beside a search's own choice (a file, the review list, the
    // editor), whether a search runs or not; cleared when a search starts. When the search ends it
    // tells that a record came in since it started: a search that loads nothing ("Brak danych", a
    // chosen record that cannot be read, a cancelled choice) leaves that record whole.
    bool record_came_since_search_start_ = false;
    // Roads running now.
    int roads_running_ = 0;
    // A close was asked for while a road ran.
    bool close_requested_ = false;
    // The search answer that arrived while a road ran.
    std::optional<SearchOutcome> held_search_outcome_;
    std::optional<QString> cover_path_;
    // Where the cover in the box came from, and the digest of its file's bytes then: what a send
    // carries only while the file still holds them.
    enum class CoverOrigin { None, Chosen, Downloaded };
    CoverOrigin cover_origin_ = CoverOrigin::None;
    std::optional<QString> cover_origin_md5_;
    // "Wyczyść" since the record came in: a replace carries the placeholder.
    bool cover_cleared_ = false;
    // The drafts' covers kept in files of their own, for the run.
    std::unique_ptr<QTemporaryDir> kept_covers_;
    int kept_cover_count_ = 0;
    QString cover_url_;
    QString cover_placeholder_path_;
    QString cover_cache_dir_;
    // Advanced whenever the cover changes hands (another record, cleared data, a cover chosen or
    // cleared by the user): a download still on its way for the older cover is dropped.
    Generation cover_generation_;
    // A download of the current generation is on its way (the box says "Pobieram okładkę...").
    bool cover_download_running_ = false;
    // The last download of the current generation failed otherwise than with "no such cover" (a
    // time-out, a server error, no image): the record's own cover is not known.
    bool cover_download_failed_ = false;
    bool bn_lookup_ready_ = true;

    // Outcome of the last catalogue access check: unknown (not verified) until the check runs.
    std::optional<int> fostra_user_lvl_;
    QString fostra_user_full_name_;
    QString fostra_user_email_;
    bool fostra_access_verified_ = false;
    bool fostra_connection_error_ = false;
    QString fostra_access_message_;

    // Advanced by every search that starts: only the newest search's result is shown.
    Generation search_generation_;

    QLineEdit* isbn_entry_ = nullptr;
    QLineEdit* bn_id_entry_ = nullptr;
    QPushButton* search_button_ = nullptr;
    QPushButton* search_bn_id_button_ = nullptr;
    QTreeWidget* field_list_ = nullptr;
    QPlainTextEdit* detail_box_ = nullptr;
    QPlainTextEdit* raw_view_ = nullptr;
    QLabel* cover_status_ = nullptr;
    QLabel* cover_preview_ = nullptr;
    QLabel* status_text_ = nullptr;
    QGroupBox* review_box_ = nullptr;
    QLabel* about_link_ = nullptr;
    QMap<Control, QPushButton*> controls_;
    QMap<Control, bool> wanted_;
};

}  // namespace orb
