#pragma once
// Client of the National Library of Poland's public bibliographic data service, and the two
// cleaners of what the user types (ISBN, record identifier) used across the application.
#include <QByteArray>
#include <QString>

#include <optional>

namespace orb {

// Cleaned ISBN: 10 or 13 characters, digits and "X". Throws InputError.
QString sanitize_isbn(const QString& text);

// Cleaned record identifier, or a comma list of them. Throws InputError.
QString sanitize_bn_id(const QString& text);

inline constexpr int BN_TIMEOUT_MS = 20000;

// MARC bytes of the record(s) with the identifier, or nothing when the service sends an empty body.
// `base_url` is ServiceEndpoints::bn_base_url. Throws InputError (cleaner) or ServiceError.
std::optional<QByteArray> fetch_marc_by_id(const QString& bn_id, const QString& base_url,
                                           int timeout_ms = BN_TIMEOUT_MS);

// MARC bytes for an ISBN as typed: the direct request, then the JSON search and the request by the
// identifier found; nothing when no record is found.
std::optional<QByteArray> fetch_marc(const QString& isbn, const QString& base_url, int timeout_ms = BN_TIMEOUT_MS);

}  // namespace orb
