#include "ui/record_search.h"

#include "services/api/bn_client.h"
#include "ui/background.h"

namespace orb {

SearchOutcome run_record_search(const SearchRequest& request) {
    SearchOutcome outcome;
    outcome.isbn = request.isbn;
    outcome.bn_id = request.bn_id;
    try {
        const std::optional<QByteArray> data = request.isbn.isEmpty()
                                                   ? fetch_marc_by_id(request.bn_id, request.bn_base_url)
                                                   : fetch_marc(request.isbn, request.bn_base_url);
        // An empty answer is no record, the same as none.
        if (data && !data->isEmpty()) {
            ParsedRecord parsed = parse_first_record(*data);
            outcome.bn_data = *data;
            outcome.bn_parsed = std::move(parsed);
        }
    } catch (...) {
        outcome.bn_data.reset();
        outcome.bn_parsed.reset();
        outcome.errors.append(QStringLiteral("BN: ") + background_failure_message(std::current_exception()));
    }
    return outcome;
}

CandidateMeta get_bn_meta(const ParsedRecord& parsed, const QString& isbn_fallback,
                          const QString& bn_id_fallback) {
    const MarcRecord& r = parsed.record;
    auto first_a = [&r](const char* tag, const char* fallback_tag) {
        QString v = get_first_subfield_a(r, QString::fromLatin1(tag));
        if (v.isEmpty() && fallback_tag) v = get_first_subfield_a(r, QString::fromLatin1(fallback_tag));
        return v;
    };
    CandidateMeta meta;
    meta[QStringLiteral("source")] = QStringLiteral("BN");
    meta[QStringLiteral("status")] = QStringLiteral("niezweryfikowany");
    QString isbn = first_a("020", nullptr);
    meta[QStringLiteral("isbn")] = isbn.isEmpty() ? isbn_fallback.trimmed() : isbn;
    meta[QStringLiteral("title")] = first_a("245", nullptr);
    meta[QStringLiteral("author")] = first_a("100", "700");
    meta[QStringLiteral("publisher")] = first_a("264", "260");
    meta[QStringLiteral("bn_id")] = bn_id_fallback.trimmed();
    return meta;
}

}  // namespace orb
