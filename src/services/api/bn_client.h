#pragma once
// Client of the National Library of Poland's public bibliographic data service, and the two
// cleaners of what the user types (ISBN, record identifier) used across the application.
#include <QString>

namespace orb {

// Cleaned ISBN: 10 or 13 characters, digits and "X". Throws InputError.
QString sanitize_isbn(const QString& text);

// Cleaned record identifier, or a comma list of them. Throws InputError.
QString sanitize_bn_id(const QString& text);

}  // namespace orb
