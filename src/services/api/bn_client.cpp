#include "services/api/bn_client.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/errors.h"
#include "services/http.h"

namespace orb {

QString sanitize_isbn(const QString& text) {
    const QString trimmed = text.trimmed();
    QString kept;
    kept.reserve(trimmed.size());
    for (QChar c : trimmed) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('X') ||
            c == QLatin1Char('x')) {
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

namespace orb {

namespace {

// Kind of work (lower case) -> the service's `formOfWork` label.
// (Named without the leading underscore of a private name: C++ reserves "_" + capital letter.)
const std::pair<const char*, const char*> KIND_TO_FORM_OF_WORK[] = {
    {"książki", "Książki"},
    {"książka", "Książki"},
    {"audiobooki", "Audiobooki"},
    {"audiobook", "Audiobooki"},
    {"e-booki", "E-booki"},
    {"e-book", "E-booki"},
    {"ebook", "E-booki"},
    {"czasopisma", "Czasopisma"},
    {"czasopismo", "Czasopisma"},
    {"gazety", "Gazety"},
    {"gazeta", "Gazety"},
    {"rękopisy", "Rękopisy"},
    {"rękopis", "Rękopisy"},
    {"mapy", "Mapy"},
    {"mapa", "Mapy"},
    {"nuty", "Nuty"},
    {"prace dyplomowe", "Prace dyplomowe"},
    {"praca dyplomowa", "Prace dyplomowe"},
    {"gry i zabawki", "Gry i zabawki"},
    {"muzyka", "Muzyka"},
    {"filmy i seriale", "Filmy i seriale"},
    {"film", "Filmy i seriale"},
    {"rejestracje audio i video", "Rejestracje audio i video"},
    {"nagrania dźwiękowe", "Nagrania dźwiękowe"},
    {"nagrania dzwiękowe", "Nagrania dźwiękowe"},
    {"artykuł", "Artykuły"},
    {"artykuły", "Artykuły"},
    {"dokumenty elektroniczne", "Dokumenty elektroniczne"},
    {"dokument elektroniczny", "Dokumenty elektroniczne"},
    {"druki ulotne", "Druki ulotne"},
    {"druk ulotny", "Druki ulotne"},
    {"fotografie", "Fotografie"},
    {"fotografia", "Fotografie"},
    {"grafiki", "Grafiki"},
    {"grafika", "Grafiki"},
    {"obiekty trójwymiarowe", "Obiekty trójwymiarowe"},
    {"obiekt trójwymiarowy", "Obiekty trójwymiarowe"},
    {"rysunki", "Rysunki"},
    {"rysunek", "Rysunki"},
    {"starodruki", "Starodruki"},
    {"starodruk", "Starodruki"},
};

constexpr int BODY_EXCERPT_CHARS = 200;

// The first 200 characters (not bytes) of an answer, as text.
QString body_excerpt(const QByteArray& body) {
    const QString text = QString::fromUtf8(body);
    qsizetype end = 0;
    int chars = 0;
    while (end < text.size() && chars < BODY_EXCERPT_CHARS) {
        end += (text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate())
                   ? 2
                   : 1;
        ++chars;
    }
    return text.left(end);
}

[[noreturn]] void fail_status(const char* prefix, const http::Response& r) {
    throw ServiceError(
        QStringLiteral("%1 %2: %3").arg(QLatin1String(prefix)).arg(r.status).arg(body_excerpt(r.body)));
}

bool is_blank(const QByteArray& body) { return body.trimmed().isEmpty(); }

// Shared step of both MARC operations.
std::optional<QByteArray> get_marc_bytes(const QString& base_url, const http::Query& query, int timeout_ms) {
    const http::Response r = http::get(bn_url(base_url), query, {}, timeout_ms);
    if (r.status != 200) fail_status("BN HTTP", r);
    if (is_blank(r.body)) return std::nullopt;
    return r.body;
}

// The body of a JSON answer; an empty answer is an empty object.
nlohmann::ordered_json read_json(const QByteArray& body) {
    if (is_blank(body)) return nlohmann::ordered_json::object();
    try {
        return nlohmann::ordered_json::parse(body.constBegin(), body.constEnd());
    } catch (const nlohmann::json::exception& e) {
        throw ServiceError(std::string(e.what()));
    }
}

nlohmann::ordered_json get_json(const QString& url, const http::Query& query, int timeout_ms) {
    const http::Response r = http::get(url, query, {}, timeout_ms);
    if (r.status != 200) fail_status("BN JSON HTTP", r);
    return read_json(r.body);
}

// A JSON value as text, the way an identifier is written: strings as they are, numbers in digits.
QString json_text(const nlohmann::ordered_json& v) {
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    if (v.is_number() || v.is_boolean()) return QString::fromStdString(v.dump());
    return {};
}

bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The service writes the search's own words into its next-page addresses as they are: blanks, "|",
// Polish letters and a lone "%" unencoded. Every byte that may not stand in an address is
// percent-encoded (as UTF-8), and a "%" that does not begin an escape stands for itself; escapes
// already there and the address's delimiters stay as written, so the address keeps its meaning.
QString _encode_loose_address(const QString& address) {
    static const char HEX[] = "0123456789ABCDEF";
    const QByteArray bytes = address.toUtf8();
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        bool keep = c > 0x20 && c < 0x7f && !std::strchr("\"<>\\^`{|}", c);
        if (c == '%') keep = i + 2 < bytes.size() && is_hex_digit(bytes[i + 1]) && is_hex_digit(bytes[i + 2]);
        if (keep) {
            out.append(static_cast<char>(c));
        } else {
            out.append('%').append(HEX[c >> 4]).append(HEX[c & 0x0f]);
        }
    }
    return QString::fromLatin1(out);
}

int default_port(const QString& scheme) {
    if (scheme == QLatin1String("https")) return 443;
    if (scheme == QLatin1String("http")) return 80;
    return -1;
}

}  // namespace

QString bn_url(const QString& base_url) {
    QString b = base_url;
    while (b.endsWith(QLatin1Char('/'))) b.chop(1);
    return b + QLatin1String(BN_URL_PATH);
}

QString bn_json_url(const QString& base_url) {
    QString b = base_url;
    while (b.endsWith(QLatin1Char('/'))) b.chop(1);
    return b + QLatin1String(BN_JSON_URL_PATH);
}

std::optional<QString> bn_next_page_address(const QString& next_page, const QString& base_url) {
    // A next page must not take the search (and the time-outs of its caller) to another server,
    // nor lower the protection of the connection.
    const QUrl base(base_url);
    QUrl next(_encode_loose_address(next_page), QUrl::StrictMode);
    if (!next.isValid() || next.isRelative() || !next.userInfo().isEmpty()) return std::nullopt;
    const QString base_scheme = base.scheme().toLower();
    QString scheme = next.scheme().toLower();
    if (scheme == QLatin1String("http") && base_scheme == QLatin1String("https") && next.port() == -1) {
        next.setScheme(QStringLiteral("https"));
        scheme = base_scheme;
    }
    if (scheme != base_scheme) return std::nullopt;
    if (next.host().compare(base.host(), Qt::CaseInsensitive) != 0) return std::nullopt;
    if (next.port(default_port(scheme)) != base.port(default_port(base_scheme))) return std::nullopt;
    if (next.port() == default_port(scheme)) next.setPort(-1);  // one spelling per page, for the loop check
    return next.toString(QUrl::FullyEncoded);
}

int bn_json_limit(const QVariant& limit) {
    auto clamp = [](qlonglong v) { return static_cast<int>(std::clamp<qlonglong>(v, 1, BN_JSON_MAX_LIMIT)); };
    bool ok = false;
    switch (limit.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong: {
            const qlonglong v = limit.toLongLong(&ok);
            return ok ? clamp(v) : BN_JSON_MAX_LIMIT;
        }
        case QMetaType::Float:
        case QMetaType::Double: {
            // A fraction is cut off, as a whole number is taken from it.
            const double v = limit.toDouble(&ok);
            if (!ok || !std::isfinite(v)) return BN_JSON_MAX_LIMIT;
            return static_cast<int>(std::clamp(std::trunc(v), 1.0, double(BN_JSON_MAX_LIMIT)));
        }
        case QMetaType::QString:
        case QMetaType::QByteArray: {
            const qlonglong v = limit.toString().trimmed().toLongLong(&ok);
            return ok ? clamp(v) : BN_JSON_MAX_LIMIT;
        }
        default:
            return BN_JSON_MAX_LIMIT;
    }
}

QString bn_form_of_work(const QString& kind) {
    const QString trimmed = kind.trimmed();
    const QString key = trimmed.toLower();
    for (const auto& [k, label] : KIND_TO_FORM_OF_WORK) {
        if (key == QString::fromUtf8(k)) return QString::fromUtf8(label);
    }
    return trimmed;
}

std::optional<QByteArray> fetch_marc_by_id(const QString& bn_id, const QString& base_url, int timeout_ms) {
    const QString id = sanitize_bn_id(bn_id);
    return get_marc_bytes(base_url, {{QStringLiteral("id"), id}}, timeout_ms);
}

std::optional<QByteArray> fetch_marc(const QString& isbn, const QString& base_url, int timeout_ms) {
    const QString cleaned = sanitize_isbn(isbn);

    // The direct request; whatever goes wrong with it, the JSON search may still find the record.
    try {
        if (auto bytes = get_marc_bytes(base_url, {{QStringLiteral("isbnIssn"), cleaned}}, timeout_ms))
            return bytes;
    } catch (const ServiceError&) {
    }

    const nlohmann::ordered_json answer = get_json(
        bn_json_url(base_url),
        {{QStringLiteral("isbnIssn"), cleaned}, {QStringLiteral("limit"), QStringLiteral("1")}}, timeout_ms);
    if (!answer.is_object())
        throw ServiceError(QStringLiteral("BN JSON: odpowiedź usługi nie jest obiektem JSON."));
    const auto bibs = answer.find("bibs");
    if (bibs == answer.end() || !bibs->is_array() || bibs->empty() || !bibs->front().is_object())
        return std::nullopt;
    const auto& item = bibs->front();
    const auto id_it = item.find("id");
    const QString id = id_it == item.end() ? QString() : json_text(*id_it).trimmed();
    if (id.isEmpty()) return std::nullopt;
    return get_marc_bytes(base_url, {{QStringLiteral("id"), id}}, timeout_ms);
}

namespace {

http::Query bibs_query(const BnBibsQuery& query) {
    http::Query q;
    const std::pair<const char*, QString> filters[] = {
        {"author", query.author.trimmed()},
        {"title", query.title.trimmed()},
        {"publisher", query.publisher.trimmed()},
        {"formOfWork", query.kind.trimmed().isEmpty() ? QString() : bn_form_of_work(query.kind)},
    };
    for (const auto& [key, value] : filters) {
        if (!value.isEmpty()) q.append({QString::fromLatin1(key), value});
    }
    q.append({QStringLiteral("limit"), QString::number(bn_json_limit(query.limit))});
    return q;
}

// One page of the JSON search at `url`: a status other than 200 fails, any 200 is read.
BnBibsList get_bibs_page(const QString& url, const http::Query& query, int timeout_ms) {
    const http::Response r = http::get(url, query, {}, timeout_ms);
    if (r.status != 200) fail_status("BN JSON HTTP", r);
    return _read_bibs_page(r.body);
}

}  // namespace

BnBibsList _read_bibs_page(const QByteArray& body) {
    BnBibsList page;
    // Told apart before the body is read as JSON: the service answers no record with nothing.
    if (is_blank(body)) return page;
    const nlohmann::ordered_json answer =
        nlohmann::ordered_json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    // A body that is not JSON (a web page) reads as discarded, which is no object either.
    page.unreadable = !answer.is_object();
    if (page.unreadable) return page;
    const auto bibs = answer.find("bibs");
    page.unreadable = bibs == answer.end() || !bibs->is_array();
    if (page.unreadable) return page;
    for (const auto& item : *bibs) {
        if (item.is_object()) page.bibs.push_back(item);
    }
    if (const auto next = answer.find("nextPage"); next != answer.end())
        page.next_page = json_text(*next).trimmed();
    return page;
}

BnBibsList fetch_bibs_json(const BnBibsQuery& query, const QString& base_url, int timeout_ms) {
    return get_bibs_page(bn_json_url(base_url), bibs_query(query), timeout_ms);
}

BnBibsList fetch_bibs_json_all(const BnBibsQuery& query, const QString& base_url, int timeout_ms,
                               std::optional<int> max_items) {
    BnBibsList gathered;
    const std::size_t cap = max_items ? static_cast<std::size_t>(std::max(0, *max_items)) : SIZE_MAX;
    if (cap == 0) return gathered;

    BnBibsQuery first = query;
    first.limit = BN_JSON_MAX_LIMIT;
    BnBibsList page = fetch_bibs_json(first, base_url, timeout_ms);

    QSet<QString> asked;
    if (auto first_url =
            bn_next_page_address(http::build_url(bn_json_url(base_url), bibs_query(first)), base_url)) {
        asked.insert(*first_url);
    }
    for (int pages = 1;; ++pages) {
        // A page that is no list says nothing of the records after the ones gathered: the caller
        // must not take them for all there are.
        if (page.unreadable) {
            gathered.unreadable = true;
            break;
        }
        std::size_t added = 0;
        for (auto& item : page.bibs) {
            gathered.bibs.push_back(std::move(item));
            ++added;
            if (gathered.bibs.size() >= cap) return gathered;
        }
        // A service that keeps sending next pages must not keep us here for ever.
        if (added == 0 || pages >= BN_JSON_MAX_PAGES) break;
        if (page.next_page.isEmpty()) break;
        const std::optional<QString> next = bn_next_page_address(page.next_page, base_url);
        if (!next || asked.contains(*next)) break;
        asked.insert(*next);
        page = get_bibs_page(*next, {}, timeout_ms);
    }
    return gathered;
}

}  // namespace orb
