/*
 * Serves two GET routes of a local HTTP server from one shared list of entries, each holding a
 * normalized ISBN key, an identifier, raw ISO 2709 bytes and a JSON item. add_record derives the
 * JSON item from the MARC bytes and add_json_item stores items with no bytes; both append under
 * the mutex, so matching always follows insertion order. Each handler first looks in the failures
 * map and returns a stored response before any matching. on_json then filters items, pages them by
 * limit and sinceId, and builds nextPage according to the Paging mode.
 */
#include "fakes/fake_bn_service.h"

#include <QUrl>

#include "marc/iso2709.h"
#include "support/testdata.h"

namespace orb::fakes {

namespace {

using json = nlohmann::ordered_json;

// Keeps only digits and X or x, upper-cased, so "978-83-240-1234-5" and "9788324012345" give the
// same key; a text with none of these gives an empty key.
QString isbn_key(const QString& isbn) {
    QString out;
    for (QChar c : isbn) {
        if (c.isDigit() || c == QLatin1Char('X') || c == QLatin1Char('x')) out.append(c.toUpper());
    }
    return out;
}

std::string utf8(const QString& s) { return s.toStdString(); }

// An absent or non-string member gives an empty string, so such items only pass filters that ask
// for nothing.
QString item_text(const json& item, const char* key) {
    const auto it = item.find(key);
    if (it == item.end() || !it->is_string()) return {};
    return QString::fromStdString(it->get<std::string>());
}

// A non-string id comes back as its JSON text, e.g. 42 becomes "42", so it can be compared with
// the sinceId query text.
QString item_id(const json& item) {
    const auto it = item.find("id");
    if (it == item.end()) return {};
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

// The query as the service's own address, keys in the order given; `raw` writes the values
// unencoded, as the real service does with the words of a search.
QString address(const QString& base, const QString& path, const QList<QPair<QString, QString>>& query,
                bool raw = false) {
    QString q;
    for (const auto& [k, v] : query) {
        if (!q.isEmpty()) q.append(QLatin1Char('&'));
        // Keys are always percent-encoded; only the values follow `raw`.
        q.append(QString::fromLatin1(QUrl::toPercentEncoding(k))).append(QLatin1Char('='));
        q.append(raw ? v : QString::fromLatin1(QUrl::toPercentEncoding(v)));
    }
    // With an empty query no "?" is added.
    return base + path + (q.isEmpty() ? QString() : QStringLiteral("?") + q);
}

}  // namespace

// Both routes answer GET only; any other path or method is left to the server.
FakeBnService::FakeBnService() {
    server_.route("GET", QString::fromLatin1("/api/networks/bibs.marc"),
                  [this](const RecordedRequest& req) { return on_marc(req); });
    server_.route("GET", QString::fromLatin1("/api/networks/bibs.json"),
                  [this](const RecordedRequest& req) { return on_json(req); });
}

void FakeBnService::add_record(const QString& isbn, const QString& bn_id, const QByteArray& marc_bytes,
                               const QString& form_of_work) {
    json item = json::object();
    item["id"] = utf8(bn_id);
    item["isbnIssn"] = utf8(isbn);
    // read_first may throw on bytes that are no record; title, author and publisher are then left
    // out, while the other members are still set.
    try {
        const MarcRecord rec = iso2709::read_first(marc_bytes);
        auto value = [&rec](const char* tag, QChar code) {
            const MarcField* f = rec.first_field(QString::fromLatin1(tag));
            return f ? f->first_value(code) : QString();
        };
        item["title"] = utf8(value("245", QLatin1Char('a')));
        item["author"] = utf8(value("100", QLatin1Char('a')));
        QString publisher = value("264", QLatin1Char('b'));
        // 264 $b is preferred; 260 $b is used only when 264 is missing or its $b is empty.
        if (publisher.isEmpty()) publisher = value("260", QLatin1Char('b'));
        item["publisher"] = utf8(publisher);
    } catch (const std::exception&) {
        // Bytes that are no record still go out on the MARC path as they are.
    }
    item["kind"] = "książka";
    item["formOfWork"] = utf8(form_of_work);
    item["marc"] = marc_in_json(marc_bytes);
    std::lock_guard lock(mutex_);
    // The item keeps the ISBN as given, while the entry stores the normalized key used for
    // matching.
    entries_.push_back({isbn_key(isbn), bn_id, marc_bytes, std::move(item)});
}

void FakeBnService::add_json_item(const json& item) {
    std::lock_guard lock(mutex_);
    // Entries added here have empty MARC bytes, so a MARC request that matches them adds nothing
    // to the body.
    entries_.push_back({isbn_key(item_text(item, "isbnIssn")), item_id(item), {}, item});
}

void FakeBnService::fail(Target target, const FakeResponse& response) {
    std::lock_guard lock(mutex_);
    // One response per target; a later fail() on the same target replaces the earlier one.
    failures_[target] = response;
}

void FakeBnService::clear_failures() {
    std::lock_guard lock(mutex_);
    failures_.clear();
}

void FakeBnService::set_paging(Paging paging) {
    std::lock_guard lock(mutex_);
    paging_ = paging;
}

FakeResponse FakeBnService::status(int status, const QByteArray& body) {
    return FakeResponse::text(body, status, "text/plain; charset=utf-8");
}

QByteArray FakeBnService::long_polish_text() {
    QByteArray text = "Błąd wewnętrzny serwera: żądanie nie mogło zostać obsłużone. ";
    while (QString::fromUtf8(text).size() < 300) text += "Zażółć gęślą jaźń — spróbuj ponownie później. ";
    return text;
}

FakeResponse FakeBnService::long_polish_error(int status) {
    return FakeBnService::status(status, long_polish_text());
}

FakeResponse FakeBnService::html_page() {
    return FakeResponse::text(
        "<!DOCTYPE html><html><head><title>Przerwa techniczna</title></head>"
        "<body><h1>Serwis chwilowo niedostępny</h1></body></html>",
        200, "text/html; charset=utf-8");
}

FakeResponse FakeBnService::empty_body() { return FakeResponse::text({}, 200, "application/marc"); }

FakeResponse FakeBnService::whitespace_body() {
    return FakeResponse::text(" \r\n\t \n", 200, "application/marc");
}

FakeResponse FakeBnService::slow(int delay_ms, FakeResponse response) {
    response.delay_ms = delay_ms;
    return response;
}

// Each piece runs up to and including its terminator; trailing bytes with no terminator form a
// last piece. Pieces that are only whitespace are dropped, so "rec1<T>\n" gives just "rec1<T>".
QList<QByteArray> FakeBnService::split_records(const QByteArray& bytes) {
    QList<QByteArray> out;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf(iso2709::RECORD_TERMINATOR, start);
        if (end < 0) end = bytes.size() - 1;
        const QByteArray rec = bytes.mid(start, end - start + 1);
        if (!rec.trimmed().isEmpty()) out.append(rec);
        start = end + 1;
    }
    return out;
}

QList<QByteArray> FakeBnService::polish_records() {
    return split_records(orb::testing::read_testdata_marc(orb::testing::POLISH_RECORDS_FILE));
}

// Only the first record is converted; bytes that do not parse give an empty object rather than an
// exception.
json FakeBnService::marc_in_json(const QByteArray& marc_bytes) {
    json out = json::object();
    MarcRecord rec;
    try {
        rec = iso2709::read_first(marc_bytes);
    } catch (const std::exception&) {
        return out;
    }
    out["leader"] = utf8(rec.leader());
    json fields = json::array();
    for (const MarcField& f : rec.fields()) {
        json one = json::object();
        if (f.is_control()) {
            one[utf8(f.tag())] = utf8(f.data());
        } else {
            json subs = json::array();
            for (const SubfieldPair& s : f.subfields()) {
                json sub = json::object();
                sub[utf8(QString(s.code))] = utf8(s.value);
                subs.push_back(std::move(sub));
            }
            one[utf8(f.tag())] = {{"ind1", utf8(QString(f.indicator1()))},
                                  {"ind2", utf8(QString(f.indicator2()))},
                                  {"subfields", std::move(subs)}};
        }
        fields.push_back(std::move(one));
    }
    out["fields"] = std::move(fields);
    return out;
}

FakeResponse FakeBnService::on_marc(const RecordedRequest& req) {
    // The path is chosen by the presence of the parameter, not its value, so an empty isbnIssn
    // still takes the ISBN path and matches nothing.
    const bool by_isbn = req.has_query(QStringLiteral("isbnIssn"));
    std::lock_guard lock(mutex_);
    // The narrower target is checked first, so MarcByIsbn or MarcById wins over Marc when both are
    // set; this check also runs before the 400 for a request with neither parameter.
    for (Target t : {by_isbn ? MarcByIsbn : MarcById, Marc}) {
        if (auto it = failures_.find(t); it != failures_.end()) return it->second;
    }
    QByteArray body;
    if (by_isbn) {
        const QString key = isbn_key(req.query_value(QStringLiteral("isbnIssn")));
        for (const Entry& e : entries_) {
            // Every entry with the key is appended in insertion order, so two records sharing an
            // ISBN come back as one concatenated body.
            if (!key.isEmpty() && e.isbn == key) body += e.marc;
        }
    } else if (req.has_query(QStringLiteral("id"))) {
        // Output follows the order of the id list, so "b2,b1" returns b2 first; a repeated id
        // repeats its bytes and empty pieces such as in "b1,,b2" are skipped.
        for (const QString& id : req.query_value(QStringLiteral("id")).split(QLatin1Char(','))) {
            for (const Entry& e : entries_) {
                if (!id.isEmpty() && e.id == id) body += e.marc;
            }
        }
    } else {
        return status(400, "Brak parametru isbnIssn lub id.");
    }
    // No match still answers 200, with an empty body.
    return FakeResponse::text(body, 200, "application/marc");
}

FakeResponse FakeBnService::on_json(const RecordedRequest& req) {
    std::lock_guard lock(mutex_);
    const bool later_page = req.has_query(QStringLiteral("sinceId"));
    // A first page checks only Json; a later page checks JsonNextPage, then Json.
    for (Target t : {later_page ? JsonNextPage : Json, Json}) {
        if (auto it = failures_.find(t); it != failures_.end()) return it->second;
    }

    // An absent or empty parameter passes every item; otherwise the member must contain it,
    // ignoring case.
    auto contains = [&req](const json& item, const char* key) {
        const QString wanted = req.query_value(QString::fromLatin1(key));
        return wanted.isEmpty() || item_text(item, key).contains(wanted, Qt::CaseInsensitive);
    };
    std::vector<const json*> found;
    const QString isbn = isbn_key(req.query_value(QStringLiteral("isbnIssn")));
    const QString form = req.query_value(QStringLiteral("formOfWork"));
    for (const Entry& e : entries_) {
        // The ISBN filter applies whenever the parameter is present, so an isbnIssn with no digits
        // matches only items whose key is empty.
        if (req.has_query(QStringLiteral("isbnIssn")) && e.isbn != isbn) continue;
        if (!form.isEmpty() && item_text(e.item, "formOfWork") != form) continue;
        if (!contains(e.item, "author") || !contains(e.item, "title") || !contains(e.item, "publisher"))
            continue;
        found.push_back(&e.item);
    }

    bool ok = false;
    // A missing or non-numeric limit becomes 10; the clamp then turns 0 into 1 and 500 into 100.
    int limit = req.query_value(QStringLiteral("limit")).toInt(&ok);
    if (!ok) limit = 10;
    limit = std::clamp(limit, 1, 100);

    // sinceId is the last identifier of the page before; "extraN" asks for made-up page N.
    const QString since = req.query_value(QStringLiteral("sinceId"));
    int made_up = -1;
    std::size_t start = 0;
    // "extra3" gives made-up page 3; start is put past the end so no real items are served.
    if (since.startsWith(QLatin1String("extra"))) {
        made_up = since.mid(5).toInt();
        start = found.size();
    } else if (!since.isEmpty()) {
        // An unknown sinceId leaves start past the end, giving an empty page; if ids repeat, the
        // last match sets the start.
        start = found.size();
        for (std::size_t i = 0; i < found.size(); ++i) {
            if (item_id(*found[i]) == since) start = i + 1;
        }
    }

    json bibs = json::array();
    QString last_id;
    for (std::size_t i = start; i < found.size() && bibs.size() < static_cast<std::size_t>(limit); ++i) {
        bibs.push_back(*found[i]);
        last_id = item_id(*found[i]);
    }
    // Only a real page with items left after it links to the next real page.
    const bool more_real = made_up < 0 && start + bibs.size() < found.size();
    // Made-up pages get items only in EndlessFresh, `limit` of them, with ids "extra<N>n<i>".
    if (made_up >= 0 && paging_ == Paging::EndlessFresh) {
        for (int i = 0; i < limit; ++i) {
            bibs.push_back({{"id", QStringLiteral("extra%1n%2").arg(made_up).arg(i).toStdString()},
                            {"title", "Rekord dorobiony"}});
        }
    }

    std::optional<QString> next_since;
    // After the last real page made_up is still -1, so the endless modes continue with "extra0".
    if (more_real)
        next_since = last_id;
    else if (paging_ == Paging::EndlessEmpty || paging_ == Paging::EndlessFresh)
        next_since = QStringLiteral("extra%1").arg(made_up + 1);

    QString next;
    // SameAddress and ForeignHost ignore next_since and echo the request's own query, so every
    // page, last included, names a next page.
    if (paging_ == Paging::SameAddress) {
        next = address(base_url(), req.path, req.query);
    } else if (paging_ == Paging::ForeignHost) {
        // Same port on another loopback address.
        next = address(QStringLiteral("http://127.0.0.2:%1").arg(server_.port()), req.path, req.query);
    } else if (next_since) {
        QList<QPair<QString, QString>> next_query;
        for (const auto& kv : req.query) {
            // The old sinceId is dropped and the new one appended last; other keys keep their
            // order.
            if (kv.first != QLatin1String("sinceId")) next_query.append(kv);
        }
        next_query.append({QStringLiteral("sinceId"), *next_since});
        next = address(base_url(), req.path, next_query, paging_ == Paging::Unencoded);
    }

    json answer = json::object();
    // When no next page is chosen, next stays empty and goes out as "".
    answer["nextPage"] = utf8(next);
    answer["bibs"] = std::move(bibs);
    return FakeResponse::json(QByteArray::fromStdString(answer.dump()));
}

}  // namespace orb::fakes
