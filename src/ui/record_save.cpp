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

// What a create that got no answer of the catalogue's (Unconfirmed) means, after why.
const char* const CREATE_NOT_CONFIRMED =
    "Nie wiadomo, czy rekord został zapisany w Katalogu Fostry; następna wysyłka lub zapis najpierw zapyta "
    "o niego Katalog Fostry.";
const char* const REPLACE_NOT_CONFIRMED =
    "Nie wiadomo, czy rekord do weryfikacji został zastąpiony; pozostaje on w oknie, a następna wysyłka "
    "najpierw zapyta o niego Katalog Fostry.";
const char* const REGISTRATION_NOT_CONFIRMED =
    "Następny zapis lub wysyłka najpierw zapyta o ten rekord Katalog Fostry.";
// The cover of such a create did not go.
const char* const COVER_NOT_SENT_NOT_CONFIRMED =
    "Okładka nie została wysłana: nie wiadomo, czy rekord jest w Katalogu Fostry.";
// A save whose question by digest got no answer: nothing is registered, so that no second
// catalogue record is made of a record the catalogue may hold.
const char* const DIGEST_NOT_KNOWN =
    "Nie zarejestrowano rekordu w Katalogu Fostry: nie udało się sprawdzić, czy Katalog już go ma. Plik "
    "zapisano bez nowego 001, a następny zapis zapyta o rekord ponownie.";
// A replace whose cover did not follow it because its answer never came, or was no answer of the
// catalogue's (a page, a gateway's).
const char* const REPLACE_MAY_HAVE_DROPPED_COVER =
    "Katalog Fostry mógł zastąpić rekord do weryfikacji bez jego okładki; ponowna wysyłka przywróci okładkę.";
// A cover in the box whose file no longer holds what it held when it came there.
const char* const COVER_FILE_CHANGED =
    "Nic nie zostało wysłane: plik okładki %1 zniknął, nie daje się odczytać albo zmienił się, odkąd "
    "okładka trafiła do okna. Wczytaj okładkę ponownie albo usuń ją przyciskiem „Wyczyść”.";
// A replace whose cover upload failed: the catalogue's replace may have dropped the old cover.
const char* const REPLACED_COVER_NOT_SENT =
    "Okładka nie została wysłana, więc rekord w Katalogu Fostry mógł stracić swoją okładkę.";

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
        case CoverWay::MakerUnknown:
            return QStringLiteral(
                "Okładka nie została wysłana: odpowiedź na wcześniejszą wysyłkę z tego okna nie "
                "dotarła, więc nie wiadomo, kto utworzył ten rekord w Katalogu Fostry.");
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
    qsizetype records = 0;
    try {
        bytes = read_whole_file(path);
        // Read in turn, so that the status line can tell the records of the file go together.
        iso2709::RecordsRead read = iso2709::read_records(bytes);
        records = read.records.size();
        first = std::move(read.records.first().record);
    } catch (const UserError& e) {
        show_error(this, QStringLiteral("Błąd"),
                   QStringLiteral("Nie udało się wczytać rekordu MARC21:\n") + e.message());
        return;
    }
    _forget_review_record();
    // Another record: a cover download still on its way belongs to the previous one.
    _drop_cover_download();
    // A cover still in the box stays the one the send carries, but it was chosen for another
    // record: it never goes to a record the catalogue holds.
    holdings_.another_record();
    // A form of its content the window has had: every record of the file, which goes and is saved
    // whole (in a form of the file's content the catalogue holds, when the window knows one).
    holdings_.came_in({*first, bytes}, false);
    record_came_since_search_start_ = true;
    // The output record is the first record parsed above: the file's bytes are parsed once.
    rebuild_preview({.origin = RecordOrigin::File,
                     .bytes = bytes,
                     .first = std::move(*first),
                     .records = records,
                     .searched_isbn = {}});
    current_isbn_.clear();
    current_bn_id_.clear();
    _set_control_wanted(Control::SaveMrc, true);
    _set_control_wanted(Control::SendToFostra, true);
    if (records > 1) {
        set_status(
            QStringLiteral("Wczytano rekord z pliku: %1 (rekordów: %2)").arg(path, QString::number(records)));
    } else {
        set_status(QStringLiteral("Wczytano rekord z pliku: %1").arg(path));
    }
}

void App::on_save() {
    // A road: a search that answers meanwhile (in the file dialog, during the registration) does
    // not put another record under the name the dialog offered.
    _run_road([this] { _save_record(); });
}

void App::_save_record() {
    if (record_.editor_result_stands() && record_.has_form()) {
        const QString path = choose_file_to_save(
            this, QStringLiteral("Zapisz plik MARC21"),
            default_mrc_name({current_isbn_, current_bn_id_, isbn_entry_->text().trimmed()}),
            QStringLiteral("mrc"), MRC_SAVE_FILTERS);
        if (path.isEmpty()) return;
        try {
            // The editor's record with the records that followed it, as it goes.
            const CatalogueRecord in_window = _record_in_window();
            if (const KnownForm* sent = holdings_.sent_form(in_window)) {
                // The record a send of it left in the catalogue, as that send sent it.
                record_.take_new_form(sent->form);
            } else {
                auto [record, bytes] =
                    _prepare_record_for_save_with_hash_sync(in_window.record, in_window.bytes);
                record_.take_new_form(record, bytes);
            }
            write_whole_file(path, *record_.bytes());
        } catch (const UserError& e) {
            show_error(this, QStringLiteral("Błąd"),
                       QStringLiteral("Nie udało się zapisać pliku:\n") + e.message());
            return;
        }
        _after_save(path);
        return;
    }

    if (!record_.loaded_bytes()) return;
    const QString path = choose_file_to_save(this, QStringLiteral("Zapisz plik MARC21"),
                                             default_mrc_name({current_isbn_, current_bn_id_}),
                                             QStringLiteral("mrc"), MRC_SAVE_FILTERS);
    if (path.isEmpty()) return;
    try {
        auto [fresh, loaded] = build_output_record();
        const CatalogueRecord as_loaded = form_as_it_goes(record_.origin(), fresh, loaded);
        if (const KnownForm* sent = holdings_.sent_form(as_loaded)) {
            // The record a send of it left in the catalogue, as that send sent it (a whole file's
            // bytes when the file went whole).
            record_.take_new_form(sent->form);
        } else if (!record_.has_form() || *record_.bytes() == loaded) {
            // Unchanged since it was loaded: written as it came, and the catalogue is not asked.
            if (!record_.has_form()) record_.take_new_form(fresh, loaded);
        } else if (record_.origin() == RecordOrigin::File) {
            record_.take_new_form(fresh, loaded);
        } else {
            // A send has set 001: the record as loaded is registered (or found) instead.
            auto [record, bytes] = _prepare_record_for_save_with_hash_sync(as_loaded.record, as_loaded.bytes);
            record_.take_new_form(record, bytes);
        }
        write_whole_file(path, *record_.bytes());
    } catch (const UserError& e) {
        show_error(this, QStringLiteral("Błąd zapisu"), e.message());
        return;
    }
    _after_save(path);
}

CatalogueRecord App::_record_in_window() const { return record_.as_it_goes(); }

void App::_after_save(const QString& path) {
    render_record(*record_.record(), *record_.bytes());
    set_status(QStringLiteral("Zapisano: %1").arg(path));
    show_info(this, QStringLiteral("OK"), QStringLiteral("Zapisano plik:\n") + path);
}

std::pair<MarcRecord, QByteArray> App::_prepare_record_for_save_with_hash_sync(const MarcRecord& record,
                                                                               const QByteArray& bytes) {
    const bool may_send = _can_send_to_fostra();
    std::optional<FostraAuth> auth;
    // Before the first question, which blocks the window: it is drawn again first, status line
    // included, rather than left with the hole of the save dialog that has just closed.
    const auto account = [&]() -> const FostraAuth& {
        if (!auth) {
            repaint();
            auth = _read_fostra_auth();
        }
        return *auth;
    };
    // The last send or registration got no answer: the catalogue may have created that record, and
    // the lookup below takes what the questions found.
    DigestAnswer unconfirmed{DigestAnswer::Held::No, {}};
    if (may_send && !holdings_.unanswered_forms({record, bytes}).empty()) {
        const FostraAuth& asking = account();
        _blocking_step([&] { unconfirmed = _confirm_unconfirmed(asking, {record, bytes}); });
    }
    // A form of this content the catalogue holds (sent, registered, refused as held, found by its
    // digest, or come from the catalogue): written as it is, so that no save makes a second
    // catalogue record of it, whatever digest it is asked by.
    const FormToGo go = holdings_.form_to_go({record, bytes});
    const CatalogueRecord form = go.form;
    if (go.held == KnownForm::Held::Yes) return {form.record, form.bytes};
    if (!may_send) return {record, bytes};
    // Its create got no answer: when the catalogue could not say whether it holds it, it is created
    // again as it is, and the catalogue, which tells records by their digest, takes it or refuses it
    // as held. A renumbered copy would be a second record of the content.
    if (go.held == KnownForm::Held::Unanswered && unconfirmed.held == DigestAnswer::Held::Unknown)
        return _register_in_catalogue(account(), form.record, form.bytes);
    // The form of this content the window had last (as it came in, not with an editor's 005) is
    // asked about, and registered when the catalogue does not hold it.
    DigestAnswer held;
    const FostraAuth& asking = account();
    _blocking_step([&] { held = _hash_exists_in_fostra(asking, form.bytes); });
    switch (held.held) {
        case DigestAnswer::Held::Yes:
            // The catalogue has this very record: it comes back, whatever road brings its content
            // again.
            holdings_.found_held(form, held.ids);
            return {form.record, form.bytes};
        case DigestAnswer::Held::Unknown:
            // The question failed or was answered by a page: the catalogue may hold the record, and a
            // new 001 would make a second one of it. Nothing is registered, the form stays as
            // little known as it was, and the next save asks again.
            show_warning(this, QStringLiteral("Fostra"), QString::fromUtf8(DIGEST_NOT_KNOWN));
            return {form.record, form.bytes};
        case DigestAnswer::Held::No:
            break;
    }

    MarcRecord renumbered = form.record;
    if (!_set_record_001_first(renumbered, registration_identifier(QDateTime::currentSecsSinceEpoch())))
        return {form.record, form.bytes};
    QByteArray new_bytes;
    try {
        // A file's new 001 goes to its first record; its other records stay as they are.
        new_bytes = with_first_record(renumbered, form.bytes);
    } catch (const UserError&) {
        return {renumbered, form.bytes};
    }
    // The file carries the new 001 whatever the catalogue answers.
    return _register_in_catalogue(account(), renumbered, new_bytes);
}

std::pair<MarcRecord, QByteArray> App::_register_in_catalogue(const FostraAuth& auth,
                                                              const MarcRecord& record,
                                                              const QByteArray& bytes) {
    record_.take_new_form(record, bytes);
    FostraMeta meta = _best_effort_extract_metadata();
    meta[QStringLiteral("hash")] = md5_hex(bytes);
    FostraResult result;
    // A close asked for meanwhile stops nothing here: the file is written in every case.
    CoverToSend cover;
    try {
        cover = _cover_with_digest();
        _blocking_step([&] {
            result = send_to_fostra(auth, endpoints_.fostra_api_url, meta, bytes, cover.path,
                                    send_timeout_ms_, std::nullopt);
        });
    } catch (const UserError& e) {
        // The cover's file is gone or changed since it came to the window: nothing is sent.
        result = FostraResult{.outcome = CreateOutcome::NothingSent, .text = e.message()};
    }
    _take_create_outcome({record, bytes}, result, cover, std::nullopt);
    switch (result.outcome) {
        case CreateOutcome::Created:
        case CreateOutcome::RefusedAsHeld:
            // Taken, or the catalogue has these very bytes: what the registration is for.
            break;
        case CreateOutcome::Unconfirmed: {
            // No word of the catalogue's: it may have created the record, and the next save or send
            // asks it by its digest.
            QString text =
                result.status_code > 0
                    ? QStringLiteral("Nie potwierdzono zapisu nowego hash w bazie (HTTP %1): %2")
                          .arg(result.status_code)
                          .arg(result.text)
                    : QStringLiteral("Nie udało się zapisać nowego hash w bazie: %1").arg(result.text);
            text += QLatin1Char(' ') + QString::fromUtf8(REGISTRATION_NOT_CONFIRMED);
            if (!cover.path.isEmpty())
                text += QStringLiteral("\n\n") + QString::fromUtf8(COVER_NOT_SENT_NOT_CONFIRMED);
            show_warning(this, QStringLiteral("Fostra"), text);
            break;
        }
        case CreateOutcome::Refused:
            show_warning(this, QStringLiteral("Fostra"),
                         QStringLiteral("Nie udało się zapisać nowego hash w bazie (HTTP %1).")
                             .arg(result.status_code));
            break;
        case CreateOutcome::NothingSent:
            show_warning(this, QStringLiteral("Fostra"),
                         QStringLiteral("Nie udało się zapisać nowego hash w bazie: %1").arg(result.text));
            break;
    }
    return {record, bytes};
}

void App::_take_create_outcome(const CatalogueRecord& sent, const FostraResult& result,
                               const CoverToSend& cover, const std::optional<SendOf>& send) {
    // What a send left in the catalogue, or may have left there, is the form a save of the content
    // writes; a replace's form takes the draft's identifier and its kept cover.
    switch (result.outcome) {
        case CreateOutcome::Created:
            // The catalogue now holds the record exactly as sent, 001 included: later saves and sends
            // take that one, whatever this window registered before.
            holdings_.created(sent, result.record_id, cover, result.cover == UploadOutcome::Done, send);
            break;
        case CreateOutcome::RefusedAsHeld:
            holdings_.refused_as_held(sent, send);
            break;
        case CreateOutcome::Unconfirmed:
            // The catalogue may hold it: the next save or send asks by its digest first.
            holdings_.unanswered(sent, send);
            break;
        case CreateOutcome::Refused:
        case CreateOutcome::NothingSent:
            // Nothing was stored.
            break;
    }
}

DigestAnswer App::_confirm_unconfirmed(const FostraAuth& auth, const CatalogueRecord& in_window) {
    DigestAnswer together{DigestAnswer::Held::No, {}};
    for (const CatalogueRecord& unconfirmed : holdings_.unanswered_forms(in_window)) {
        const DigestAnswer answer = _hash_exists_in_fostra(auth, unconfirmed.bytes);
        if (answer.held == DigestAnswer::Held::Yes) {
            // Found by its digest: held (this window's own only when the answer lists an identifier
            // the window knew for it), as the answer that would have named it never came.
            holdings_.found_held(unconfirmed, answer.ids);
            together.held = DigestAnswer::Held::Yes;
            together.ids += answer.ids;
        } else if (answer.held == DigestAnswer::Held::Unknown && together.held == DigestAnswer::Held::No) {
            together.held = DigestAnswer::Held::Unknown;
        }
    }
    return together;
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
    DigestAnswer answer{DigestAnswer::Held::No, {}};
    // Every row that holds the digest counts: the one this window created may come anywhere.
    for (const FostraSearchRow& row : rows) {
        if (!row.is_object() || !row.contains("hash")) continue;
        if (_json_text(row["hash"]).trimmed().toLower() != digest) continue;
        answer.held = DigestAnswer::Held::Yes;
        std::optional<qint64> id;
        if (row.contains("id")) id = _json_whole_number(row["id"]);
        if (id && *id > 0 && !answer.ids.contains(*id)) answer.ids.append(*id);
    }
    return answer;
}

QString App::_normalized_current_id_for_send() const { return send_identifier(current_bn_id_); }

bool App::_set_record_001_first(MarcRecord& record, const QString& value) const {
    return set_record_001_first(record, value);
}

void App::_sync_record_001_before_send() {
    const QString id = _normalized_current_id_for_send();
    if (!record_.record() || id.isEmpty()) return;
    MarcRecord record = *record_.record();
    if (!_set_record_001_first(record, id)) return;
    std::optional<QByteArray> bytes = record_.bytes();
    try {
        // The records after the first follow it as they stood.
        bytes = bytes ? with_first_record(record, *bytes) : iso2709::write(record);
    } catch (const UserError&) {
        // The old bytes stay; they are still a whole record.
    }
    record_.take_new_form(record, bytes.value_or(QByteArray()));
}

FostraMeta App::_best_effort_extract_metadata() const {
    if (!record_.record()) throw ServiceError(QStringLiteral("Brak rekordu do wysyłki."));
    return record_meta(*record_.record(),
                       RecordIdentity{_normalized_current_id_for_send(), current_isbn_, isbn_entry_->text()});
}

namespace {

// The cover file's bytes still have the digest they had when the cover came to the window; else
// InputError, and nothing goes.
void check_cover_file(const QString& path, const std::optional<QString>& md5) {
    std::optional<QByteArray> bytes;
    try {
        bytes = _read_cover_file(path);
    } catch (const UserError&) {
        // Unreadable: told below.
    }
    if (!bytes || !md5 || md5_hex(*bytes) != *md5)
        throw InputError(QString::fromUtf8(COVER_FILE_CHANGED).arg(path));
}

}  // namespace

CoverToSend App::_cover_with_digest(std::optional<qint64> replace_id) const {
    if (replace_id && cover_origin_ != CoverOrigin::Chosen && !cover_cleared_) {
        if (const DraftCover* kept = holdings_.draft_cover(*replace_id)) {
            check_cover_file(kept->path, kept->md5);
            return {kept->path, kept->md5, false};
        }
    }
    if (cover_origin_ != CoverOrigin::None && cover_path_) {
        check_cover_file(*cover_path_, cover_origin_md5_);
        return {*cover_path_, cover_origin_md5_, false};
    }
    CoverToSend cover;
    cover.path = _cover_to_send();
    if (cover.path.isEmpty()) return cover;
    cover.placeholder = !cover_path_ || cover.path != *cover_path_;
    if (const std::optional<QByteArray> bytes = _read_cover_file(cover.path)) cover.md5 = md5_hex(*bytes);
    return cover;
}

void App::_send_cover_to_held(const FostraAuth& auth, const CatalogueRecord& sent, const CoverToSend& cover,
                              const FostraResult& refusal, bool go_on) {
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
        if (!go_on) {
            refuse(QString::fromUtf8(COVER_NOT_SENT_WINDOW_CLOSED));
            return;
        }
        // Right before the upload: the record under that identifier may have been replaced or
        // removed since, and the content held by another record.
        DigestAnswer answer;
        go_on = _blocking_step([&] { answer = _hash_exists_in_fostra(auth, sent.bytes); });
        step = holdings_.cover_step(sent.bytes, cover, answer);
        holdings_.cover_question_answered(sent.bytes, answer);
        if (step.way == CoverWay::Upload && !go_on) {
            refuse(QString::fromUtf8(COVER_NOT_SENT_WINDOW_CLOSED));
            return;
        }
    }
    if (step.way != CoverWay::Upload) {
        refuse(cover_not_sent_line(step));
        return;
    }

    FostraUploadResult upload;
    try {
        // The cover as it was when it came to the window, or none.
        check_cover_file(step.cover.path, step.cover.md5);
        _blocking_step([&] {
            upload = _upload_cover(auth, endpoints_.fostra_api_url, step.record_id, step.cover.path,
                                   send_timeout_ms_);
        });
    } catch (const UserError& e) {
        upload.message = e.message();  // nothing was sent
    }
    // No answer, a page or a gateway's: the record may hold either cover.
    if (upload.outcome == UploadOutcome::Unknown) holdings_.cover_upload_unanswered(sent.bytes);
    if (upload.outcome != UploadOutcome::Done) {
        set_status(QStringLiteral("Błąd wysyłki."));
        show_error(this, QStringLiteral("Błąd wysyłki"), upload.message);
        return;
    }
    holdings_.cover_uploaded(sent.bytes, *step.cover.md5);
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
    // The output record as it was before the send set its 001: what the lookup by content takes.
    std::optional<CatalogueRecord> before_send;
    bool failed = false;
    try {
        if (!record_.has_form())
            throw ServiceError(QStringLiteral("Brak danych do wysyłki (najpierw pobierz/utwórz rekord)."));
        const FostraAuth auth = _read_fostra_auth();
        // Each blocking step below says whether to go on: a close asked for during it ends the
        // send before its next request (nothing is sent, the window closes).
        if (!_blocking_step([&] { _refresh_fostra_access(false); })) return;
        if (!_assert_fostra_send_allowed()) {
            _set_control_wanted(Control::SendToFostra, true);
            return;
        }
        std::optional<qint64> replace_id;
        const qint64 review_id = current_fostra_record_id_.value_or(0);
        if (review_id > 0 && (current_fostra_record_status_ == QLatin1String("raw") ||
                              current_fostra_record_status_ == QLatin1String("draft"))) {
            replace_id = review_id;
        }
        if (replace_id) {
            // The catalogue's replace may drop the draft's cover: the replace goes only with the
            // draft's cover known. A download still on its way is waited for.
            set_status(QStringLiteral("Wysyłam do Katalogu Fostry..."));
            _set_control_wanted(Control::SendToFostra, false);
            if (!_wait_for_cover_download()) return;
            // A cover of the draft kept since it came in goes in place of one not downloaded now.
            if (cover_download_failed_ && !holdings_.draft_cover(*replace_id)) {
                set_status(QStringLiteral("Błąd wysyłki."));
                show_error(this, QStringLiteral("Błąd wysyłki"), QString::fromUtf8(DRAFT_COVER_NOT_FETCHED));
                _set_control_wanted(Control::SendToFostra, true);
                return;
            }
        }
        const CoverToSend cover = _cover_with_digest(replace_id);
        before_send = _record_in_window();
        // Shown from here on: the question about an unconfirmed record blocks the window too.
        set_status(QStringLiteral("Wysyłam do Katalogu Fostry..."));
        _set_control_wanted(Control::SendToFostra, false);
        repaint();
        if (!_blocking_step([&] { _confirm_unconfirmed(auth, *before_send); })) return;
        // A form of this content the catalogue holds, or may hold, goes as it is: the catalogue
        // refuses it as held (or takes it, when it never got it), and no second catalogue record
        // is made of it under the digest of a new 005 or of the send's 001. Any other form gets
        // the send's 001.
        const FormToGo go = holdings_.form_to_go(*before_send);
        record_.take_new_form(go.form);
        if (go.held == KnownForm::Held::Unknown) _sync_record_001_before_send();
        const CatalogueRecord sent{*record_.record(), *record_.bytes()};
        const FostraMeta meta = _best_effort_extract_metadata();
        // A close during the create leaves the record without its cover rather than keep the
        // closing window open for the upload; on the replace road the upload belongs to the
        // create, or the draft would be left without its cover, and it follows.
        bool cover_held_back = false;
        const auto cover_may_follow = [&] {
            cover_held_back = !_blocking_step([] {}) && !replace_id;
            return !cover_held_back;
        };
        FostraResult result;
        const bool go_on = _blocking_step([&] {
            result = send_to_fostra(auth, endpoints_.fostra_api_url, meta, sent.bytes, cover.path,
                                    send_timeout_ms_, replace_id, cover_may_follow);
        });
        _take_create_outcome(sent, result, cover, SendOf{replace_id});
        switch (result.outcome) {
            case CreateOutcome::Created: {
                // The review record now lives on as the new catalogue record: a second send makes
                // another.
                if (replace_id) _forget_review_record();
                QString text = QStringLiteral("Wysłano do Fostry. HTTP %1\n\n%2")
                                   .arg(result.status_code)
                                   .arg(first_chars(result.text, SEND_SUCCESS_TEXT_CHARS));
                if (cover_held_back) {
                    text += QStringLiteral("\n\n") + QString::fromUtf8(COVER_NOT_SENT_WINDOW_CLOSED);
                } else if (replace_id && !cover.path.isEmpty() && result.cover != UploadOutcome::Done) {
                    text += QStringLiteral("\n\n") + QString::fromUtf8(REPLACED_COVER_NOT_SENT);
                }
                set_status(QStringLiteral("Wysłano do Fostry OK."));
                show_info(this, QStringLiteral("OK"), text);
                break;
            }
            case CreateOutcome::RefusedAsHeld:
                // Refused because the catalogue holds a record with exactly these bytes: a cover
                // chosen since may follow it, when it is this window's own record.
                _send_cover_to_held(auth, sent, cover, result, go_on);
                break;
            case CreateOutcome::Unconfirmed: {
                // No word of the catalogue's (no answer, a page, a gateway's): the record may be
                // there or not, and the next send or save asks it by its digest. A review record
                // stays the window's; no cover followed.
                failed = true;
                QString text = result.status_code > 0
                                   ? QStringLiteral("HTTP %1\n\n%2").arg(result.status_code).arg(result.text)
                                   : result.text;
                text += QStringLiteral("\n\n") +
                        QString::fromUtf8(replace_id ? REPLACE_NOT_CONFIRMED : CREATE_NOT_CONFIRMED);
                // A replace may have dropped the draft's cover, which the next send restores; any
                // other create simply went without its cover.
                if (!cover.path.isEmpty()) {
                    text +=
                        QStringLiteral("\n\n") + QString::fromUtf8(replace_id ? REPLACE_MAY_HAVE_DROPPED_COVER
                                                                              : COVER_NOT_SENT_NOT_CONFIRMED);
                }
                set_status(QStringLiteral("Błąd wysyłki."));
                show_error(this, QStringLiteral("Błąd wysyłki"), text);
                break;
            }
            case CreateOutcome::Refused:
                failed = true;
                set_status(QStringLiteral("Błąd wysyłki."));
                show_error(this, QStringLiteral("Błąd wysyłki"),
                           QStringLiteral("HTTP %1\n\n%2")
                               .arg(result.status_code)
                               .arg(first_chars(result.text, SEND_REFUSAL_TEXT_CHARS)));
                break;
            case CreateOutcome::NothingSent:
                failed = true;
                set_status(QStringLiteral("Błąd wysyłki."));
                show_error(this, QStringLiteral("Błąd wysyłki"), result.text);
                break;
        }
    } catch (const UserError& e) {
        failed = true;
        set_status(QStringLiteral("Błąd wysyłki."));
        show_error(this, QStringLiteral("Błąd wysyłki"), e.message());
    }
    // A failed send of a form the catalogue holds leaves the window's record as it was, without
    // the 001 the send set.
    const KnownForm* held = before_send ? holdings_.held_form(*before_send) : nullptr;
    if (failed && held && held->held() == KnownForm::Held::Yes) {
        record_.take_new_form(*before_send);
    }
    if (record_.has_form()) _set_control_wanted(Control::SendToFostra, true);
}

}  // namespace orb
