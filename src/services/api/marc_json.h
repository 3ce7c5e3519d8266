#pragma once
// Readers of the National Library's JSON form of MARC 21 (`MarcJsonRecord`), the `marc` member of an
// item of its bibliographic search (`bibs.json`) and of its authority search (`authorities.json`):
//
//   {"fields": [{"001": "a0000001234567"},
//               {"100": {"ind1": "1", "ind2": " ", "subfields": [{"a": "Prus, Bolesław"}, {"d":
//               "(1847-1912)"}]}}]}
//
// The answers come from outside, so the readers never fail on any shape: entries of the wrong kind
// are passed over, and what cannot be read is empty text or an empty list. A value is taken as text
// (a string as is, a number as its decimal text, null and any other kind as empty text) and trimmed;
// nothing else is decoded. The readers keep no state; any thread may call them.
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace orb::marc_json {

using json = nlohmann::ordered_json;

// Public host of the VIAF service, as it appears in the URIs of 024 $a.
inline constexpr const char* VIAF_HOST = "viaf.org";

// The fields array of an item (`item.marc.fields`); an empty array for an item that is not an
// object, a missing, null or non-object `marc`, and a missing or non-array `fields`.
const json& item_fields(const json& item);

// A value as text, trimmed: a string unchanged, a number as its decimal text, anything else empty.
QString value_text(const json& value);

// The first subfield entry holding `code` in the entries holding `tag`, in record order, trimmed.
// The search ends at that entry even when its value is empty.
QString _get_subfield(const json& fields, const QString& tag, const QString& code);

// Every non-empty value of `code` in every entry holding `tag`, in record and subfield order, trimmed.
QStringList _get_all_subfields(const json& fields, const QString& tag, const QString& code);

// The authority record's number (KHW number): the first 001 entry's value, trimmed.
QString _get_khw_id(const json& fields);

// The VIAF number: the last run of digits of the VIAF URI in the first 024 entry that names VIAF
// in $2 and holds a VIAF URI in $a (the last such $a of that entry); empty when none qualifies.
QString _extract_viaf(const json& fields);

// Readers of one item of the bibliographic search.

// The first $a of a field entry that is an object of exactly one member whose value is an object.
QString _extract_first_subfield_a(const json& field_entry);
// The record identifier: the first 001 of the item's fields (even when empty), else its `id`.
QString _extract_bn_id(const json& item);
// The item's `isbnIssn` when not blank, else $a of its first 920 entry.
QString _extract_isbn(const json& item);
// 100 $a of the item's fields, as _get_subfield reads it.
QString _extract_author_100a(const json& item);

}  // namespace orb::marc_json
