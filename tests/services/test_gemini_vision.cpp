// The rules of the back-cover reading that need no image and no service: paragraph joining, the
// rate-limit test and its waits, the model name, the size the image is sent at and the dump.
#include <gtest/gtest.h>

#include <QStringList>

#include <nlohmann/json.hpp>

#include "services/gemini_vision.h"

using namespace orb;
using json = nlohmann::ordered_json;

namespace {

// One reflow row: what labels a failure, in is fed to _reflow_paragraphs as UTF-8, and out is the
// exact string expected back.
struct ReflowCase {
    const char* what;
    const char* in;
    const char* out;
};

// Within a paragraph, lines are trimmed and joined by one blank; paragraphs are parted by exactly
// one empty line. In the first row "Ala ma" and "kota." join to "Ala ma kota.", the empty line
// becomes a single "\n\n", and "Kot ma" with "Alę." join the same way. A CR LF pair counts as one
// break, while LF followed by CR counts as two and so parts paragraphs.
const ReflowCase REFLOW_CASES[] = {
    {"two lines, an empty line, two lines: two paragraphs on one line each", "Ala ma\nkota.\n\nKot ma\nAlę.",
     "Ala ma kota.\n\nKot ma Alę."},
    {"three empty lines still give one empty line", "Pierwszy.\n\n\n\nDrugi.", "Pierwszy.\n\nDrugi."},
    {"a line of blanks does not separate paragraphs", "Jeden\n   \nDwa", "Jeden Dwa"},
    {"lines are trimmed and blanks inside kept", "  Słowo  wstępne \n\t koniec\t", "Słowo  wstępne koniec"},
    {"empty lines around the text vanish", "\n\n\nTekst\n\n\n", "Tekst"},
    {"only blanks and line feeds give nothing", " \n \n\n\t\n", ""},
    {"empty text stays empty", "", ""},
    {"Windows line ends separate paragraphs too", "Raz\r\ndwa\r\n\r\nTrzy", "Raz dwa\n\nTrzy"},
    // Every other line break is a line feed, so each joins two lines and two of them part paragraphs.
    {"a carriage return alone joins lines, two part paragraphs", "Raz\rdwa\r\rTrzy", "Raz dwa\n\nTrzy"},
    {"a manual line break (VT) joins lines, two part paragraphs", "Raz\vdwa\v\vTrzy", "Raz dwa\n\nTrzy"},
    {"a page break (FF) joins lines, two part paragraphs", "Raz\fdwa\f\fTrzy", "Raz dwa\n\nTrzy"},
    {"NEL joins lines, two part paragraphs", "Raz\u0085dwa\u0085\u0085Trzy", "Raz dwa\n\nTrzy"},
    {"a line separator joins lines, two part paragraphs", "Raz\u2028dwa\u2028\u2028Trzy", "Raz dwa\n\nTrzy"},
    {"a paragraph separator parts paragraphs", "Raz\ndwa\u2029Trzy", "Raz dwa\n\nTrzy"},
    {"a line feed and a carriage return are two line breaks", "Raz\n\rTrzy", "Raz\n\nTrzy"},
    {"illegible marks and Polish letters pass untouched", "Zażółć [NIECZYTELNE]\ngęślą jaźń",
     "Zażółć [NIECZYTELNE] gęślą jaźń"},
};

// Every row runs even after a mismatch, because EXPECT_EQ does not stop the loop; the streamed
// what names the row that failed.
TEST(GeminiReflow, JoinsLinesIntoParagraphs) {
    for (const ReflowCase& c : REFLOW_CASES) {
        EXPECT_EQ(_reflow_paragraphs(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.what;
    }
}

struct RateLimitCase {
    const char* what;
    const char* message;
    bool rate_limit;
};

// A 429 code, the status name, a quota name in mixed case, and the words with or without a blank
// all count as a rate limit. The 400, the 500 and the dropped-connection messages must not count,
// because only rate limits are waited out and retried.
const RateLimitCase RATE_LIMIT_CASES[] = {
    {"status code", "429 Too Many Requests", true},
    {"status name in capitals", "RESOURCE_EXHAUSTED: try later", true},
    {"quota name", "Quota_Exceeded for project", true},
    {"words", "Rate Limit reached", true},
    {"one word", "RateLimitError", true},
    {"an invalid key is no rate limit", "400 INVALID_ARGUMENT. API key not valid.", false},
    {"a server error is no rate limit", "500 INTERNAL. An internal error has occurred.", false},
    {"a dropped connection is no rate limit", "Połączenie zostało przerwane", false},
};

TEST(GeminiRateLimit, RecognisesTheServicesRateLimitMessages) {
    for (const RateLimitCase& c : RATE_LIMIT_CASES) {
        EXPECT_EQ(_is_rate_limit_error(QString::fromUtf8(c.message)), c.rate_limit) << c.what;
    }
}

struct DelayCase {
    const char* what;
    const char* message;
    std::optional<int> seconds;
};

// Each delay found comes back two seconds longer than asked: 17s gives 19, 42s gives 44 and 5s
// gives 7. The key matches whatever its case, quotes or blanks around the colon. A fraction, a
// missing s unit, no delay at all, or 99999999999 seconds (more than an int holds) each give
// nullopt.
const DelayCase DELAY_CASES[] = {
    {"quoted key, colon, blank, quoted value", "429 ... {'retryDelay': '17s'}", 19},
    {"JSON without blanks", R"({"@type":"type.googleapis.com/google.rpc.RetryInfo","retryDelay":"42s"})", 44},
    {"any case, no quotes", "RETRYDELAY : 5s", 7},
    {"a fraction is not a whole-second delay", R"("retryDelay": "1.5s")", std::nullopt},
    {"no unit", R"("retryDelay": "17")", std::nullopt},
    {"no delay at all", "429 RESOURCE_EXHAUSTED", std::nullopt},
    {"an absurd delay falls back to the back-off", R"("retryDelay": "99999999999s")", std::nullopt},
};

TEST(GeminiRateLimit, ReadsTheRetryDelayTheServiceAsksFor) {
    for (const DelayCase& c : DELAY_CASES) {
        EXPECT_EQ(_parse_retry_delay(QString::fromUtf8(c.message)), c.seconds) << c.what;
    }
}

// The result is a base wait plus the third argument, added as is. With a delay in the message, the
// base is the parsed delay (19 here) at every attempt. Without one, the base is 60 ·
// 2^(attempt−1): attempt 2 gives 120 + 1.0 = 121 and attempt 3 gives 240 + 3.0 = 243.
TEST(GeminiRateLimit, WaitsTheServicesDelayOrBacksOffByDoubling) {
    const QString asked = QStringLiteral("429 {'retryDelay': '17s'}");
    EXPECT_DOUBLE_EQ(_retry_wait_seconds(asked, 1, 0.0), 19.0);
    EXPECT_DOUBLE_EQ(_retry_wait_seconds(asked, 3, 2.5), 21.5);  // the asked delay does not double
    const QString none = QStringLiteral("RESOURCE_EXHAUSTED");
    EXPECT_DOUBLE_EQ(_retry_wait_seconds(none, 1, 0.0), 60.0);
    EXPECT_DOUBLE_EQ(_retry_wait_seconds(none, 2, 1.0), 121.0);
    EXPECT_DOUBLE_EQ(_retry_wait_seconds(none, 3, 3.0), 243.0);
}

// The name is trimmed and gets models/ in front only when it lacks it; a blank name falls back to
// models/gemini-2.5-flash.
TEST(GeminiModel, PutsTheModelsPrefixInFrontWhenMissing) {
    EXPECT_EQ(_normalize_model(QStringLiteral("gemini-2.5-pro")), QStringLiteral("models/gemini-2.5-pro"));
    EXPECT_EQ(_normalize_model(QStringLiteral("models/gemini-2.5-flash")),
              QStringLiteral("models/gemini-2.5-flash"));
    EXPECT_EQ(_normalize_model(QStringLiteral("  gemini-2.0-flash-001 ")),
              QStringLiteral("models/gemini-2.0-flash-001"));
    EXPECT_EQ(_normalize_model(QStringLiteral("   ")), QStringLiteral("models/gemini-2.5-flash"));
}

// Each name would put a dot segment, a query, a second slash, a blank, or nothing after the prefix
// into the URL path, so each must throw GeminiError rather than be sent.
TEST(GeminiModel, RefusesANameThatWouldChangeTheRequestPath) {
    for (const char* name : {"../../v1/files", "gemini?key=x", "models/a/b", "gemini 2.5", "models/"}) {
        EXPECT_THROW(_normalize_model(QString::fromLatin1(name)), GeminiError) << name;
    }
}

struct SizeCase {
    const char* what;
    int width, height, max_side;
    int out_width, out_height;
};

// The longer side is scaled to max_side and both sides are truncated. 4000×3000 at 1600 has factor
// 0.4 and gives 1600×1200. For 1601×3 the short side comes to 2.998 and is cut to 2. For 2156×1000
// the factor 1600/2156 times 2156 lands just below 1600, so 1599, and 1000 gives 742. For 10000×2
// the short side 0.32 would be 0 but is kept at 1.
const SizeCase SIZE_CASES[] = {
    {"landscape photograph", 4000, 3000, 1600, 1600, 1200},
    {"portrait photograph", 3000, 4000, 1600, 1200, 1600},
    {"within the bound keeps its size", 1200, 900, 1600, 1200, 900},
    {"exactly the bound keeps its size", 1600, 1000, 1600, 1600, 1000},
    {"the fraction is cut off", 1601, 3, 1600, 1600, 2},
    {"the longer side can come out one short", 2156, 1000, 1600, 1599, 742},
    {"a side never vanishes", 10000, 2, 1600, 1600, 1},
};

TEST(GeminiImageSize, ScalesTheLongerSideToTheBound) {
    for (const SizeCase& c : SIZE_CASES) {
        EXPECT_EQ(_scaled_size(c.width, c.height, c.max_side), std::make_pair(c.out_width, c.out_height))
            << c.what;
    }
}

// Only the parts of candidates[0] are joined; the part marked thought and the whole second
// candidate are left out.
TEST(GeminiReply, TakesTheTextPartsOfTheFirstCandidateWithoutThoughts) {
    const json reply = json::parse(R"({"candidates": [
        {"content": {"parts": [{"text": "myśl", "thought": true}, {"text": "Ala "}, {"text": "ma kota"}]}},
        {"content": {"parts": [{"text": "druga odpowiedź"}]}}]})");
    EXPECT_EQ(_response_text(reply), QStringLiteral("Ala ma kota"));
    // A missing, empty or wrongly typed candidate list, a candidate without content, and parts
    // that are not objects must each give an empty string without throwing.
    for (const char* odd :
         {R"({})", R"({"candidates": []})", R"({"candidates": [{}]})", R"({"candidates": "x"})",
          R"({"candidates": [{"content": {"parts": [1, null]}}]})"}) {
        EXPECT_EQ(_response_text(json::parse(odd)), QString()) << odd;
    }
}

TEST(GeminiDump, HasASectionForEachPartOfTheReplyThatIsPresent) {
    const QByteArray body = R"({"candidates": [{"content": {"parts": [{"text": "Tekst"}]}}],
        "usageMetadata": {"totalTokenCount": 7}, "modelVersion": "gemini-2.5-flash"})";
    const QString dump = _dump_response(json::parse(body.toStdString()), body);
    const QStringList lines = dump.split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 2);
    // The first line names the reply type, and the second shows the extracted text after TEXT:.
    EXPECT_TRUE(lines[0].contains(QStringLiteral("GenerateContentResponse")));
    EXPECT_EQ(lines[1], QStringLiteral("TEXT: Tekst"));
    // Each heading must be found at an index above 0, which keeps lines[at - 1] in range, and must
    // follow an empty line.
    for (const char* heading : {"--- candidates ---", "--- usage_metadata ---", "--- model_version ---",
                                "--- response data ---", "--- response body ---"}) {
        const qsizetype at = lines.indexOf(QString::fromLatin1(heading));
        ASSERT_GT(at, 0) << heading;
        EXPECT_EQ(lines[at - 1], QString()) << heading << ": an empty line before every section";
    }
    // A section is written only for a field the reply has, and this reply has no promptFeedback;
    // usage metadata is pretty-printed with a blank after the colon.
    EXPECT_FALSE(dump.contains(QStringLiteral("--- prompt_feedback ---")));
    EXPECT_TRUE(dump.contains(QStringLiteral("\"totalTokenCount\": 7")));
}

TEST(GeminiDump, CutsALongDumpAndMarksTheCut) {
    // A 30000-character text makes the dump exceed GEMINI_DUMP_MAX_CHARS, so the dump is cut to
    // exactly that many characters and the mark is appended after the cut.
    const std::string long_text(30000, 'x');
    json reply = json::object();
    reply["candidates"] = json::array({{{"content", {{"parts", json::array({{{"text", long_text}}})}}}}});
    const QString dump = _dump_response(reply, QByteArray::fromStdString(reply.dump()));
    const QString mark = QStringLiteral("\n...[TRUNCATED]...");
    EXPECT_EQ(dump.size(), GEMINI_DUMP_MAX_CHARS + mark.size());
    EXPECT_TRUE(dump.endsWith(mark));

    // A dump within the limit gets no mark.
    const QString short_dump = _dump_response(json::object(), "{}");
    EXPECT_FALSE(short_dump.contains(QStringLiteral("TRUNCATED")));
}

}  // namespace
