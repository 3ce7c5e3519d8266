// Arbitrary bytes as an answer of Gemini: read as a reply (status 200: its text as the editor
// takes it, the reflowed paragraphs and the diagnostic dump) and as a refusal (the message the
// retry rules read). Nothing may fail; the dump keeps its bound, a reflow is final and holds
// nothing typing would drop, a retry delay is a sane number of seconds.
#include "fuzz_support.h"
#include "marc/outside_text.h"
#include "services/gemini_vision.h"

using orb_fuzz::expect;
using json = nlohmann::ordered_json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray body = orb_fuzz::bytes_of(data, size);

    if (const auto reply = orb_fuzz::json_of(body); reply && reply->is_object()) {
        const QString text = orb::_answer_text(*reply);
        const QString reflowed = orb::_reflow_paragraphs(text);
        expect(orb::_reflow_paragraphs(reflowed) == reflowed, "reflowing twice changes the text");
        expect(reflowed.isEmpty() == text.isEmpty(), "text lost in the reflow");
        expect(orb::typed_text(reflowed) == reflowed, "the reflowed answer holds what typing drops");
        const QString dump = orb::_dump_response(*reply, body);
        expect(dump.size() <= orb::GEMINI_DUMP_MAX_CHARS + 20, "dump beyond its bound");
    }

    for (long status : {429L, 500L}) {
        const QString message = orb::_refusal_message(status, body);
        expect(message.startsWith(QString::number(status)) || message.startsWith(QStringLiteral("HTTP ")),
               "refusal message without its status", message.left(80));
        orb::_is_rate_limit_error(message);
        if (const auto delay = orb::_parse_retry_delay(message))
            expect(*delay >= 2 && *delay <= 86402, "retry delay out of range", QString::number(*delay));
        for (int attempt = 1; attempt <= orb::GEMINI_MAX_RETRIES; ++attempt) {
            const double wait = orb::_retry_wait_seconds(message, attempt, 0.0);
            expect(wait >= 2.0 && wait <= 86402.0, "wait out of range", QString::number(wait));
        }
    }
    return 0;
}
