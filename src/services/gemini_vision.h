#pragma once
// Reading the text printed on the back cover of a book from a photograph, with Google's Gemini
// generative model. The description dialog calls extract_backcover_text in its own background thread
// (after the daily cap allowed a use) and puts the text into the description that becomes field 520.
//
// One kind of call only: POST {base}/v1beta/{model}:generateContent with the instruction as a text
// part and the photograph, shrunk to a JPEG, as one inline image part. The API key travels in the
// `x-goog-api-key` header, never in the address, so it cannot land in a log or a proxy's records;
// no message of this module holds it.
//
// No state: every call prepares its own image and makes its own requests, so calls may run in several
// threads at once. A call blocks while it waits out the service's rate limits.
#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <utility>

#include "platform/errors.h"
#include "services/endpoints.h"

namespace orb {

inline constexpr const char* GEMINI_DEFAULT_MODEL = "models/gemini-2.5-flash";
inline constexpr int GEMINI_DEFAULT_MAX_SIDE = 1600;
inline constexpr int GEMINI_DEFAULT_JPEG_QUALITY = 85;
// A reading of a large photograph may take the model a while.
inline constexpr int GEMINI_TIMEOUT_MS = 120000;
// Rate-limited attempts that are waited out and repeated; the attempt after the last wait is final.
inline constexpr int GEMINI_MAX_RETRIES = 3;
inline constexpr int GEMINI_DUMP_MAX_CHARS = 20000;
// No photograph of a back cover comes near this; a larger file is a wrong choice, not read into memory.
inline constexpr qint64 GEMINI_MAX_PHOTO_BYTES = 200LL * 1024 * 1024;

// The instruction sent with every photograph.
inline constexpr const char* GEMINI_BACKCOVER_PROMPT =
    "Odczytaj DOSŁOWNIE tekst z przesłanego zdjęcia (tylna okładka). Zwróć wyłącznie czysty tekst, bez "
    "komentarzy, bez cudzysłowów i bez Markdown. Zachowaj polskie znaki. Zachowaj podziały na linie w "
    "miarę możliwości. Jeśli fragment jest nieczytelny, wpisz [NIECZYTELNE].";

struct GeminiConfig {
    QString api_key;                                            // gemini.api_key; required
    QString model = QString::fromLatin1(GEMINI_DEFAULT_MODEL);  // "models/" is put in front when missing
    int max_side = GEMINI_DEFAULT_MAX_SIDE;                     // longest side of the image sent, in pixels
    int jpeg_quality = GEMINI_DEFAULT_JPEG_QUALITY;             // 1..100

    // Where the service is (ServiceEndpoints::gemini_base_url) and how long one request may take.
    QString base_url = QString::fromLatin1(endpoints::GEMINI_BASE_URL);
    int timeout_ms = GEMINI_TIMEOUT_MS;
    // How a rate-limit wait is slept, in seconds; empty: the calling thread sleeps. Tests record it.
    std::function<void(double)> sleep;
};

// The failure kind of this module; the message is for the user.
class GeminiError : public ServiceError {
  public:
    using ServiceError::ServiceError;
};

struct BackcoverText {
    QString text;     // paragraphs of the text read; empty when none came
    QString warning;  // "Gemini nie zwrócił tekstu." when no text came, else empty
    QString debug;    // diagnostic dump of the reply, for the debug window
};

using GeminiStatusCallback = std::function<void(const QString&)>;

// Reads the back cover in the photograph at `image_path`. The status callback (may be empty) gets the
// progress lines; a failure inside it is ignored.
// Throws GeminiError ("Brak Gemini API key (ustaw w Ustawieniach).", "Gemini request failed: {error}",
// an invalid model name) and InputError when the photograph cannot be read or decoded.
BackcoverText extract_backcover_text(const QString& image_path, const GeminiConfig& config,
                                     const GeminiStatusCallback& status = {});

// --- Steps of the extraction, exposed for tests ---

struct PreparedImage {
    QByteArray jpeg;
    int width = 0;
    int height = 0;
};

// The size an image of width x height is sent at: unchanged within the bound, else both sides times
// max_side / longer side with the fraction cut off (a 2156-pixel side becomes 1599), never below 1.
// A bound below 1 bounds nothing.
std::pair<int, int> _scaled_size(int width, int height, int max_side);

// The photograph as an RGB JPEG within max_side (Lanczos), at the given quality, optimised coding.
// Throws InputError when the file cannot be read or decoded (or is over GEMINI_MAX_PHOTO_BYTES).
PreparedImage _prepare_image(const QString& image_path, int max_side, int jpeg_quality);

// The model trimmed, with "models/" in front when missing; empty gives the default model. Throws
// GeminiError for a name that could not be part of the request's path.
QString _normalize_model(const QString& model);

// The failure's message names a rate limit ("429", "resource_exhausted", "quota_exceeded",
// "rate limit", "ratelimit", in any case).
bool _is_rate_limit_error(const QString& message);

// The retry delay the service asks for ("retryDelay": "17s" -> 19 seconds: the service's own plus 2),
// or nothing when the message names none.
std::optional<int> _parse_retry_delay(const QString& message);

// Seconds to wait after the failed attempt (1..3): the service's delay or 60 * 2^(attempt-1), plus
// `jitter` (drawn evenly from 0..3 by the extraction).
double _retry_wait_seconds(const QString& message, int attempt, double jitter);

// Paragraphs at runs of two or more line feeds; within one, lines trimmed, empty ones dropped and the
// rest joined with a blank; paragraphs joined with an empty line. A line of blanks separates nothing.
// Every other line break of outside text (is_outside_line_break: CR LF, CR, VT, FF, NEL, U+2028)
// counts as a line feed and a paragraph separator (U+2029) as two.
QString _reflow_paragraphs(const QString& text);

// The reply's text: the text parts of its first candidate (thoughts left out), joined.
QString _response_text(const nlohmann::ordered_json& reply);

// The reply's text as the editor would take it, line breaks kept for the reflow (typed_characters:
// no control character, nothing invisible such as a soft hyphen, a tab one blank), trimmed; the
// extraction reflows it when it is not empty.
QString _answer_text(const nlohmann::ordered_json& reply);

// The message of a refused request (a status other than 200) as the retry rules read it: "{status}
// {kind}. {error object}" for the service's own error answer, else "HTTP {status}: {body start}".
QString _refusal_message(long status, const QByteArray& body);

// The diagnostic dump of a reply (its parsed form and its body as received), cut to
// GEMINI_DUMP_MAX_CHARS with "\n...[TRUNCATED]..." appended.
QString _dump_response(const nlohmann::ordered_json& reply, const QByteArray& raw_body);

}  // namespace orb
