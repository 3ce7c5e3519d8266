#pragma once
// The catalogue's create payload: a record's MARC 21 bytes and the main window's descriptive
// mapping turned into the JSON object that records.create takes.
//
// The record travels twice: as structured values read from its first record (title, contributors,
// series, subjects, audience, physical description, ...) and whole, as Base64 of the bytes exactly
// as given, so a file of several records reaches the catalogue unchanged. A value that is absent or
// empty is sent as JSON null, never as empty text.
#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

#include "marc/marc_record.h"
#include "services/api/fostra_types.h"

namespace orb {

inline constexpr const char* FOSTRA_NO_TITLE = "(brak tytułu)";

// The create payload without the account keys: `record`, `contributors`, `series`, `subjects`,
// `audience`, `physical_description`, in that order. `cover_path` empty: no cover. `record.hash` is
// `meta` `hash` when given, else the MD5 of the MARC bytes (never of the cover), the digest the
// save-time check searches by.
// Throws ServiceError "Nie udało się sparsować rekordu MARC21: {error}" when the bytes hold no
// readable record, and ServiceError when the cover file exists but cannot be read.
nlohmann::ordered_json _build_create_payload(const FostraMeta& meta, const QByteArray& marc_bytes,
                                             const QString& cover_path = {});

// The first record that one of the readings gets out of the bytes: first passing over records that
// cannot be read, then the first record strictly. ServiceError with the last reading's failure.
MarcRecord _parse_first_record(const QByteArray& marc_bytes);

// A subfield value without its ISBD punctuation: trailing blanks, "/", ".", ",", ";", ":", "=" and
// leading blanks, "/", ":", "=" removed.
QString _strip_marc_punctuation(const QString& value);

// Every non-empty value (punctuation stripped) of the code in the tag's fields, in record order.
// A control field gives its data. With `ind1`, only fields whose first indicator, trimmed, is it.
QStringList _iter_subfields(const MarcRecord& record, const QString& tag, QChar code,
                            std::optional<QChar> ind1 = std::nullopt);
// The first of those, or nothing.
std::optional<QString> _first_subfield(const MarcRecord& record, const QString& tag, QChar code);
std::optional<QString> _first_subfield_with_indicator(const MarcRecord& record, const QString& tag,
                                                      QChar code, QChar ind1);
// The first non-empty value (punctuation stripped) of the code within one field.
std::optional<QString> _first_value(const MarcField& field, QChar code);

// The last whole-word year 1000..2099 in the text.
std::optional<int> _extract_publication_year(const QString& text);
// Positions 35-37 of an 008 of at least 38 characters, trimmed and in lower case, when they are
// exactly three letters.
std::optional<QString> _language_from_008(const QString& data);
// A relator term ("Tł.", "red.", "il.") as the catalogue's role code; nothing for an unknown term.
std::optional<QString> _map_relator_to_role_code(const QString& relator);
// A kind of work ("Książka", "E-book", "mapy") as the catalogue's work-type code; "książki" for
// empty text, "inne" for anything unknown.
QString _map_work_type(const QString& text);
// The content type a cover upload declares, by the file's extension.
QByteArray _cover_content_type(const QString& path);
// The cover file's bytes; nothing when no path is given or no file is there. ServiceError when the
// file is there but cannot be read.
std::optional<QByteArray> _read_cover_file(const QString& cover_path);

}  // namespace orb
