#pragma once
// A fake of Google's Gemini generative-model API on 127.0.0.1, speaking its REST wire format:
// POST /v1beta/{model}:generateContent with the key in the `x-goog-api-key` header, a JSON body
// {"contents": [{"parts": [{"text": ...}, {"inline_data": {"mime_type", "data"}}]}]}, and answers
// {"candidates": [{"content": {"parts": [{"text": ...}]}}], ...} or the service's error object.
//
//   FakeGeminiService svc;                        // serves "models/gemini-2.5-flash" for KEY
//   svc.queue(FakeGeminiService::rate_limited(17));
//   svc.queue(FakeGeminiService::text_reply("Tekst\nokładki"));
//   auto out = orb::extract_backcover_text(path, {.api_key = FakeGeminiService::KEY,
//                                                 .base_url = svc.base_url()});
//   svc.problems();                               // what was wrong with the requests, if anything
//
// Every request is checked as the service would: the key header (a wrong or missing key answers 400
// API_KEY_INVALID), no key in the query, and the body's shape with a decodable JPEG image. A request
// that breaks the body rules answers 400 INVALID_ARGUMENT and its fault is kept in problems().
// Answers come from the queue, one per request; once it is empty, the default answer
// (text_reply("Tekst z okładki.") unless set_default changes it).
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "fakes/fake_http_server.h"

namespace orb::fakes {

// What the JPEG's header says.
struct JpegInfo {
    int width = 0;
    int height = 0;
    int components = 0;        // 3 for colour
    int luma_quant_first = 0;  // first value of quantisation table 0 (follows the quality)
};

// The header of a JPEG, or nothing when the bytes are not a baseline or progressive JPEG.
std::optional<JpegInfo> read_jpeg_info(const QByteArray& jpeg);

// A PNG of a colour gradient (`grey_alpha`: a grey image with an alpha band instead), for test photographs.
void write_test_png(const QString& path, int width, int height, bool grey_alpha = false);

// One request as the service reads it.
struct GeminiSentRequest {
    QString model;  // from the path, e.g. "models/gemini-2.5-flash"
    QByteArray api_key;
    QString prompt;
    QString mime_type;
    QByteArray image;  // decoded inline data
    JpegInfo jpeg;
};

class FakeGeminiService {
  public:
    static constexpr const char* KEY = "AIzaTEST-fake-key-123";

    explicit FakeGeminiService(const QByteArray& api_key = KEY);

    // "http://127.0.0.1:PORT", for GeminiConfig::base_url.
    QString base_url() const { return server_.base_url(); }

    // Also answer for this model ("models/..."); the default model is always served.
    void serve_model(const QString& model);
    void queue(const FakeResponse& response);
    void set_default(const FakeResponse& response);

    std::vector<RecordedRequest> requests() const { return server_.requests(); }
    // The accepted requests, as the service read them.
    std::vector<GeminiSentRequest> accepted() const;
    QStringList problems() const;

    // Answers.
    static FakeResponse text_reply(const QString& text);
    static FakeResponse reply_with_parts(const QByteArray& parts_json);  // parts array as JSON
    static FakeResponse empty_candidates();
    static FakeResponse rate_limited(std::optional<int> retry_delay_seconds = std::nullopt);
    static FakeResponse server_error();
    static FakeResponse invalid_key();
    static FakeResponse html_page(int status = 200);
    static FakeResponse dropped();

    // The request read as the service reads it, or the reason it is refused.
    static std::optional<GeminiSentRequest> read_request(const RecordedRequest& req, QString* problem);

  private:
    FakeResponse on_request(const RecordedRequest& req);

    QByteArray api_key_;
    mutable std::mutex mutex_;
    std::deque<FakeResponse> queue_;
    FakeResponse default_;
    std::vector<GeminiSentRequest> accepted_;
    QStringList problems_;
    FakeHttpServer server_;  // last: stopped before the state its handlers read goes away
};

}  // namespace orb::fakes
