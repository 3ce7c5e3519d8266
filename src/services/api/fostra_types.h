#pragma once
// Value records of the Fostra catalogue client, shared with the windows that show its results.
#include <QByteArray>
#include <QMap>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace orb {

// The catalogue account, built from fostra.api_login and fostra.api_key of the configuration.
struct FostraAuth {
    QString login{};
    QString apikey{};
};

// Outcome of the access check; it never fails, every outcome is one of these.
struct FostraAccessCheck {
    bool verified = false;
    std::optional<int> user_lvl;  // 1 administrator, 2 moderator, 3 librarian; nothing unless verified
    bool is_connection_error = false;
    QString message{};  // "OK" when verified, else the reason
    QString full_name{};
    QString email{};
};

// The main window's descriptive data of a record being sent. The payload reads only `idek`,
// `title`, `responsibility`, `typ_dziela`, `status`, `source` and `hash`; a key that is absent and
// a key that holds empty text are told apart only for `source`.
using FostraMeta = QMap<QString, QString>;

// What one create (a send, a save's registration, a moderator's replace) came to, decided once by
// the client from the answer, so that no caller reads a status or a text to tell it.
enum class CreateOutcome {
    NothingSent,    // it failed before a request could reach the catalogue
    Created,        // the catalogue stored it; `record_id` names it when its answer did (0: none readable)
    RefusedAsHeld,  // the catalogue holds a record of exactly these bytes ("Rekord o tym hashu już istnieje.")
    Unconfirmed,    // no answer, a late one, a web page or a gateway's 502-504: it may have been stored
    Refused,        // the catalogue's own error or any other status: nothing was stored
};

// What a cover's upload came to.
enum class UploadOutcome {
    Done,     // the catalogue took it
    Failed,   // the catalogue refused it, or it never went
    Unknown,  // no answer, a web page or a gateway's 502-504: the record may hold it or its old one
};

// Outcome of a record create (a send, a save's registration, a replace).
struct FostraResult {
    CreateOutcome outcome = CreateOutcome::NothingSent;
    int status_code = 0;  // the HTTP status; 0 when no answer came
    // Created: the body. Refused, RefusedAsHeld: the service's error text when it gave one, else the
    // body. Unconfirmed: one sentence of why (a page, a gateway, the transport's failure), never the
    // page. NothingSent: why nothing went.
    QString text{};
    qint64 record_id = 0;  // Created: the catalogue identifier the answer names; 0 when none
    // The cover's upload after the create; nothing when none was tried (no cover, no identifier,
    // held back by the caller, or no create).
    std::optional<UploadOutcome> cover{};
};

// Outcome of a cover's upload.
struct FostraUploadResult {
    UploadOutcome outcome = UploadOutcome::Failed;
    QString message{};  // empty when done; else "Błąd wysyłania okładki: …" or the transport's failure
};

// Outcome of a status change (approve, promote, reject).
struct FostraStatusResult {
    bool ok = false;      // the catalogue confirmed the change (a status in 200..299, and its answer)
    int status_code = 0;  // the HTTP status
    QString message{};    // below 400: the answer's `message` or "OK"; from 400: its error text (maybe
                          // empty); unconfirmed: one sentence of why, never the page
    // A web server's page or a gateway's 502-504 came in place of the catalogue's answer: the change
    // may have been made or not.
    bool unconfirmed = false;
};
using FostraApproveResult = FostraStatusResult;
using FostraRejectResult = FostraStatusResult;

// One catalogue record of a search answer: always a JSON object holding every key the service
// sent, with `author`, `kind`, `publication_address`, `status` (legacy vocabulary) and `language`
// set by the client. Insertion order is the service's.
using FostraSearchRow = nlohmann::ordered_json;

// One record of the review list.
struct FostraRawRecordItem {
    qint64 record_id = 0;  // 0 when the service gave none
    QString idek{};
    QString isbn{};
    QString title{};
    QString author{};
    QString status{};  // legacy vocabulary: "raw" in review, "draft" for drafts
    QString created_at{};
    QString cover_url{};  // possibly relative to the catalogue's web address
    QString marc_b64{};   // as sent, not trimmed
    QString language{};
};

// A catalogue record offered as a search candidate: its decoded MARC bytes and its row.
struct FostraMarcCandidate {
    QByteArray marc_bytes{};
    FostraSearchRow row{};
};

// Filters of a catalogue search; each is trimmed and sent only when not empty.
struct FostraSearchFilters {
    QString author{};
    QString title{};
    QString publisher{};
    QString work_type{};    // appended to `q`
    QString record_hash{};  // MD5 of the record bytes, sent as `hash` in lower case
    QString record_id{};    // sent as `idek`
    QString q{};
    QString status{};  // either vocabulary; sent in the service's
};

}  // namespace orb
