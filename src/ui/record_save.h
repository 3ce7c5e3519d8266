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

// True when the two records differ in their 005 alone. Every save of the editor stamps a new 005,
// so an editor closed without a change hands back a record that differs from the one it was opened
// on in that field alone: the same content, which the catalogue must not get twice.
bool same_but_005(const MarcRecord& a, const MarcRecord& b);

// The MD5 digest of the bytes, 32 lower-case hexadecimal digits.
QString md5_hex(const QByteArray& bytes);

// The catalogue's answer to the question whether it holds a record of a digest.
struct DigestAnswer {
    enum class Held { Yes, No, Unknown };
    Held held = Held::Unknown;  // Unknown: the question failed (no answer, an unreadable one)
    std::optional<qint64> id;   // the held record's catalogue identifier, when its row gives one
};

// What the window knows of a catalogue record beyond its bytes.
struct CatalogueCopy {
    std::optional<qint64> id;  // its catalogue identifier, when an answer or a question named it
    // The MD5 digest of the cover it holds as this window sent it; empty text: none of this
    // window's (the record went without one, or its upload failed); nothing: unknown (found held by
    // its digest, or refused as held, before this window sent it a cover).
    std::optional<QString> cover_md5;
};

// The cover a send or a registration carries, as chosen when it starts.
struct CoverToSend {
    QString path;                // empty: none
    std::optional<QString> md5;  // of its bytes; nothing without a cover
    bool own = false;            // the record's own cover, not the placeholder
};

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

// The first `count` characters of the text, never half a character outside the basic plane.
QString first_chars(const QString& text, int count);

}  // namespace orb
