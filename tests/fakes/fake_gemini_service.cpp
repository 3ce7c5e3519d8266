/*
 * Implements the fake Gemini endpoint and the test-image helpers it relies on. Each request routed
 * by serve_model reaches on_request, which checks the key and lets read_request validate the body
 * into a GeminiSentRequest. Then, under mutex_, it records either the fault in problems_ or the
 * request in accepted_, and in the second case takes the next queued answer or the default.
 * read_jpeg_info confirms that the inline image is a JPEG and reads its size and first luma
 * quantisation value. write_test_png builds PNG files by hand with the chunk, CRC and big-endian
 * helpers here, and the static answer builders produce the service's JSON bodies, errors going
 * through error_reply.
 */
#include "fakes/fake_gemini_service.h"

#include <QFile>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace orb::fakes {

namespace {

using json = nlohmann::ordered_json;

// Big-endian 16-bit value from the bytes at `at` and `at + 1`; the caller must make sure both
// exist. For example, 0x01 0x2C gives 300.
int be16(const QByteArray& b, qsizetype at) {
    return (static_cast<unsigned char>(b[at]) << 8) | static_cast<unsigned char>(b[at + 1]);
}

// Table-driven CRC-32, as each PNG chunk carries over its type and data; the 256-entry table is a
// function-local static, so it is built once, on the first call.
quint32 crc32(const QByteArray& data) {
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (char ch : data) c = table[(c ^ static_cast<unsigned char>(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Appends v most significant byte first, the byte order PNG uses for lengths, sizes and CRCs.
void put32(QByteArray& out, quint32 v) {
    out.append(static_cast<char>(v >> 24)).append(static_cast<char>(v >> 16));
    out.append(static_cast<char>(v >> 8)).append(static_cast<char>(v));
}

// One PNG chunk: the data length (type and CRC not counted), the four-letter type, the data, then
// the CRC taken over type and data together.
void png_chunk(QByteArray& out, const char* type, const QByteArray& data) {
    put32(out, static_cast<quint32>(data.size()));
    const QByteArray typed = QByteArray(type) + data;
    out.append(typed);
    put32(out, crc32(typed));
}

// Empty both when the key is absent and when it is not a string, so callers cannot tell a missing
// field from an empty one.
QString text_of(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return {};
    return QString::fromStdString(it->get<std::string>());
}

// The HTTP status equals `code`; ordered_json keeps the keys in the order code, message, status,
// and `details` is left out when it is empty.
FakeResponse error_reply(int code, const char* status, const char* message, json details = json::array()) {
    json error = json::object();
    error["code"] = code;
    error["message"] = message;
    error["status"] = status;
    if (!details.empty()) error["details"] = std::move(details);
    json body = json::object();
    body["error"] = std::move(error);
    return FakeResponse::json(QByteArray::fromStdString(body.dump(2)), code);
}

}  // namespace

// Walks the marker segments from just after the start-of-image marker up to end of image or start
// of scan. It fails on a non-0xFF byte where a marker should be, or on a segment running past the
// data, and it succeeds only if a frame header was seen.
std::optional<JpegInfo> read_jpeg_info(const QByteArray& jpeg) {
    if (jpeg.size() < 4 || static_cast<unsigned char>(jpeg[0]) != 0xFF ||
        static_cast<unsigned char>(jpeg[1]) != 0xD8) {
        return std::nullopt;
    }
    JpegInfo info;
    bool have_size = false;
    qsizetype at = 2;
    // Four bytes are needed to read a marker and its length; when fewer remain, the walk ends and
    // the result depends on whether a frame header was already read.
    while (at + 4 <= jpeg.size()) {
        if (static_cast<unsigned char>(jpeg[at]) != 0xFF) return std::nullopt;
        const int marker = static_cast<unsigned char>(jpeg[at + 1]);
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) break;  // end of image, start of scan
        const int length = be16(jpeg, at + 2);
        if (length < 2 || at + 2 + length > jpeg.size()) return std::nullopt;
        const qsizetype seg = at + 4;
        // Start-of-frame markers are C0 to CF, except C4, C8 and CC, which the JPEG standard uses
        // for other segments.
        const bool sof =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        // Frame header payload: precision byte, then height, width and the component count at
        // offset 5; a later frame header overwrites these values.
        if (sof && length >= 8) {
            info.height = be16(jpeg, seg + 1);
            info.width = be16(jpeg, seg + 3);
            info.components = static_cast<unsigned char>(jpeg[seg + 5]);
            have_size = true;
        }
        // Looks only at the first table of a quantisation segment, and stops once table 0 has
        // given a non-zero value. The low nibble is the table number; a high nibble of 0 means
        // 8-bit entries, anything else 16-bit.
        if (marker == 0xDB && length >= 3 && info.luma_quant_first == 0) {
            const int pq_tq = static_cast<unsigned char>(jpeg[seg]);
            if ((pq_tq & 0x0F) == 0) {
                info.luma_quant_first =
                    (pq_tq >> 4) == 0 ? static_cast<unsigned char>(jpeg[seg + 1]) : be16(jpeg, seg + 1);
            }
        }
        // The length counts itself and the payload but not the marker. For example, a segment at
        // offset 2 with length 17 puts the next marker at 2 + 2 + 17 = 21.
        at += 2 + length;
    }
    if (!have_size) return std::nullopt;
    return info;
}

// The first sample of each pixel (red, or grey) grows across columns and the second (green, or
// alpha) grows down rows; for example, width 3 gives 0, 127, 255. In colour mode blue is always
// 128. Throws if the file cannot be opened or is not fully written.
void write_test_png(const QString& path, int width, int height, bool grey_alpha) {
    const int channels = grey_alpha ? 2 : 3;
    QByteArray raw;
    raw.reserve(static_cast<qsizetype>(height) * (1 + width * channels));
    for (int y = 0; y < height; ++y) {
        raw.append('\0');  // filter: none
        for (int x = 0; x < width; ++x) {
            // std::max keeps a one-pixel-wide or one-row image from dividing by zero.
            const char r = static_cast<char>(x * 255 / std::max(1, width - 1));
            const char g = static_cast<char>(y * 255 / std::max(1, height - 1));
            if (grey_alpha) {
                raw.append(r).append(g);
            } else {
                raw.append(r).append(g).append(static_cast<char>(128));
            }
        }
    }
    QByteArray header;
    put32(header, static_cast<quint32>(width));
    put32(header, static_cast<quint32>(height));
    // After width and height come bit depth 8, colour type 4 (grey with alpha) or 2 (RGB), and
    // compression, filter and interlace methods of 0.
    header.append(char(8)).append(char(grey_alpha ? 4 : 2)).append(char(0)).append(char(0)).append(char(0));
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png_chunk(png, "IHDR", header);
    png_chunk(png, "IDAT", qCompress(raw, 1).mid(4));  // qCompress: 4-byte length, then a zlib stream
    png_chunk(png, "IEND", {});
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size()) {
        throw std::runtime_error("cannot write the test image");
    }
}

FakeGeminiService::FakeGeminiService(const QByteArray& api_key)
    : api_key_(api_key), default_(text_reply(QStringLiteral("Tekst z okładki."))) {
    serve_model(QStringLiteral("models/gemini-2.5-flash"));
}

// Routes every method for this path, so a wrong method still reaches on_request, where
// read_request refuses it and records it in problems(), instead of getting the server's 404.
void FakeGeminiService::serve_model(const QString& model) {
    server_.route("*", QStringLiteral("/v1beta/%1:generateContent").arg(model),
                  [this](const RecordedRequest& req) { return on_request(req); });
}

// Queued answers are used one per accepted request, oldest first; refused requests do not use one
// up.
void FakeGeminiService::queue(const FakeResponse& response) {
    std::lock_guard lock(mutex_);
    queue_.push_back(response);
}

void FakeGeminiService::set_default(const FakeResponse& response) {
    std::lock_guard lock(mutex_);
    default_ = response;
}

std::vector<GeminiSentRequest> FakeGeminiService::accepted() const {
    std::lock_guard lock(mutex_);
    return accepted_;
}

QStringList FakeGeminiService::problems() const {
    std::lock_guard lock(mutex_);
    return problems_;
}

// Checks run in a fixed order (method, content type, path, body shape, text part, inline data,
// Base64, JPEG header), and only the first failure is reported. `problem` may be null.
std::optional<GeminiSentRequest> FakeGeminiService::read_request(const RecordedRequest& req,
                                                                 QString* problem) {
    // The lambda returns std::nullopt_t, and each return of it converts to an empty optional.
    const auto refuse = [problem](const QString& why) {
        if (problem) *problem = why;
        return std::nullopt;
    };
    if (req.method != "POST") return refuse(QStringLiteral("method %1").arg(QString::fromLatin1(req.method)));
    if (!req.header("content-type").startsWith("application/json"))
        return refuse(QStringLiteral("content type"));
    GeminiSentRequest sent;
    static const QString prefix = QStringLiteral("/v1beta/");
    static const QString suffix = QStringLiteral(":generateContent");
    if (!req.path.startsWith(prefix) || !req.path.endsWith(suffix)) return refuse(QStringLiteral("path"));
    // The model is whatever lies between prefix and suffix; for example,
    // "/v1beta/models/x:generateContent" gives "models/x".
    sent.model = req.path.mid(prefix.size(), req.path.size() - prefix.size() - suffix.size());
    sent.api_key = req.header("x-goog-api-key");

    // Parsing without exceptions turns malformed JSON into a discarded value, which is not an
    // object, so the check below refuses it.
    const json body =
        json::parse(req.body.constData(), req.body.constData() + req.body.size(), nullptr, false);
    if (!body.is_object() || !body.contains("contents") || !body["contents"].is_array() ||
        body["contents"].size() != 1) {
        return refuse(QStringLiteral("contents: one content expected"));
    }
    // Any top-level member other than contents is refused.
    for (const auto& [key, value] : body.items()) {
        if (key != "contents")
            return refuse(QStringLiteral("unexpected member %1").arg(QString::fromStdString(key)));
    }
    const json& content = body["contents"][0];
    if (!content.is_object() || !content.contains("parts") || !content["parts"].is_array() ||
        content["parts"].size() != 2) {
        return refuse(QStringLiteral("parts: a text and an image expected"));
    }
    const json& text_part = content["parts"][0];
    const json& image_part = content["parts"][1];
    if (!text_part.is_object() || !text_part.contains("text"))
        return refuse(QStringLiteral("first part is not text"));
    sent.prompt = text_of(text_part, "text");
    const json* inline_data = nullptr;
    // Both spellings are accepted; if a part carried both, the camelCase one wins because it is
    // checked last.
    for (const char* key : {"inline_data", "inlineData"}) {
        if (image_part.is_object() && image_part.contains(key) && image_part[key].is_object()) {
            inline_data = &image_part[key];
        }
    }
    if (!inline_data) return refuse(QStringLiteral("second part is not inline data"));
    sent.mime_type = text_of(*inline_data, "mime_type");
    // The camelCase key is read only when the snake_case one is missing or empty; the type is
    // never compared with the image bytes.
    if (sent.mime_type.isEmpty()) sent.mime_type = text_of(*inline_data, "mimeType");
    const QByteArray b64 = text_of(*inline_data, "data").toLatin1();
    // Strict decoding refuses any character outside the Base64 alphabet instead of skipping it; an
    // empty result is refused too, which also covers a missing `data`.
    const auto decoded = QByteArray::fromBase64Encoding(b64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty()) return refuse(QStringLiteral("image data is not base64"));
    sent.image = decoded.decoded;
    const auto info = read_jpeg_info(sent.image);
    if (!info) return refuse(QStringLiteral("image is not a JPEG"));
    sent.jpeg = *info;
    return sent;
}

// The key is checked before the body. A wrong or missing header, or a `key` query parameter even
// alongside the right header, gives invalid_key without touching problems_, accepted_ or the
// queue.
FakeResponse FakeGeminiService::on_request(const RecordedRequest& req) {
    if (req.header("x-goog-api-key") != api_key_ || req.has_query(QStringLiteral("key")))
        return invalid_key();
    QString problem;
    // read_request is static and touches no member, so it can run before the lock is taken.
    const auto sent = read_request(req, &problem);
    std::lock_guard lock(mutex_);
    // A refused request records its reason and gets a generic 400, and the queued answers stay for
    // later accepted requests.
    if (!sent) {
        problems_.append(problem);
        return error_reply(400, "INVALID_ARGUMENT", "Invalid JSON payload received.");
    }
    accepted_.push_back(*sent);
    if (queue_.empty()) return default_;
    FakeResponse next = queue_.front();
    queue_.pop_front();
    return next;
}

// parts_json is parsed with exceptions on, so malformed input throws inside the server handler.
// The total token count is 1290 + 58 = 1348.
FakeResponse FakeGeminiService::reply_with_parts(const QByteArray& parts_json) {
    json reply = json::object();
    json candidate = json::object();
    candidate["content"] = {{"parts", json::parse(parts_json.toStdString())}, {"role", "model"}};
    candidate["finishReason"] = "STOP";
    candidate["index"] = 0;
    reply["candidates"] = json::array({candidate});
    reply["usageMetadata"] = {
        {"promptTokenCount", 1290}, {"candidatesTokenCount", 58}, {"totalTokenCount", 1348}};
    reply["modelVersion"] = "gemini-2.5-flash";
    reply["responseId"] = "fake-response-1";
    return FakeResponse::json(QByteArray::fromStdString(reply.dump(2)));
}

// Wraps the text as a single text part and reuses reply_with_parts, so the text makes a
// dump-and-parse round trip.
FakeResponse FakeGeminiService::text_reply(const QString& text) {
    json parts = json::array({{{"text", text.toStdString()}}});
    return reply_with_parts(QByteArray::fromStdString(parts.dump()));
}

// A 200 answer that carries no candidate and no candidatesTokenCount, so a client gets no text out
// of it.
FakeResponse FakeGeminiService::empty_candidates() {
    json reply = json::object();
    reply["candidates"] = json::array();
    reply["promptFeedback"] = {{"blockReason", "OTHER"}};
    reply["usageMetadata"] = {{"promptTokenCount", 1290}, {"totalTokenCount", 1290}};
    reply["modelVersion"] = "gemini-2.5-flash";
    return FakeResponse::json(QByteArray::fromStdString(reply.dump(2)));
}

// The QuotaFailure detail is always sent; a RetryInfo detail follows only when a delay is given,
// written in whole seconds with an "s" suffix, so 17 gives "17s".
FakeResponse FakeGeminiService::rate_limited(std::optional<int> retry_delay_seconds) {
    json details = json::array();
    details.push_back(
        {{"@type", "type.googleapis.com/google.rpc.QuotaFailure"},
         {"violations",
          json::array(
              {{{"quotaMetric", "generativelanguage.googleapis.com/generate_content_free_tier_requests"},
                {"quotaId", "GenerateRequestsPerMinutePerProjectPerModel-FreeTier"}}})}});
    if (retry_delay_seconds) {
        details.push_back({{"@type", "type.googleapis.com/google.rpc.RetryInfo"},
                           {"retryDelay", std::to_string(*retry_delay_seconds) + "s"}});
    }
    return error_reply(429, "RESOURCE_EXHAUSTED",
                       "You exceeded your current quota, please check your plan and billing details.",
                       std::move(details));
}

FakeResponse FakeGeminiService::server_error() {
    return error_reply(500, "INTERNAL", "An internal error has occurred. Please retry or report.");
}

// The ErrorInfo reason API_KEY_INVALID is what sets this 400 apart from the INVALID_ARGUMENT
// answer to a malformed body.
FakeResponse FakeGeminiService::invalid_key() {
    json details = json::array();
    details.push_back({{"@type", "type.googleapis.com/google.rpc.ErrorInfo"},
                       {"reason", "API_KEY_INVALID"},
                       {"domain", "googleapis.com"}});
    return error_reply(400, "INVALID_ARGUMENT", "API key not valid. Please pass a valid API key.",
                       std::move(details));
}

FakeResponse FakeGeminiService::html_page(int status) {
    return FakeResponse::text(
        "<!DOCTYPE html><html><head><title>Error</title></head>"
        "<body><h1>Bramka chwilowo niedostępna</h1></body></html>",
        status, "text/html; charset=utf-8");
}

// The body is never sent: the server sees drop_connection and closes the connection mid-answer.
FakeResponse FakeGeminiService::dropped() {
    FakeResponse r = FakeResponse::json("{}");
    r.drop_connection = true;
    return r;
}

}  // namespace orb::fakes
