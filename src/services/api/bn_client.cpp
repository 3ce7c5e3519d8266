#include "services/api/bn_client.h"

#include <QRegularExpression>

#include "platform/errors.h"

namespace orb {

QString sanitize_isbn(const QString& text) {
    const QString trimmed = text.trimmed();
    QString kept;
    kept.reserve(trimmed.size());
    for (QChar c : trimmed) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('X') || c == QLatin1Char('x')) {
            kept.append(c.toUpper());
        }
        // "-" and everything else are dropped.
    }
    if (kept.isEmpty()) throw InputError(QStringLiteral("Podaj ISBN."));
    if (kept.size() != 10 && kept.size() != 13) {
        throw InputError(QStringLiteral("ISBN musi mieć 10 lub 13 znaków (po usunięciu myślników)."));
    }
    return kept;
}

QString sanitize_bn_id(const QString& text) {
    QString cleaned;
    for (QChar c : text.trimmed()) {
        if (!c.isSpace()) cleaned.append(c);
    }
    if (cleaned.isEmpty()) throw InputError(QStringLiteral("Podaj ID rekordu."));
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9]+(,[A-Za-z0-9]+)*$"));
    if (!pattern.match(cleaned).hasMatch()) {
        throw InputError(
            QStringLiteral("Nieprawidłowe ID. Dozwolone: litery/cyfry oraz przecinek jako separator listy."));
    }
    return cleaned;
}

}  // namespace orb

// Network operations: being written.
namespace orb {
std::optional<QByteArray> fetch_marc_by_id(const QString& bn_id, const QString&, int) {
    sanitize_bn_id(bn_id);
    throw ServiceError(QStringLiteral("BN: klient w budowie"));
}
std::optional<QByteArray> fetch_marc(const QString& isbn, const QString&, int) {
    sanitize_isbn(isbn);
    throw ServiceError(QStringLiteral("BN: klient w budowie"));
}
}  // namespace orb
