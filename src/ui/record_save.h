#pragma once
// The record rules of the main window's file and catalogue roads ("Wczytaj .mrc", "Zapisz .mrc",
// "Wyślij do Katalogu Fostry"): the send identifier, the 001 set before a send and at the
// save-time registration, the record description sent with a record, and the default file name.
// Plain values only; the window (record_save.cpp) runs the roads with them.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

#include "marc/marc_record.h"
#include "services/api/fostra_types.h"
#include "services/catalogue_holdings.h"

namespace orb {

inline constexpr int SEND_TIMEOUT_MS = 30000;         // the send and the registration's create
inline constexpr int HASH_SEARCH_TIMEOUT_MS = 20000;  // the registration's question
inline constexpr int HASH_SEARCH_LIMIT = 5;
inline constexpr int SEND_SUCCESS_TEXT_CHARS = 2000;  // of the answer, in the "OK" box
inline constexpr int SEND_REFUSAL_TEXT_CHARS = 4000;  // of the answer, in the "Błąd wysyłki" box

// The 39 work-type names (all lower case) a 380 $a may give to `typ_dziela`.
const QStringList& work_type_names();

// The first comma-separated token of the record identifier, trimmed; empty for an empty one.
QString send_identifier(const QString& current_bn_id);

// "VKR" followed by the Unix time in whole seconds: the 001 of a record registered at save time.
QString registration_identifier(qint64 unix_seconds);

// Every 001 leaves the record and one with the trimmed value becomes its first field (the others
// keep their order). False, with the record unchanged, when the trimmed value is empty.
bool set_record_001_first(MarcRecord& record, const QString& value);

// The record's identity and the ISBN entry, as the description of a sent record reads them.
struct RecordIdentity {
    QString send_id;       // send_identifier of the current record identifier
    QString current_isbn;  // ISBN of the loaded record
    QString isbn_entry;    // the ISBN entry's text
};

// The description sent with a record (`meta`): every key but `hash`, which only the save-time
// registration adds.
FostraMeta record_meta(const MarcRecord& record, const RecordIdentity& identity);

// The first of the names that is not empty, followed by ".mrc"; "record.mrc" when all are empty.
QString default_mrc_name(const QStringList& names);

// The line the "Błąd wysyłki" box of a send refused as held adds to the refusal: why the cover did
// not go to the record the catalogue holds (never called for CoverWay::Ask or CoverWay::Upload).
QString cover_not_sent_line(const CoverStep& step);
// The same line when the window was closed before the cover's turn came.
inline constexpr const char* COVER_NOT_SENT_WINDOW_CLOSED =
    "Okładka nie została wysłana: okno zostało zamknięte.";

// The box of a replace whose draft's cover could not be fetched: nothing was sent.
inline constexpr const char* DRAFT_COVER_NOT_FETCHED =
    "Nie udało się pobrać okładki tego rekordu z Katalogu Fostry, więc nic nie wysłano, żeby zastąpienie "
    "nie usunęło jej: wczytaj rekord ponownie z listy weryfikacji albo wybierz okładkę przyciskiem "
    "„Wczytaj…”.";

// The first `count` characters of the text, never half a character outside the basic plane.
QString first_chars(const QString& text, int count);

}  // namespace orb
