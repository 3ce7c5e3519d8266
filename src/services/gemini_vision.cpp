// libvips first: glib's headers use the name `signals`, which Qt defines as a macro.
#include <vips/vips8>

#include "services/gemini_vision.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>

#include "marc/outside_text.h"
#include "services/http.h"

namespace orb {

namespace {

using json = nlohmann::ordered_json;

// --- Image ---

void ensure_vips() {
    // call_once runs VIPS_INIT only once per process, whichever thread comes first. A failed start
    // is remembered, so every later call throws the same ServiceError and never tries the start
    // again.
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = VIPS_INIT("orbisca-fostra") == 0; });
    if (!ready) throw ServiceError(QStringLiteral("Biblioteka obrazów nie uruchomiła się."));
}

// libvips error text can run over several lines. simplified() turns each run of white space into
// one blank, and the text is cut to 300 characters plus an ellipsis, so the InputError built from
// it stays one short line.
QString vips_message(const std::exception& e) {
    QString text = QString::fromUtf8(e.what()).simplified();
    if (text.size() > 300) text = text.left(300) + QStringLiteral("…");
    return text;
}

// Three 8-bit sRGB bands, whatever the photograph was (grey, with alpha, 16-bit, CMYK): the alpha
// band is dropped, as the service reads only the colours.
vips::VImage as_rgb(vips::VImage image) {
    // The colour conversion runs only when the image is not already sRGB and libvips can convert
    // from its interpretation. It comes before the band trimming, so a CMYK image becomes three
    // colour bands rather than having its first three ink bands read as RGB.
    if (image.interpretation() != VIPS_INTERPRETATION_sRGB &&
        vips_colourspace_issupported(image.get_image())) {
        image = image.colourspace(VIPS_INTERPRETATION_sRGB);
    }
    // Band trimming by count handles whatever the conversion left. An RGBA image keeps bands 0–2.
    // A 2-band image keeps band 0, which the next line triples into grey RGB.
    if (image.bands() > 3) image = image.extract_band(0, vips::VImage::option()->set("n", 3));
    if (image.bands() == 2) image = image.extract_band(0);
    if (image.bands() == 1) image = image.bandjoin({image, image});
    // The cast comes last, once the band count is fixed, so the JPEG writer always receives three
    // 8-bit bands.
    if (image.format() != VIPS_FORMAT_UCHAR) image = image.cast(VIPS_FORMAT_UCHAR);
    return image;
}

// --- The request ---

// A failed content-generation request, with the message the rate-limit test and the retry delay
// are read from.
struct CallFailure {
    QString message;
};

// The parsed object is used to read the answer, and the raw bytes are kept as well so that the
// debug dump can show exactly what arrived.
struct Reply {
    json data;
    QByteArray body;
};

// Puts a body on one line by collapsing white space, then cuts it to `chars` characters (200 by
// default) plus an ellipsis.
QString body_start(const QByteArray& body, int chars = 200) {
    QString text = QString::fromUtf8(body).simplified();
    if (text.size() > chars) text = text.left(chars) + QStringLiteral("…");
    return text;
}

// A refusal as the service describes it: "429 RESOURCE_EXHAUSTED. {body}", the body holding the
// retry delay the service asks for; a body that is not the service's error object (a proxy's HTML
// page) is shown by its start.
QString refusal_message(long status, const QByteArray& body) {
    // Parsing without exceptions gives a discarded value for invalid JSON. That value is not an
    // object, so such a body falls through to the plain "HTTP …" line.
    const json parsed = json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (parsed.is_object() && parsed.contains("error") && parsed["error"].is_object()) {
        const json& error = parsed["error"];
        QString kind;
        if (error.contains("status") && error["status"].is_string()) {
            kind = QString::fromStdString(error["status"].get<std::string>());
        }
        // The dump is compact and on one line. Invalid UTF-8 is replaced instead of throwing, and
        // the result is capped at 2000 characters. The retryDelay that _parse_retry_delay looks
        // for stays inside this text.
        QString details = QString::fromStdString(parsed.dump(-1, ' ', false, json::error_handler_t::replace));
        if (details.size() > 2000) details = details.left(2000) + QStringLiteral("…");
        // Example: status 429 with error.status "RESOURCE_EXHAUSTED" gives "429
        // RESOURCE_EXHAUSTED. {…}". Without a status string it gives "429. {…}".
        const QString head =
            kind.isEmpty() ? QString::number(status) : QStringLiteral("%1 %2").arg(status).arg(kind);
        return QStringLiteral("%1. %2").arg(head, details);
    }
    return QStringLiteral("HTTP %1: %2").arg(status).arg(body_start(body));
}

Reply generate_content(const QString& base_url, const QString& model, const QString& api_key,
                       const QByteArray& jpeg, int timeout_ms) {
    // The request body has one user content. Its parts are the prompt text first and then the
    // photograph as base64 JPEG inline data.
    json inline_data = json::object();
    inline_data["mime_type"] = "image/jpeg";
    inline_data["data"] = jpeg.toBase64().toStdString();
    json text_part = json::object();
    text_part["text"] = GEMINI_BACKCOVER_PROMPT;
    json image_part = json::object();
    image_part["inline_data"] = std::move(inline_data);
    json content = json::object();
    content["role"] = "user";
    content["parts"] = json::array({std::move(text_part), std::move(image_part)});
    json body = json::object();
    body["contents"] = json::array({std::move(content)});

    http::Request request;
    request.method = "POST";
    QString base = base_url.trimmed();
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    request.url = base + QStringLiteral("/v1beta/") + model + QStringLiteral(":generateContent");
    // The key travels in a header, never in the URL.
    request.headers = {{"x-goog-api-key", api_key.toUtf8()}};
    request.body = QByteArray::fromStdString(body.dump());
    request.content_type = "application/json";
    request.timeout_ms = timeout_ms;

    http::Response response;
    // Transport errors and every non-200 status both become a CallFailure, so the retry loop
    // judges all failures by their message alone.
    try {
        response = http::perform(request);
    } catch (const http::TransportError& e) {
        throw CallFailure{e.message()};
    }
    if (response.status != 200) throw CallFailure{refusal_message(response.status, response.body)};
    Reply reply;
    reply.body = response.body;
    reply.data = json::parse(response.body.constData(), response.body.constData() + response.body.size(),
                             nullptr, false);
    // A 200 reply whose body is not a JSON object still counts as a failed call.
    if (!reply.data.is_object()) {
        throw CallFailure{
            QStringLiteral("nieczytelna odpowiedź usługi (HTTP 200): %1").arg(body_start(response.body))};
    }
    return reply;
}

// The key never appears in what the user or a log sees, whatever a peer echoes back.
QString without_key(QString message, const QString& api_key) {
    // Every occurrence of the key is masked. The empty-key guard leaves the message untouched when
    // there is nothing to hide.
    if (!api_key.isEmpty()) message.replace(api_key, QStringLiteral("***"));
    return message;
}

// Without a callback this does nothing. Any exception the callback throws is swallowed.
void report(const GeminiStatusCallback& status, const QString& text) {
    if (!status) return;
    try {
        status(text);
    } catch (...) {
        // A status line that cannot be shown must not stop the reading.
    }
}

double jitter_seconds() {
    // Each thread seeds its own engine once. The 0–3 s added to every wait keeps retries from
    // landing at the same instant.
    thread_local std::mt19937 engine{std::random_device{}()};
    return std::uniform_real_distribution<double>(0.0, 3.0)(engine);
}

// The wait between attempts; false when it was cut short because the application is ending.
bool wait_seconds(double seconds) {
    // The seconds are converted to milliseconds and truncated. http::wait_for returns false when
    // the wait was cut short.
    return http::wait_for(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(seconds)));
}

// --- Dump ---

const json* member(const json& object, const char* camel, const char* snake) {
    // Looks up the camelCase name first and then the snake_case one. A null value counts as
    // absent, and a non-object yields nullptr.
    if (!object.is_object()) return nullptr;
    for (const char* key : {camel, snake}) {
        const auto it = object.find(key);
        if (it != object.end() && !it->is_null()) return &*it;
    }
    return nullptr;
}

QString pretty(const json& value) {
    return QString::fromStdString(value.dump(2, ' ', false, json::error_handler_t::replace));
}

}  // namespace

// Example: 4000×3000 with max_side 1600 gives factor 0.4 and so 1600×1200. For 10000×3 with
// max_side 1000, the height floors to 0 and is raised to 1. A max_side below 1 means no limit.
std::pair<int, int> _scaled_size(int width, int height, int max_side) {
    const int longer = std::max(width, height);
    if (max_side < 1 || longer <= max_side) return {width, height};
    const double factor = static_cast<double>(max_side) / static_cast<double>(longer);
    const auto side = [factor](int old) {
        return std::max(1, static_cast<int>(std::floor(static_cast<double>(old) * factor)));
    };
    return {side(width), side(height)};
}

PreparedImage _prepare_image(const QString& image_path, int max_side, int jpeg_quality) {
    ensure_vips();
    const QString name = QFileInfo(image_path).fileName();
    QFile file(image_path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw InputError(QStringLiteral("Nie można otworzyć zdjęcia %1: %2").arg(name, file.errorString()));
    }
    // The size is checked on the open file before readAll, so an oversized photograph is never
    // read into memory.
    if (file.size() > GEMINI_MAX_PHOTO_BYTES) {
        throw InputError(QStringLiteral("Plik zdjęcia %1 jest za duży.").arg(name));
    }
    // Loaded from memory, not by name: a file name is never read as loader options ("x.jpg[...]").
    const QByteArray data = file.readAll();
    file.close();
    if (data.isEmpty()) throw InputError(QStringLiteral("Plik zdjęcia %1 jest pusty.").arg(name));

    // fail=true makes a truncated or damaged file raise VError instead of yielding a partial
    // image. Sequential access lets the header be read without decoding the pixels.
    try {
        // The header alone tells whether the photograph needs shrinking.
        vips::VImage image = vips::VImage::new_from_buffer(
            data.constData(), static_cast<size_t>(data.size()), "",
            vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL)->set("fail", true));
        const int width = image.width();
        const int height = image.height();
        const auto [new_width, new_height] = _scaled_size(width, height, max_side);
        if (new_width != width || new_height != height) {
            // Shrink-on-load: a JPEG is decoded at a fraction of its size where the format allows,
            // then resampled (Lanczos) to exactly the size computed above. The photograph is taken
            // as stored, as the unshrunk path takes it: no turning by its orientation tag.
            VipsBlob* blob = vips_blob_new(nullptr, data.constData(), static_cast<size_t>(data.size()));
            const std::unique_ptr<VipsBlob, void (*)(VipsBlob*)> blob_ref(
                blob, [](VipsBlob* b) { vips_area_unref(VIPS_AREA(b)); });
            // VIPS_SIZE_FORCE fits both sides exactly, even if that changes the aspect ratio.
            // option_string passes fail=true on to the loader.
            image = vips::VImage::thumbnail_buffer(blob, new_width,
                                                   vips::VImage::option()
                                                       ->set("height", new_height)
                                                       ->set("size", VIPS_SIZE_FORCE)
                                                       ->set("no_rotate", true)
                                                       ->set("option_string", "fail=true"));
            image = as_rgb(image);
            // The resampler rounds its output size; the size sent is the one computed above.
            if (image.width() != new_width || image.height() != new_height) {
                image = image.embed(0, 0, new_width, new_height,
                                    vips::VImage::option()->set("extend", VIPS_EXTEND_COPY));
            }
        } else {
            image = as_rgb(image);
        }
        // libvips allocates the JPEG buffer. It is copied into the QByteArray and then released
        // with g_free.
        void* buffer = nullptr;
        size_t size = 0;
        // The quality is clamped to 1–100. strip removes metadata such as EXIF from what is sent,
        // and optimize_coding makes the file smaller without changing the pixels.
        image.write_to_buffer(".jpg", &buffer, &size,
                              vips::VImage::option()
                                  ->set("Q", std::clamp(jpeg_quality, 1, 100))
                                  ->set("optimize_coding", true)
                                  ->set("strip", true));
        PreparedImage prepared;
        prepared.jpeg = QByteArray(static_cast<const char*>(buffer), static_cast<qsizetype>(size));
        g_free(buffer);
        prepared.width = image.width();
        prepared.height = image.height();
        return prepared;
    } catch (const vips::VError& e) {
        // Clears libvips' error buffer so that a later failure does not carry this one's text.
        // Exceptions other than VError pass through unchanged.
        vips_error_clear();
        throw InputError(QStringLiteral("Nie można odczytać zdjęcia %1: %2").arg(name, vips_message(e)));
    }
}

// Example: " gemini-2.5-flash " becomes "models/gemini-2.5-flash". Blank input gives the default
// model, and names containing "/" or ".." path steps fail the pattern.
QString _normalize_model(const QString& model) {
    QString name = model.trimmed();
    if (name.isEmpty()) return QString::fromLatin1(GEMINI_DEFAULT_MODEL);
    if (!name.startsWith(QStringLiteral("models/"))) name.prepend(QStringLiteral("models/"));
    // The name becomes part of the request's path: only the characters of the service's model names.
    static const QRegularExpression valid(QStringLiteral("^models/[A-Za-z0-9][A-Za-z0-9._-]*$"));
    if (!valid.match(name).hasMatch()) {
        // The error shows the name as the user typed it, without the added prefix.
        throw GeminiError(QStringLiteral("Nieprawidłowa nazwa modelu Gemini: %1").arg(model.trimmed()));
    }
    return name;
}

bool _is_rate_limit_error(const QString& message) {
    // This is a case-insensitive substring test on the whole message, so a mark anywhere counts,
    // including inside a transport error's text.
    const QString lower = message.toLower();
    for (const char* mark : {"429", "resource_exhausted", "quota_exceeded", "rate limit", "ratelimit"}) {
        if (lower.contains(QLatin1String(mark))) return true;
    }
    return false;
}

std::optional<int> _parse_retry_delay(const QString& message) {
    // Matches retryDelay with optional quotes, optional blanks around the colon, and whole seconds
    // followed by "s". Example: "retryDelay": "37s" gives 37 + 2 = 39.
    static const QRegularExpression pattern(QStringLiteral("retrydelay['\"]?\\s*:\\s*['\"]?(\\d+)s"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(message);
    if (!match.hasMatch()) return std::nullopt;
    bool ok = false;
    // A digit string too large for int makes ok false, so the normal back-off applies.
    const int seconds = match.captured(1).toInt(&ok);
    // A delay beyond a day is no delay anyone waits for; the usual back-off applies.
    if (!ok || seconds > 86400) return std::nullopt;
    return seconds + 2;
}

double _retry_wait_seconds(const QString& message, int attempt, double jitter) {
    if (const auto asked = _parse_retry_delay(message)) return *asked + jitter;
    // Without an asked delay the wait doubles each time: attempt 1 waits 60–63 s, attempt 2 waits
    // 120–123 s, attempt 3 waits 240–243 s.
    return 60.0 * std::pow(2.0, attempt - 1) + jitter;
}

// Example: "Line one\r\nline two\n\nNext" gives "Line one line two\n\nNext". Lines are trimmed and
// joined with a blank, and paragraphs are separated by one empty line.
QString _reflow_paragraphs(const QString& text) {
    // Every line break another program writes is a line feed first (CR LF one), as the editor reads
    // outside text, and a paragraph separator is a paragraph break.
    QString unified;
    unified.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QChar::ParagraphSeparator) {
            unified += QStringLiteral("\n\n");
        } else if (is_outside_line_break(c.unicode())) {
            // CR LF counts as one break. Counted as two, it would become a paragraph break.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) ++i;
            unified += QLatin1Char('\n');
        } else {
            unified += c;
        }
    }
    // Only two or more adjacent line feeds split paragraphs. A line holding only blanks between
    // them does not, so "a\n \nb" joins into "a b".
    static const QRegularExpression paragraph_break(QStringLiteral("\n{2,}"));
    static const QRegularExpression line_break(QStringLiteral("\n"));
    QStringList paragraphs;
    for (const QString& block : unified.split(paragraph_break)) {
        QStringList lines;
        for (const QString& line : block.split(line_break)) {
            const QString trimmed = line.trimmed();
            if (!trimmed.isEmpty()) lines.append(trimmed);
        }
        const QString joined = lines.join(QLatin1Char(' ')).trimmed();
        if (!joined.isEmpty()) paragraphs.append(joined);
    }
    return paragraphs.join(QStringLiteral("\n\n"));
}

// Reads only the first candidate and skips parts marked thought:true. The text of the remaining
// parts is joined with no separator. Any missing step along the path gives empty text.
QString _response_text(const json& reply) {
    const json* candidates = member(reply, "candidates", "candidates");
    if (!candidates || !candidates->is_array() || candidates->empty()) return {};
    const json* content = member((*candidates)[0], "content", "content");
    if (!content) return {};
    const json* parts = member(*content, "parts", "parts");
    if (!parts || !parts->is_array()) return {};
    QString text;
    for (const json& part : *parts) {
        if (!part.is_object()) continue;
        const auto thought = part.find("thought");
        if (thought != part.end() && thought->is_boolean() && thought->get<bool>()) continue;
        const auto it = part.find("text");
        if (it != part.end() && it->is_string()) text += QString::fromStdString(it->get<std::string>());
    }
    return text;
}

QString _answer_text(const json& reply) {
    // Before the lines are joined: a character that shows nothing must not keep a line of its own
    // or end a line's text, and a tab is the blank it shows as.
    return typed_characters(_response_text(reply)).trimmed();
}

// The dump opens with two header lines, then has one section for each field present, plus the
// whole parsed reply and the raw body. Each section catches its own exception, so one failure
// cannot hide the others.
QString _dump_response(const json& reply, const QByteArray& raw_body) {
    QStringList out;
    out << QStringLiteral("TYPE: GenerateContentResponse");
    out << QStringLiteral("TEXT: %1").arg(_response_text(reply));

    const auto section = [&out](const QString& name, const std::function<QString()>& value) {
        out << QString() << QStringLiteral("--- %1 ---").arg(name);
        try {
            out << value();
        } catch (const std::exception& e) {
            out << QStringLiteral("ERROR: %1").arg(QString::fromUtf8(e.what()));
        }
    };
    // Each field is found under either spelling but is always headed by its snake_case name. An
    // absent or null field gets no section at all.
    const struct {
        const char* name;
        const char* camel;
        const char* snake;
    } fields[] = {
        {"candidates", "candidates", "candidates"},
        {"prompt_feedback", "promptFeedback", "prompt_feedback"},
        {"usage_metadata", "usageMetadata", "usage_metadata"},
        {"model_version", "modelVersion", "model_version"},
    };
    for (const auto& field : fields) {
        if (const json* value = member(reply, field.camel, field.snake)) {
            section(QString::fromLatin1(field.name), [value] { return pretty(*value); });
        }
    }
    section(QStringLiteral("response data"), [&reply] { return pretty(reply); });
    section(QStringLiteral("response body"), [&raw_body] { return QString::fromUtf8(raw_body); });

    QString dump = out.join(QLatin1Char('\n'));
    // The limit counts UTF-16 units. If the last kept unit is a high surrogate the cut moves back
    // one, so no character is split.
    if (dump.size() > GEMINI_DUMP_MAX_CHARS) {
        qsizetype cut = GEMINI_DUMP_MAX_CHARS;
        if (dump.at(cut - 1).isHighSurrogate()) --cut;  // never half a character
        dump = dump.left(cut) + QStringLiteral("\n...[TRUNCATED]...");
    }
    return dump;
}

BackcoverText extract_backcover_text(const QString& image_path, const GeminiConfig& config,
                                     const GeminiStatusCallback& status) {
    // The key is checked, the photograph prepared and the model name validated before any request
    // is made. Bad input therefore fails without any network traffic.
    const QString api_key = config.api_key.trimmed();
    if (api_key.isEmpty()) throw GeminiError(QStringLiteral("Brak Gemini API key (ustaw w Ustawieniach)."));

    const PreparedImage image = _prepare_image(image_path, config.max_side, config.jpeg_quality);
    const QString model = _normalize_model(config.model);

    report(status, QStringLiteral("Gemini: wysyłam zdjęcie…"));
    Reply reply;
    // A failure at attempt a is retried while a ≤ GEMINI_MAX_RETRIES. This allows at most
    // GEMINI_MAX_RETRIES + 1 requests in total.
    for (int attempt = 1;; ++attempt) {
        try {
            reply = generate_content(config.base_url, model, api_key, image.jpeg, config.timeout_ms);
            break;
        } catch (const CallFailure& failure) {
            // The key is masked before the rate-limit test and before any message is built from
            // the failure.
            const QString message = without_key(failure.message, api_key);
            if (!_is_rate_limit_error(message) || attempt > GEMINI_MAX_RETRIES) {
                throw GeminiError(QStringLiteral("Gemini request failed: %1").arg(message));
            }
            const double wait = _retry_wait_seconds(message, attempt, jitter_seconds());
            // The shown wait is truncated to whole seconds. The actual wait keeps its fraction.
            report(status, QStringLiteral("Gemini: limit requestów — czekam %1 s (próba %2/%3)…")
                               .arg(static_cast<long long>(wait))
                               .arg(attempt)
                               .arg(GEMINI_MAX_RETRIES));
            // When set, config.sleep replaces the real wait, and no cancellation is checked.
            // Otherwise a wait cut short ends the reading with the transfer-cancelled message.
            if (config.sleep) {
                config.sleep(wait);
            } else if (!wait_seconds(wait)) {
                throw GeminiError(
                    QStringLiteral("Gemini request failed: %1").arg(http::TransferCancelled().message()));
            }
            report(status, QStringLiteral("Gemini: ponawiam…"));
        }
    }

    BackcoverText result;
    const QString text = _answer_text(reply.data);
    // The dump is filled even when no text came back, so an empty answer can still be inspected.
    result.debug = _dump_response(reply.data, reply.body);
    if (text.isEmpty()) {
        result.warning = QStringLiteral("Gemini nie zwrócił tekstu.");
        return result;
    }
    result.text = _reflow_paragraphs(text);
    return result;
}

// Gives the same result as refusal_message, under a name reachable from outside this file.
QString _refusal_message(long status, const QByteArray& body) { return refusal_message(status, body); }

}  // namespace orb
