#pragma once
// Checking subject headings (600, 650, 651, 655) against the National Library's authority records
// and the DBN descriptor suggest service, and building the corrected or re-tagged heading. No
// windows here: the verification dialogs call _verify_one on their background thread, one heading
// after another, and the editor applies corrections with the rebuilds.
//
// The topical, geographic and genre modules (dbn_650_verify, dbn_651_verify, dbn_655_verify) differ
// only in data, a HeadingRules each, run by one engine; dbn_600_verify compares four name parts
// and has its own check and rebuild, on the same fetches and helpers.
//
// The service fetches count every failure (no connection, time-out, a status other than 200, an
// answer that is not a JSON object) as no answer, so a heading then shows "Nie znaleziono".
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <vector>

#include "marc/marc_record.h"
#include "services/service_endpoints.h"

namespace orb::heading_verify {

using json = nlohmann::ordered_json;

// Status texts, shown in the dialog's "Status" column.
inline const QString ST_OK = QStringLiteral("OK");
inline const QString ST_NO_ID = QStringLiteral("Brak $1");
inline const QString ST_NOT_FOUND = QStringLiteral("Nie znaleziono");
inline const QString ST_WRONG_TYPE = QStringLiteral("Błędne pole");
inline const QString ST_ERROR = QStringLiteral("Błąd");
inline const QString ST_PENDING = QStringLiteral("…");
// The mismatch text differs by module: "Niezgodność $a" for 650/651/655, "Niezgodność" for 600.
inline const QString ST_MISMATCH_A = QStringLiteral("Niezgodność $a");
inline const QString ST_MISMATCH_NAME = QStringLiteral("Niezgodność");

// Paths of the two services, appended to ServiceEndpoints::bn_base_url and ::dbn_base_url.
inline constexpr const char* BN_AUTHORITIES_PATH = "/api/institutions/authorities.json";
inline constexpr const char* BN_SUGGEST_PATH = "/khw/suggest";
inline constexpr const char* DESCRIPTOR_DETAILS_PATH = "/descriptor-details/";

// Time-out of every request (the system's _TIMEOUT); no retry, no cache.
inline constexpr int TIMEOUT_MS = 10000;

// Where the checks send their requests.
struct VerifyServices {
    QString authority_base_url;  // the National Library (authorities.json)
    QString suggest_base_url;    // the DBN descriptor service (/khw/suggest)
    int timeout_ms = TIMEOUT_MS;

    static VerifyServices from(const ServiceEndpoints& endpoints);
    QString authorities_url() const;  // BN_AUTHORITIES_URL
    QString suggest_url() const;      // BN_SUGGEST_URL
};

// The DBN page of a descriptor, opened in the browser ("Otwórz w BN"); the number is percent-encoded.
QString descriptor_page_url(const QString& suggest_base_url, const QString& number);

// One heading's outcome. correct_field only in a WRONG_TYPE result; bn_raw_* only from the 600
// module, in OK, MISMATCH and NO_ID results.
struct VerificationResult {
    QString status = {};
    QString a = {};           // the heading as the dialog shows it
    QString khw_id = {};      // $1 path: the heading's first $1, not trimmed
    QString bn_a = {};        // the authority form; in an error result the failure's message
    QString new_khw_id = {};  // the number that belongs in $1
    std::optional<QString> correct_field = std::nullopt;
    std::optional<QString> bn_raw_a = std::nullopt;
    std::optional<QString> bn_raw_b = std::nullopt;
    std::optional<QString> bn_raw_c = std::nullopt;
    std::optional<QString> bn_raw_d = std::nullopt;

    // The dialog's row for a heading whose check failed.
    static VerificationResult error(const QString& message);

    bool operator==(const VerificationResult&) const = default;
};

// Descriptor types of the suggest service with the tag under which a descriptor of each belongs,
// in the precedence of the wrong-type search.
struct DescriptorType {
    const char* key;
    const char* tag;
};
inline constexpr DescriptorType ALL_TYPES[] = {
    {"subject_descriptor", "650"},    {"genre_descriptor", "655"},
    {"geographic_descriptor", "651"}, {"chronological_descriptor", "648"},
    {"personal_descriptor", "600"},   {"corporate_descriptor", "610"},
    {"event_descriptor", "611"},      {"uniform_title_descriptor", "630"},
};
// The seven types other than `own_type`, in order: what each module's type_field() gives.
std::vector<DescriptorType> type_field(const char* own_type);

// Text helpers.
QString _sf(const MarcField& field, QChar code);                    // first value of the code, or empty
QString _strip_html(const QString& text);                           // tags <...> out, then trimmed
QString strip_trailing(const QString& text, const QString& chars);  // every trailing char of `chars`

// The fetches. Neither raises: every failure is no answer.
std::optional<json> _fetch_by_id(const QString& khw_id, const VerifyServices& services);
json _fetch_suggest(const QString& text, const VerifyServices& services);

// One descriptor of a suggest answer: the form without markup and the number, trimmed.
struct Descriptor {
    QString form;
    QString number;
};
// The descriptors of one type, in the answer's order (none when the key is missing). Throws
// ServiceError on a part of another kind than the service sends (suggests not an object, a type
// not a list, an item not an object, a preferredName or nlpId that is not text).
std::vector<Descriptor> candidates(const json& suggests, const char* type_key, bool skip_empty_forms);

// A descriptor of another type found by the wrong-type search, with the tag it belongs under.
struct OtherTypeMatch {
    Descriptor descriptor;
    QString tag;
};
// The first descriptor, by the types in order, whose form matches (a descriptor with an empty form
// never matches). Throws as candidates.
std::optional<OtherTypeMatch> find_in_other_types(const json& suggests,
                                                  const std::vector<DescriptorType>& types,
                                                  const std::function<bool(const QString& form)>& matches);

// What the topical, geographic and genre modules differ in.
struct HeadingRules {
    const char* tag;            // 650, 651, 655
    const char* authority_tag;  // 150, 151, 155
    const char* own_type;       // the suggest type of the module's own headings
    // Trailing characters left out of the heading's $a and of the authority's $a before they are
    // compared, and of an own-type form before the exact match.
    const char* compared_trailing;
    const char* own_exact_trailing;
};

// The three modules' rules, side by side.
inline constexpr HeadingRules RULES_650{"650", "150", "subject_descriptor", " .", ""};
inline constexpr HeadingRules RULES_651{"651", "151", "geographic_descriptor", " .,", " .,"};
inline constexpr HeadingRules RULES_655{"655", "155", "genre_descriptor", " .", ""};

// The compared $a of a heading (first $a less the rules' trailing characters; leading blanks stay).
QString compared_a(const MarcField& field, const HeadingRules& rules);
// The authority item's $a of the rules' authority tag, or nothing when empty.
std::optional<QString> parse_authority_a(const json& item, const HeadingRules& rules);
// The check of one heading by the rules. Throws ServiceError on a suggest answer of another shape.
VerificationResult verify_heading(const MarcField& field, const HeadingRules& rules,
                                  const VerifyServices& services);
// The corrected heading: first $a and first $1 replaced (or kept when the new value is empty),
// repeats dropped, a missing $a put first and a missing $1 before the first $2.
MarcField rebuild_heading(const MarcField& field, const QString& tag, const QString& new_a,
                          const QString& new_khw_id);

// The heading under another tag: same indicators, same subfields in the same order.
MarcField _rekey_field(const MarcField& field, const QString& new_tag);

// Puts $1 with the number before the first $2 of the list, or at its end.
void insert_khw_id(QList<SubfieldPair>& subfields, const QString& number);

}  // namespace orb::heading_verify
