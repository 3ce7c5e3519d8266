// "Wczytaj .mrc", "Zapisz .mrc" with its save-time registration, and "Wyślij do Katalogu Fostry".
// The catalogue calls here block the window while they run, as the cataloguer waits for them.
#include "ui/record_save.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

#include "marc/iso2709.h"
#include "marc/marc_rules.h"
#include "platform/errors.h"
#include "services/api/fostra_client.h"
#include "services/api/fostra_payload.h"
#include "services/http.h"
#include "ui/app.h"
#include "ui/file_dialogs.h"
#include "ui/message_boxes.h"
#include "ui/whole_file.h"

namespace orb {

namespace {

const char* const WORK_TYPE_NAMES[] = {
    "artykuł",
    "audiobook",
    "czasopismo",
    "dokument elektroniczny",
    "druk ulotny",
    "e-book",
    "film",
    "fotografia",
    "gazeta",
    "grafika",
    "gry i zabawki",
    "książka",
    "mapa",
    "muzyka",
    "nagrania dźwiękowe",
    "nuty",
    "obiekt trójwymiarowy",
    "praca dyplomowa",
    "rejestracje audio i video",
    "rysunek",
    "rękopis",
    "starodruk",
    "artykuły",
    "audiobooki",
    "czasopisma",
    "dokumenty elektroniczne",
    "druki ulotne",
    "e-booki",
    "filmy i seriale",
    "fotografie",
    "gazety",
    "grafiki",
    "książki",
    "mapy",
    "obiekty trójwymiarowe",
    "prace dyplomowe",
    "rysunki",
    "rękopisy",
    "starodruki",
};

// The catalogue's refusal of a create whose digest it already holds.
constexpr int HASH_HELD_STATUS = 409;
const char* const HASH_HELD_ERROR = "Rekord o tym hashu już istnieje.";

// The create was refused because the catalogue holds a record with exactly these bytes.
bool refused_as_held(const FostraResult& result) {
    return result.status_code == HASH_HELD_STATUS &&
           result.text.trimmed() == QString::fromUtf8(HASH_HELD_ERROR);
}

const QStringList MRC_OPEN_FILTERS{QStringLiteral("MARC (*.mrc *.marc)"),
                                   QStringLiteral("Wszystkie pliki (*)")};
const QStringList MRC_SAVE_FILTERS{QStringLiteral("MARC (*.mrc)"), QStringLiteral("Wszystkie pliki (*)")};

// Trimmed, without its final full stops, trimmed again.
QString without_final_stops(const QString& value) {
    QString v = value.trimmed();
    while (v.endsWith(QLatin1Char('.'))) v.chop(1);
    return v.trimmed();
}

// Every non-empty $a of every field of the tag, cleaned as above, each once (first kept).
QStringList distinct_a_values(const MarcRecord& record, const QString& tag) {
    QStringList out;
    for (const MarcField& field : record.fields_of(tag)) {
        for (const QString& value : field.values(QLatin1Char('a'))) {
            const QString v = without_final_stops(value);
            if (!v.isEmpty() && !out.contains(v)) out.append(v);
        }
    }
    return out;
}

// The non-empty $a, $b and $c values of the field, trimmed, in field order, joined by a blank.
QString address_of(const MarcField* field) {
    if (!field) return {};
    QStringList parts;
    for (const SubfieldPair& pair : field->subfields()) {
        if (pair.code != QLatin1Char('a') && pair.code != QLatin1Char('b') && pair.code != QLatin1Char('c'))
            continue;
        const QString v = pair.value.trimmed();
        if (!v.isEmpty()) parts.append(v);
    }
    return parts.join(QLatin1Char(' '));
}

QString first_non_empty(const QStringList& values) {
    for (const QString& v : values) {
        if (!v.isEmpty()) return v;
    }
    return {};
}

}  // namespace

const QStringList& work_type_names() {
    static const QStringList names = [] {
        QStringList out;
        for (const char* name : WORK_TYPE_NAMES) out.append(QString::fromUtf8(name));
        return out;
    }();
    return names;
}

QString send_identifier(const QString& current_bn_id) {
    return current_bn_id.section(QLatin1Char(','), 0, 0).trimmed();
}

QString registration_identifier(qint64 unix_seconds) {
    return QStringLiteral("VKR") + QString::number(unix_seconds);
}

bool set_record_001_first(MarcRecord& record, const QString& value) {
    const QString v = value.trimmed();
    if (v.isEmpty()) return false;
    record.remove_fields(QStringLiteral("001"));
    record.insert_at(0, MarcField::control(QStringLiteral("001"), v));
    return true;
}

FostraMeta record_meta(const MarcRecord& record, const RecordIdentity& identity) {
    FostraMeta meta;
    const MarcField* f001 = record.first_field(QStringLiteral("001"));
    meta[QStringLiteral("idek")] =
        first_non_empty({f001 ? f001->data().trimmed() : QString(), identity.send_id,
                         identity.current_isbn.trimmed(), QStringLiteral("IDEK-UNKNOWN")});
    meta[QStringLiteral("isbn")] = first_non_empty({identity.current_isbn, identity.isbn_entry.trimmed()});
    meta[QStringLiteral("title")] = first_non_empty(
        {get_first_subfield_a(record, QStringLiteral("245")), QStringLiteral("(brak tytułu)")});
    meta[QStringLiteral("author")] = first_non_empty(
        {get_first_subfield_a(record, QStringLiteral("100")), QStringLiteral("(brak autora)")});
    QString responsibility;
    if (const MarcField* f245 = record.first_field(QStringLiteral("245"))) {
        for (const QString& c : f245->values(QLatin1Char('c'))) {
            if (!c.trimmed().isEmpty()) {
                responsibility = c.trimmed();
                break;
            }
        }
    }
    meta[QStringLiteral("responsibility")] = responsibility;
    meta[QStringLiteral("series")] = QStringLiteral("-");
    QString address = address_of(record.first_field(QStringLiteral("264")));
    if (address.isEmpty()) address = address_of(record.first_field(QStringLiteral("260")));
    meta[QStringLiteral("publication_address")] = address;
    QStringList dbn;
    for (const QString& term : distinct_a_values(record, QStringLiteral("650")))
        dbn.append(QLatin1Char('\'') + term + QLatin1Char('\''));
    meta[QStringLiteral("dbn")] = dbn.join(QLatin1Char(','));
    meta[QStringLiteral("edition")] = QStringLiteral("-");
    meta[QStringLiteral("physical_description")] = get_first_subfield_a(record, QStringLiteral("300"));
    meta[QStringLiteral("content_note")] = get_description_from_520_970(record);
    meta[QStringLiteral("source")] = QStringLiteral("bn");
    meta[QStringLiteral("status")] = QStringLiteral("raw");
    QStringList kinds;
    for (const QString& term : distinct_a_values(record, QStringLiteral("380"))) {
        const QString lower = term.toLower();
        if (work_type_names().contains(lower) && !kinds.contains(lower)) kinds.append(lower);
    }
    meta[QStringLiteral("typ_dziela")] = kinds.join(QStringLiteral(", "));
    return meta;
}

QString default_mrc_name(const QStringList& names) {
    return first_non_empty(names + QStringList{QStringLiteral("record")}) + QStringLiteral(".mrc");
}

QString cover_not_sent_line(const CoverStep& step) {
    switch (step.way) {
        case CoverWay::NotThisWindows:
            return QStringLiteral(
                "Okładka nie została wysłana: ten rekord nie został utworzony w Katalogu Fostry z tego "
                "okna.");
        case CoverWay::NoNewCover:
            return QStringLiteral(
                "Okładka nie została wysłana: brak nowej okładki wczytanej dla tego rekordu.");
        case CoverWay::NotHeldThere:
            return QStringLiteral(
                       "Okładka nie została wysłana: Katalog Fostry nie przechowuje już tego rekordu pod ID "
                       "%1.")
                .arg(step.record_id);
        case CoverWay::NoIdentifier:
        case CoverWay::Ask:
        case CoverWay::Upload:
            break;
    }
    return QStringLiteral("Okładka nie została wysłana: nie udało się ustalić ID rekordu w Katalogu Fostry.");
}

QString first_chars(const QString& text, int count) {
    if (text.size() <= count) return text;
    QString cut = text.left(count);
    if (!cut.isEmpty() && cut.back().isHighSurrogate()) cut.chop(1);
    return cut;
}

// ---------------------------------------------------------------------------------------------
// The window's roads

void App::on_load_mrc() {
    const QString path = choose_file_to_open(this, QStringLiteral("Wczytaj rekord MARC21"), MRC_OPEN_FILTERS);
    if (path.isEmpty()) return;
    QByteArray bytes;
    std::optional<MarcRecord> first;
    try {
        bytes = read_whole_file(path);
        first = parse_first_record(bytes).record;
    } catch (const UserError& e) {
        show_error(this, QStringLiteral("Błąd"),
                   QStringLiteral("Nie udało się wczytać rekordu MARC21:\n") + e.message());
        return;
    }
    manual_override_ = false;
    _forget_review_record();
    // Another record: a cover download still on its way belongs to the previous one.
    _drop_cover_download();
    // A cover still in the box stays the one the send carries, but it was chosen for another
    // record: it never goes to a record the catalogue holds.
    holdings_.another_record();
    record_came_since_search_start_ = true;
    marc_bytes_ = bytes;
    loaded_from_file_ = true;
    current_isbn_.clear();
    current_bn_id_.clear();
    _set_control_wanted(Control::SaveMrc, true);
    _set_control_wanted(Control::SendToFostra, true);
    // The output record is the first record parsed above: the file's bytes are parsed once.
    out_record_ = std::move(first);
    out_bytes_ = marc_bytes_;
    render_record(*out_record_, *out_bytes_);
    set_status(QStringLiteral("Wczytano rekord z pliku: %1").arg(path));
}

void App::on_save() {
    // A road: a search that answers meanwhile (in the file dialog, during the registration) does
    // not put another record under the name the dialog offered.
    _run_road([this] { _save_record(); });
}

void App::_save_record() {
    if (manual_override_ && out_record_ && out_bytes_) {
        const QString path = choose_file_to_save(
            this, QStringLiteral("Zapisz plik MARC21"),
            default_mrc_name({current_isbn_, current_bn_id_, isbn_entry_->text().trimmed()}),
            QStringLiteral("mrc"), MRC_SAVE_FILTERS);
        if (path.isEmpty()) return;
        try {
            auto [record, bytes] = _prepare_record_for_save_with_hash_sync(*out_record_, *out_bytes_);
            out_record_ = std::move(record);
            out_bytes_ = std::move(bytes);
            write_whole_file(path, *out_bytes_);
        } catch (const UserError& e) {
            show_error(this, QStringLiteral("Błąd"),
                       QStringLiteral("Nie udało się zapisać pliku:\n") + e.message());
            return;
        }
        _after_save(path);
        return;
    }

    if (!marc_bytes_) return;
    const QString path = choose_file_to_save(this, QStringLiteral("Zapisz plik MARC21"),
                                             default_mrc_name({current_isbn_, current_bn_id_}),
                                             QStringLiteral("mrc"), MRC_SAVE_FILTERS);
    if (path.isEmpty()) return;
    try {
        auto [fresh, loaded] = build_output_record();
        if (!out_record_ || !out_bytes_ || *out_bytes_ == loaded) {
            // Unchanged since it was loaded: written as it came, and the catalogue is not asked.
            if (!out_record_ || !out_bytes_) {
                out_record_ = std::move(fresh);
                out_bytes_ = std::move(loaded);
            }
        } else if (loaded_from_file_) {
            out_record_ = std::move(fresh);
            out_bytes_ = std::move(loaded);
        } else {
            // A send has set 001: the record as loaded is registered (or found) instead.
            auto [record, bytes] = _prepare_record_for_save_with_hash_sync(fresh, loaded);
            out_record_ = std::move(record);
            out_bytes_ = std::move(bytes);
        }
        write_whole_file(path, *out_bytes_);
    } catch (const UserError& e) {
        show_error(this, QStringLiteral("Błąd zapisu"), e.message());
        return;
    }
    _after_save(path);
}

void App::_after_save(const QString& path) {
    render_record(*out_record_, *out_bytes_);
    set_status(QStringLiteral("Zapisano: %1").arg(path));
    show_info(this, QStringLiteral("OK"), QStringLiteral("Zapisano plik:\n") + path);
}

std::pair<MarcRecord, QByteArray> App::_prepare_record_for_save_with_hash_sync(const MarcRecord& record,
                                                                               const QByteArray& bytes) {
    // Created once already (by a send or an earlier save): written as it was created, so that no
    // save makes a second catalogue record of it, whatever digest it is asked by.
    if (const auto& held = holdings_.registered()) return {held->record, held->bytes};
    if (!_can_send_to_fostra()) return {record, bytes};
    // The questions below block the window for up to 50 s: it is drawn again first, status line
    // included, rather than left with the hole of the save dialog that has just closed.
    repaint();
    const FostraAuth auth = _read_fostra_auth();
    // The last send or registration got no answer: the catalogue may have created that record.
    const DigestAnswer unconfirmed = _confirm_unconfirmed(auth);
    if (const auto& held = holdings_.registered()) return {held->record, held->bytes};
    if (holdings_.unconfirmed() && unconfirmed.held == DigestAnswer::Held::Unknown) {
        // The catalogue could not say whether it holds it: it is created again as it is, and the
        // catalogue, which tells records by their digest, takes it or refuses it as held. A
        // renumbered copy would be a second record of the content.
        const CatalogueRecord as_it_is = *holdings_.unconfirmed();
        return _register_in_catalogue(auth, as_it_is.record, as_it_is.bytes);
    }
    const DigestAnswer held = _hash_exists_in_fostra(auth, bytes);
    _take_requests_made_while_blocked();
    if (held.held == DigestAnswer::Held::Yes) {
        // The catalogue has this very record: an unchanged round trip through the editor later
        // hands back the same content, which then stays this record. A failed question counts as
        // "not held": the record is registered once more.
        holdings_.found_held({record, bytes}, held.id);
        return {record, bytes};
    }

    MarcRecord renumbered = record;
    if (!_set_record_001_first(renumbered, registration_identifier(QDateTime::currentSecsSinceEpoch())))
        return {record, bytes};
    QByteArray new_bytes;
    try {
        new_bytes = iso2709::write(renumbered);
    } catch (const UserError&) {
        return {renumbered, bytes};
    }
    // The file carries the new 001 whatever the catalogue answers.
    return _register_in_catalogue(auth, renumbered, new_bytes);
}

std::pair<MarcRecord, QByteArray> App::_register_in_catalogue(const FostraAuth& auth,
                                                              const MarcRecord& record,
                                                              const QByteArray& bytes) {
    out_record_ = record;
    out_bytes_ = bytes;
    FostraMeta meta = _best_effort_extract_metadata();
    meta[QStringLiteral("hash")] = md5_hex(bytes);
    std::optional<FostraResult> result;
    CoverToSend cover;
    QString failure;
    try {
        cover = _cover_with_digest();
        result = send_to_fostra(auth, endpoints_.fostra_api_url, meta, bytes, cover.path, send_timeout_ms_,
                                std::nullopt);
    } catch (const ServiceError& e) {
        // No answer came: the catalogue may hold the record all the same, and the next save or
        // send asks it first.
        holdings_.unanswered({record, bytes});
        failure = e.message();
    } catch (const UserError& e) {
        failure = e.message();  // nothing was sent
    }
    _take_requests_made_while_blocked();
    if (!result) {
        show_warning(this, QStringLiteral("Fostra"),
                     QStringLiteral("Nie udało się zapisać nowego hash w bazie: %1").arg(failure));
    } else if (result->ok) {
        holdings_.created({record, bytes}, result->record_id, cover, result->cover_sent);
    } else if (refused_as_held(*result)) {
        // The catalogue has these very bytes: what the registration is for.
        holdings_.refused_as_held({record, bytes});
    } else {
        show_warning(
            this, QStringLiteral("Fostra"),
            QStringLiteral("Nie udało się zapisać nowego hash w bazie (HTTP %1).").arg(result->status_code));
    }
    return {record, bytes};
}

DigestAnswer App::_confirm_unconfirmed(const FostraAuth& auth) {
    if (!holdings_.unconfirmed()) return {DigestAnswer::Held::No, std::nullopt};
    const CatalogueRecord unconfirmed = *holdings_.unconfirmed();
    const DigestAnswer answer = _hash_exists_in_fostra(auth, unconfirmed.bytes);
    _take_requests_made_while_blocked();
    // Found by its digest: held, but as no record of this window's own making, as the answer that
    // would have named it never came.
    if (answer.held == DigestAnswer::Held::Yes) holdings_.found_held(unconfirmed, answer.id);
    return answer;
}

DigestAnswer App::_hash_exists_in_fostra(const FostraAuth& auth, const QByteArray& bytes) const {
    const QString digest = md5_hex(bytes);
    QList<FostraSearchRow> rows;
    try {
        FostraSearchFilters filters;
        filters.record_hash = digest;
        rows = search_fostra_catalog(auth, endpoints_.fostra_api_url, filters, HASH_SEARCH_LIMIT,
                                     question_timeout_ms_);
    } catch (const std::exception&) {
        return {};
    }
    for (const FostraSearchRow& row : rows) {
        if (!row.is_object() || !row.contains("hash")) continue;
        if (_json_text(row["hash"]).trimmed().toLower() != digest) continue;
        std::optional<qint64> id;
        if (row.contains("id")) id = _json_whole_number(row["id"]);
        if (id && *id <= 0) id.reset();
        return {DigestAnswer::Held::Yes, id};
    }
    return {DigestAnswer::Held::No, std::nullopt};
}

QString App::_normalized_current_id_for_send() const { return send_identifier(current_bn_id_); }

bool App::_set_record_001_first(MarcRecord& record, const QString& value) const {
    return set_record_001_first(record, value);
}

void App::_sync_record_001_before_send() {
    const QString id = _normalized_current_id_for_send();
    if (!out_record_ || id.isEmpty()) return;
    if (!_set_record_001_first(*out_record_, id)) return;
    try {
        out_bytes_ = iso2709::write(*out_record_);
    } catch (const UserError&) {
        // The old bytes stay; they are still a whole record.
    }
}

FostraMeta App::_best_effort_extract_metadata() const {
    if (!out_record_) throw ServiceError(QStringLiteral("Brak rekordu do wysyłki."));
    return record_meta(*out_record_,
                       RecordIdentity{_normalized_current_id_for_send(), current_isbn_, isbn_entry_->text()});
}

CoverToSend App::_cover_with_digest() const {
    CoverToSend cover;
    cover.path = _cover_to_send();
    if (cover.path.isEmpty()) return cover;
    cover.placeholder = !cover_path_ || cover.path != *cover_path_;
    if (const std::optional<QByteArray> bytes = _read_cover_file(cover.path)) cover.md5 = md5_hex(*bytes);
    return cover;
}

void App::_send_cover_to_held(const FostraAuth& auth, const CatalogueRecord& sent, const CoverToSend& cover,
                              const FostraResult& refusal) {
    holdings_.refused_as_held(sent);
    const QString refused = QStringLiteral("HTTP %1\n\n%2")
                                .arg(refusal.status_code)
                                .arg(first_chars(refusal.text, SEND_REFUSAL_TEXT_CHARS));
    const auto refuse = [&](const QString& why) {
        set_status(QStringLiteral("Błąd wysyłki."));
        show_error(this, QStringLiteral("Błąd wysyłki"), refused + QStringLiteral("\n\n") + why);
    };
    CoverStep step = holdings_.cover_step(sent.bytes, cover);
    if (step.way == CoverWay::Ask) {
        // Closed during the create: no question and no upload follow it.
        if (close_requested_) {
            refuse(QString::fromUtf8(COVER_NOT_SENT_WINDOW_CLOSED));
            return;
        }
        // Right before the upload: the record under that identifier may have been replaced or
        // removed since, and the content held by another record.
        const DigestAnswer answer = _hash_exists_in_fostra(auth, sent.bytes);
        _take_requests_made_while_blocked();
        step = holdings_.cover_step(sent.bytes, cover, answer);
        holdings_.cover_question_answered(sent.bytes, answer);
        // Closed during the question: the upload does not follow it.
        if (step.way == CoverWay::Upload && close_requested_) {
            refuse(QString::fromUtf8(COVER_NOT_SENT_WINDOW_CLOSED));
            return;
        }
    }
    if (step.way != CoverWay::Upload) {
        refuse(cover_not_sent_line(step));
        return;
    }

    QString failure;
    try {
        _upload_cover(auth, endpoints_.fostra_api_url, step.record_id, cover.path, send_timeout_ms_);
    } catch (const http::TransportError& e) {
        // The upload may have gone through all the same.
        holdings_.cover_upload_unanswered(step.record_id);
        failure = QStringLiteral("Brak połączenia z API Fostra: %1").arg(e.message());
    } catch (const UserError& e) {
        failure = e.message();
    }
    _take_requests_made_while_blocked();
    if (!failure.isEmpty()) {
        // The record keeps the cover it held.
        set_status(QStringLiteral("Błąd wysyłki."));
        show_error(this, QStringLiteral("Błąd wysyłki"), failure);
        return;
    }
    holdings_.cover_uploaded(step.record_id, *cover.md5);
    set_status(QStringLiteral("Wysłano okładkę do Fostry OK."));
    show_info(this, QStringLiteral("OK"),
              QStringLiteral("Rekord jest już w Katalogu Fostry (ID %1): wysłano do niego okładkę, bez "
                             "tworzenia nowego rekordu.")
                  .arg(step.record_id));
}

void App::on_send_to_fostra() {
    _run_road([this] { _send_record(); });
}

void App::_send_record() {
    // The output record as it was before the send set its 001.
    std::optional<CatalogueRecord> before_send;
    bool failed = false;
    try {
        if (!out_record_ || !out_bytes_)
            throw ServiceError(QStringLiteral("Brak danych do wysyłki (najpierw pobierz/utwórz rekord)."));
        const FostraAuth auth = _read_fostra_auth();
        _refresh_fostra_access(false);
        _take_requests_made_while_blocked();
        // The window was closed during the check: nothing is sent, and the window closes.
        if (close_requested_) return;
        if (!_assert_fostra_send_allowed()) {
            _set_control_wanted(Control::SendToFostra, true);
            return;
        }
        const CoverToSend cover = _cover_with_digest();
        before_send = CatalogueRecord{*out_record_, *out_bytes_};
        // Shown from here on: the question about an unconfirmed record blocks the window too.
        set_status(QStringLiteral("Wysyłam do Katalogu Fostry..."));
        _set_control_wanted(Control::SendToFostra, false);
        repaint();
        _confirm_unconfirmed(auth);
        // Closed during the question: nothing is sent, and the window closes.
        if (close_requested_) return;
        _sync_record_001_before_send();
        // The content the catalogue holds, or may hold, goes as it is: the catalogue refuses it as
        // held (or takes it, when it never got it), and no second catalogue record is made of it
        // under the digest of a new 005.
        const CatalogueRecord sent = holdings_.what_to_send({*out_record_, *out_bytes_});
        out_record_ = sent.record;
        out_bytes_ = sent.bytes;
        const FostraMeta meta = _best_effort_extract_metadata();
        std::optional<qint64> replace_id;
        const qint64 review_id = current_fostra_record_id_.value_or(0);
        if (review_id > 0 && (current_fostra_record_status_ == QLatin1String("raw") ||
                              current_fostra_record_status_ == QLatin1String("draft"))) {
            replace_id = review_id;
        }
        // A close during the create leaves the record without its cover rather than keep the
        // closing window open for the upload.
        bool cover_held_back = false;
        const auto cover_may_follow = [this, &cover_held_back] {
            _take_requests_made_while_blocked();
            cover_held_back = close_requested_;
            return !cover_held_back;
        };
        FostraResult result;
        try {
            result = send_to_fostra(auth, endpoints_.fostra_api_url, meta, sent.bytes, cover.path,
                                    send_timeout_ms_, replace_id, cover_may_follow);
        } catch (const ServiceError&) {
            // No answer came (or the call stopped short of one): the catalogue may hold the record
            // as sent, and the next send asks it first (a save writes the registered record, when
            // there is one, else asks too). Empty credentials (an input error) send nothing.
            _take_requests_made_while_blocked();
            holdings_.unanswered(sent);
            throw;
        }
        _take_requests_made_while_blocked();
        if (result.ok) {
            // The review record now lives on as the new catalogue record: a second send makes another.
            if (replace_id) _forget_review_record();
            // The catalogue now holds the record exactly as sent, 001 included: later saves write
            // that one, whatever this window registered before.
            holdings_.created(sent, result.record_id, cover, result.cover_sent);
            QString text = QStringLiteral("Wysłano do Fostry. HTTP %1\n\n%2")
                               .arg(result.status_code)
                               .arg(first_chars(result.text, SEND_SUCCESS_TEXT_CHARS));
            if (cover_held_back)
                text += QStringLiteral("\n\n") + QString::fromUtf8(COVER_NOT_SENT_WINDOW_CLOSED);
            set_status(QStringLiteral("Wysłano do Fostry OK."));
            show_info(this, QStringLiteral("OK"), text);
        } else if (refused_as_held(result)) {
            // Refused because the catalogue holds a record with exactly these bytes: a cover chosen
            // since may follow it, when it is this window's own record.
            _send_cover_to_held(auth, sent, cover, result);
        } else {
            failed = true;
            set_status(QStringLiteral("Błąd wysyłki."));
            show_error(this, QStringLiteral("Błąd wysyłki"),
                       QStringLiteral("HTTP %1\n\n%2")
                           .arg(result.status_code)
                           .arg(first_chars(result.text, SEND_REFUSAL_TEXT_CHARS)));
        }
    } catch (const UserError& e) {
        failed = true;
        set_status(QStringLiteral("Błąd wysyłki."));
        show_error(this, QStringLiteral("Błąd wysyłki"), e.message());
    }
    // A failed send leaves the registered record the window's record: it is again the output
    // record, without the 001 the send set, so that an unchanged editor round trip keeps it.
    if (failed && holdings_.registered() && before_send) {
        out_record_ = std::move(before_send->record);
        out_bytes_ = std::move(before_send->bytes);
    }
    if (out_record_ && out_bytes_) _set_control_wanted(Control::SendToFostra, true);
}

}  // namespace orb
