#pragma once
// The background half of the main window's record search: given the cleaned ISBN or identifier,
// the catalogue account and the service addresses, it asks both sources and collects what they
// gave and how they failed. It runs on a pool thread and reads nothing of the window.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

#include "marc/marc_rules.h"
#include "services/api/fostra_types.h"

namespace orb {

struct SearchRequest {
    QString isbn{};            // the cleaned ISBN of an ISBN search, else empty
    QString bn_id{};           // the cleaned identifier (list) of an identifier search, else empty
    QString bn_base_url{};     // National Library service address
    FostraAuth fostra_auth{};  // the catalogue account, read from the configuration when the search starts
    QString fostra_api_url{};  // catalogue script address
};

struct SearchOutcome {
    QString isbn;   // as searched
    QString bn_id;  // as searched
    // The National Library part: both present, or both nothing (no record, or it failed).
    std::optional<QByteArray> bn_data;
    std::optional<ParsedRecord> bn_parsed;
    // The catalogue's published records, in the service's order.
    QList<FostraMarcCandidate> fostra_hits;
    // One line per failing source, "BN: {message}" first, "Fostra: {message}" second.
    QStringList errors;
};

// Runs the search: the National Library fetch by ISBN (when `isbn` is set) or by identifier and
// parsing its first record, then the catalogue's published records for the same ISBN or
// identifier. Never throws; failures become error lines.
SearchOutcome run_record_search(const SearchRequest& request);

// The texts describing one candidate of a search (keys "source", "status", "isbn", "title",
// "author", "publisher", "bn_id", "cover_url"); a missing key reads as empty.
using CandidateMeta = QMap<QString, QString>;

// One entry of a search's candidate list.
struct SearchCandidate {
    CandidateMeta meta;
    QByteArray data;                     // the record's MARC bytes
    std::optional<ParsedRecord> parsed;  // nothing while not parsed yet
};

// The description of a catalogue candidate from its search row (status "-" when the row has none).
CandidateMeta get_fostra_meta(const FostraSearchRow& row);

// The description of the National Library candidate from its parsed record, with the searched
// ISBN and identifier standing in where the record gives none.
CandidateMeta get_bn_meta(const ParsedRecord& parsed, const QString& isbn_fallback,
                          const QString& bn_id_fallback);

// The candidate list of a search: every catalogue hit in the service's order (not parsed yet),
// then the National Library record when it gave both bytes and a parsed record.
QList<SearchCandidate> collect_candidates(const SearchOutcome& outcome);

// Whether a record's source label names the catalogue itself: "Fostra" (a search's catalogue
// candidate) or one beginning so (the review list's "Fostra/RAW").
bool is_catalogue_source(const QString& source);

}  // namespace orb
