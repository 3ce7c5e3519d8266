/*
 * Runs the main window's record search off the window thread and turns what it finds into the
 * candidate list. run_record_search asks the National Library by ISBN or by identifier, keeps the
 * first parsed record, and then asks the catalogue for its published records. Each source is
 * wrapped in its own try block, so one failing source still leaves the other's results and adds
 * one error line. collect_candidates then pairs each result's bytes with a description built by
 * get_fostra_meta or get_bn_meta.
 */
#include "ui/record_search.h"

#include "services/api/bn_client.h"
#include "services/api/fostra_client.h"
#include "ui/background.h"
#include "ui/window_utils.h"

namespace orb {

namespace {

// A row value as trimmed text; a missing key or a value that is no text or number reads as empty.
QString row_text(const FostraSearchRow& row, const char* key) {
    // A row that is no JSON object, such as an array or null, reads as empty for every key.
    if (!row.is_object()) return {};
    const auto it = row.find(key);
    if (it == row.end()) return {};
    // Booleans, nulls, arrays and objects all read as empty, so a row shaped unexpectedly only
    // blanks a cell.
    if (!it->is_string() && !it->is_number()) return {};
    return _json_text(*it).trimmed();
}

}  // namespace

SearchOutcome run_record_search(const SearchRequest& request) {
    SearchOutcome outcome;
    outcome.isbn = request.isbn;
    outcome.bn_id = request.bn_id;
    // A non-empty ISBN decides the road; otherwise the identifier is used, even when it is empty
    // too.
    const bool by_isbn = !request.isbn.isEmpty();
    try {
        const std::optional<QByteArray> data = by_isbn ? fetch_marc(request.isbn, request.bn_base_url)
                                                       : fetch_marc_by_id(request.bn_id, request.bn_base_url);
        // An empty answer is no record, the same as none.
        if (data && !data->isEmpty()) {
            // Parsing comes before either member is set, so a parse that throws leaves neither of
            // them set.
            ParsedRecord parsed = parse_first_record(*data);
            outcome.bn_data = *data;
            outcome.bn_parsed = std::move(parsed);
        }
    } catch (...) {
        // Both are reset so the outcome keeps its rule that the bytes and the parsed record are
        // present together or not at all.
        outcome.bn_data.reset();
        outcome.bn_parsed.reset();
        outcome.errors.append(source_failure_line(FailedSource::NationalLibrary,
                                                  background_failure_message(std::current_exception())));
    }
    // The catalogue is asked even when the National Library failed, so one unreachable source
    // never hides the other.
    try {
        outcome.fostra_hits = by_isbn ? fetch_marc_candidates_from_fostra_by_isbn(
                                            request.isbn, request.fostra_auth, request.fostra_api_url)
                                      : fetch_marc_candidates_from_fostra_by_bn_id(
                                            request.bn_id, request.fostra_auth, request.fostra_api_url);
    } catch (...) {
        outcome.fostra_hits.clear();
        outcome.errors.append(source_failure_line(FailedSource::Catalogue,
                                                  background_failure_message(std::current_exception())));
    }
    return outcome;
}

CandidateMeta get_fostra_meta(const FostraSearchRow& row) {
    CandidateMeta meta;
    meta[QStringLiteral("source")] = QStringLiteral("Fostra");
    const QString status = row_text(row, "status");
    // An empty or missing status shows as "-", so the column never looks blank for a catalogue
    // hit.
    meta[QStringLiteral("status")] = status.isEmpty() ? QStringLiteral("-") : status;
    meta[QStringLiteral("isbn")] = row_text(row, "isbn");
    meta[QStringLiteral("title")] = row_text(row, "title");
    meta[QStringLiteral("author")] = row_text(row, "author");
    meta[QStringLiteral("publisher")] = row_text(row, "publication_address");
    meta[QStringLiteral("bn_id")] = row_text(row, "idek");
    meta[QStringLiteral("cover_url")] = row_text(row, "cover_url");
    return meta;
}

CandidateMeta get_bn_meta(const ParsedRecord& parsed, const QString& isbn_fallback,
                          const QString& bn_id_fallback) {
    const MarcRecord& r = parsed.record;
    // First $a of the tag, falling back to the second tag when the first gives nothing; for
    // example, no 100 $a means the author is read from 700.
    auto first_a = [&r](const char* tag, const char* fallback_tag) {
        QString v = get_first_subfield_a(r, QString::fromLatin1(tag));
        if (v.isEmpty() && fallback_tag) v = get_first_subfield_a(r, QString::fromLatin1(fallback_tag));
        return v;
    };
    CandidateMeta meta;
    meta[QStringLiteral("source")] = QStringLiteral("BN");
    meta[QStringLiteral("status")] = QStringLiteral("niezweryfikowany");
    QString isbn = first_a("020", nullptr);
    // Only the fallback is trimmed here; the record's own 020 $a is used as returned.
    meta[QStringLiteral("isbn")] = isbn.isEmpty() ? isbn_fallback.trimmed() : isbn;
    meta[QStringLiteral("title")] = first_a("245", nullptr);
    meta[QStringLiteral("author")] = first_a("100", "700");
    meta[QStringLiteral("publisher")] = first_a("264", "260");
    // The identifier always comes from the search, never from the record, and "cover_url" is left
    // unset, so it reads as empty.
    meta[QStringLiteral("bn_id")] = bn_id_fallback.trimmed();
    return meta;
}

QList<SearchCandidate> collect_candidates(const SearchOutcome& outcome) {
    QList<SearchCandidate> candidates;
    // Catalogue hits carry only bytes here; they are parsed later.
    for (const FostraMarcCandidate& hit : outcome.fostra_hits) {
        candidates.append(SearchCandidate{get_fostra_meta(hit.row), hit.marc_bytes, std::nullopt});
    }
    // The National Library record is appended last and only when both parts exist, which
    // run_record_search guarantees together.
    if (outcome.bn_data && outcome.bn_parsed) {
        candidates.append(SearchCandidate{get_bn_meta(*outcome.bn_parsed, outcome.isbn, outcome.bn_id),
                                          *outcome.bn_data, outcome.bn_parsed});
    }
    return candidates;
}

bool is_catalogue_source(const QString& source) {
    // Case and surrounding spaces are ignored: " FOSTRA/RAW " counts, "BN" does not.
    return source.trimmed().toLower().startsWith(QLatin1String("fostra"));
}

}  // namespace orb
