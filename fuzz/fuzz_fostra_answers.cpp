// Arbitrary bytes as an answer of the catalogue: read as the client reads a records.search answer
// (search rows, review list, MARC candidates) and a refusal. Nothing may fail but the candidates of
// an unreadable `results`, and the readers keep their rules: the review list names each record
// once, a candidate carries MARC bytes that its Base64 gives back, a row's status is in the windows'
// vocabulary.
#include <QSet>

#include "fuzz_support.h"
#include "services/api/fostra_client.h"

using orb_fuzz::expect;
using orb_fuzz::expect_trimmed;
using json = nlohmann::ordered_json;

namespace {

void read_review_list(const json& gathered, const QString& isbn_filter) {
    QSet<qint64> ids;
    for (const orb::FostraRawRecordItem& item : orb::_review_items(gathered, isbn_filter)) {
        expect(!ids.contains(item.record_id), "a record twice in the review list");
        ids.insert(item.record_id);
        for (const QString* text : {&item.idek, &item.isbn, &item.title, &item.author, &item.created_at,
                                    &item.cover_url, &item.language}) {
            expect_trimmed(*text, "review item text untrimmed");
        }
        if (!isbn_filter.isEmpty())
            expect(item.isbn.contains(isbn_filter), "review item outside the ISBN filter", item.isbn);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray body = orb_fuzz::bytes_of(data, size);
    expect_trimmed(orb::_extract_error_from_response(body), "error text untrimmed");

    const std::optional<json> answer = orb::_read_json_answer(body);
    if (!answer || !answer->is_object()) return 0;

    if (const std::optional<json> results = orb::_search_results(*answer)) {
        expect(results->is_array(), "search results are no list");
        for (const json& element : *results) {
            if (!element.is_object()) continue;
            const orb::FostraSearchRow row = orb::_normalize_search_row(element);
            const QString status = orb::_json_text(row.at("status"));
            expect(orb::_map_status_to_legacy(status) == status, "row status not in the windows' vocabulary",
                   status);
        }
        read_review_list(*results, {});
        read_review_list(*results, QStringLiteral("83"));
    }

    QList<orb::FostraMarcCandidate> candidates;
    bool unreadable = false;
    try {
        candidates = orb::_marc_candidates_of(*answer);
    } catch (const orb::ServiceError&) {
        unreadable = true;
    }
    // The candidates read `results` as the search does: unreadable exactly when it is.
    expect(unreadable == !orb::_search_results(*answer).has_value(),
           "candidates and search read results apart");
    for (const orb::FostraMarcCandidate& candidate : candidates) {
        expect(!candidate.marc_bytes.isEmpty(), "a candidate without MARC bytes");
        const auto again = orb::_decode_marc_b64(QString::fromLatin1(candidate.marc_bytes.toBase64()));
        expect(again && *again == candidate.marc_bytes, "candidate bytes do not survive Base64");
    }
    return 0;
}
