// The back-cover reading end to end: photographs made at run time, shrunk with the image library and
// sent to the fake Gemini service over loopback; rate limits waited out with a recorded sleep.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <mutex>
#include <thread>

#include "fakes/fake_gemini_service.h"
#include "platform/errors.h"
#include "services/gemini_vision.h"

using namespace orb;
using orb::fakes::FakeGeminiService;
using orb::fakes::FakeResponse;
using orb::fakes::read_jpeg_info;
using orb::fakes::write_test_png;

namespace {

// Start of the status line sent before each wait; the tests append the wait's whole seconds,
// truncated, and then " s (próba n/3)…".
const QString WAITING_PREFIX = QStringLiteral("Gemini: limit requestów — czekam ");

// Photographs made once for the whole suite: the large one takes a moment to write.
class GeminiPhotos : public ::testing::Test {
  protected:
    // The four PNGs match the size rules: 3000×2000 must shrink, 1200×900 fits the 1600 bound, the
    // grey image with alpha at 2156×1000 hits the one-short case, and 1601×3 hits the cut
    // fraction. A failed ASSERT here returns from this function only.
    static void SetUpTestSuite() {
        dir = new QTemporaryDir();
        ASSERT_TRUE(dir->isValid());
        write_test_png(path("large.png"), 3000, 2000);
        write_test_png(path("small.png"), 1200, 900);
        write_test_png(path("grey_alpha.png"), 2156, 1000, true);
        write_test_png(path("thin.png"), 1601, 3);
    }
    // Deleting the QTemporaryDir removes the directory and every photograph written into it; dir
    // is reset to null afterwards.
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    // Usable only between SetUpTestSuite and TearDownTestSuite, while dir is set.
    static QString path(const char* name) { return dir->filePath(QString::fromLatin1(name)); }

    static QTemporaryDir* dir;
};
QTemporaryDir* GeminiPhotos::dir = nullptr;

struct PrepareCase {
    const char* what;
    const char* file;
    int width, height;
};

TEST_F(GeminiPhotos, SendsARgbJpegWithinTheLongestSide) {
    // For 3000×2000 at a 1600 bound, the short side is 2000 · 1600/3000 = 1066.7, cut to 1066.
    const PrepareCase cases[] = {
        {"a large photograph is scaled down", "large.png", 1600, 1066},
        {"a photograph within the bound keeps its size", "small.png", 1200, 900},
        {"grey with alpha becomes RGB; 2156 comes out one short", "grey_alpha.png", 1599, 742},
        {"the fraction of the short side is cut off", "thin.png", 1600, 2},
    };
    for (const PrepareCase& c : cases) {
        // Uses a 1600 bound and JPEG quality 85. The JPEG is decoded back to check its real size
        // and its three colour components, and the sizes PreparedImage reports must agree with it.
        const PreparedImage image = _prepare_image(path(c.file), 1600, 85);
        const auto info = read_jpeg_info(image.jpeg);
        ASSERT_TRUE(info) << c.what;
        EXPECT_EQ(info->width, c.width) << c.what;
        EXPECT_EQ(info->height, c.height) << c.what;
        EXPECT_EQ(info->components, 3) << c.what;
        EXPECT_EQ(image.width, c.width) << c.what;
        EXPECT_EQ(image.height, c.height) << c.what;
    }
}

TEST_F(GeminiPhotos, EncodesAtTheGivenQuality) {
    // The JPEG's quantisation tables follow the quality (the IJG scaling of the standard tables).
    EXPECT_EQ(read_jpeg_info(_prepare_image(path("small.png"), 1600, 85).jpeg)->luma_quant_first, 5);
    // Quality 85 scales the standard tables to 200 − 2·85 = 30 %, so the first luma entry 16
    // becomes (16·30 + 50)/100 = 5 on the line above. Quality 50 keeps them at 100 %, leaving 16.
    EXPECT_EQ(read_jpeg_info(_prepare_image(path("small.png"), 1600, 50).jpeg)->luma_quant_first, 16);
}

TEST_F(GeminiPhotos, ReadsAJpegPhotographAsWell) {
    // A JPEG written by the code itself is read back; 1600×1066 at an 800 bound halves to 800×533.
    const PreparedImage first = _prepare_image(path("large.png"), 1600, 90);
    const QString jpeg_path = dir->filePath(QStringLiteral("photo[1].jpg"));  // brackets are no options
    QFile file(jpeg_path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(first.jpeg);
    file.close();
    const PreparedImage again = _prepare_image(jpeg_path, 800, 85);
    EXPECT_EQ(std::make_pair(again.width, again.height), std::make_pair(800, 533));
}

// Three ways to fail: text saved under a .jpg name, a PNG cut short, and a file that does not
// exist. Each must throw InputError with a Polish message beginning "Nie można"; any other
// exception type escapes the try and fails the test.
TEST_F(GeminiPhotos, AFileThatIsNoPictureFailsWithAPolishMessage) {
    const QString not_image = dir->filePath(QStringLiteral("notes.jpg"));
    QFile file(not_image);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("to nie jest zdjęcie");
    file.close();
    // A truncated PNG: its header promises what its data does not hold.
    QFile large(path("large.png"));
    ASSERT_TRUE(large.open(QIODevice::ReadOnly));
    // The first 4000 bytes of the 3000×2000 PNG keep its header but not its image data.
    const QByteArray start = large.read(4000);
    const QString truncated = dir->filePath(QStringLiteral("truncated.png"));
    QFile cut(truncated);
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(start);
    cut.close();

    for (const QString& bad : {not_image, truncated, dir->filePath(QStringLiteral("missing.png"))}) {
        try {
            _prepare_image(bad, 1600, 85);
            ADD_FAILURE() << bad.toStdString() << " was read";
        } catch (const InputError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Nie można"))) << e.what();
        }
    }
}

TEST_F(GeminiPhotos, AnOversizedFileIsRefusedUnread) {
    const QString huge = dir->filePath(QStringLiteral("huge.png"));
    QFile file(huge);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One byte over GEMINI_MAX_PHOTO_BYTES is enough. The file holds no picture at all, so its
    // size alone must decide the refusal.
    ASSERT_TRUE(file.resize(GEMINI_MAX_PHOTO_BYTES + 1));  // sparse: costs no disk
    file.close();
    try {
        _prepare_image(huge, 1600, 85);
        ADD_FAILURE() << "read";
    } catch (const InputError& e) {
        // The message names only the file name, not the temporary directory around it.
        EXPECT_EQ(e.message(), QStringLiteral("Plik zdjęcia huge.png jest za duży."));
    }
    // Removed at once, so the oversized file does not stay in the directory for the rest of the
    // suite.
    QFile::remove(huge);
}

// The fake service with a recorded sleep and status lines.
class GeminiExtraction : public GeminiPhotos {
  protected:
    // The sleep records the wait instead of waiting, so back-offs of minutes finish at once. The
    // mutex guards the record because extractions may run in several threads.
    GeminiConfig config() {
        GeminiConfig c;
        c.api_key = QString::fromLatin1(FakeGeminiService::KEY);
        c.base_url = svc.base_url();
        c.timeout_ms = 5000;
        c.sleep = [this](double seconds) {
            std::lock_guard lock(mutex);
            sleeps.push_back(seconds);
        };
        return c;
    }
    GeminiStatusCallback status() {
        return [this](const QString& line) {
            std::lock_guard lock(mutex);
            lines.append(line);
        };
    }
    // Every extraction through this helper reads large.png, so the image sent is 1600×1066.
    BackcoverText extract(const GeminiConfig& c) {
        return extract_backcover_text(path("large.png"), c, status());
    }

    // The message of the GeminiError the extraction ends with.
    QString failure(const GeminiConfig& c) {
        // Any exception other than GeminiError escapes. An extraction that succeeds yields a
        // message no test expects, so the comparison fails and shows it.
        try {
            extract(c);
        } catch (const GeminiError& e) {
            return e.message();
        }
        return QStringLiteral("<no failure>");
    }

    // A new service is made for each test, so queued replies and recorded requests never carry
    // over.
    FakeGeminiService svc;
    std::mutex mutex;
    std::vector<double> sleeps;
    QStringList lines;
};

TEST_F(GeminiExtraction, SendsTheInstructionAndTheShrunkPhotographAndJoinsTheText) {
    // The reply's lines are reflowed as in the unit tests: two lines join into one, and the
    // blank-padded "  Autor  " is trimmed.
    svc.queue(FakeGeminiService::text_reply(QStringLiteral("Powieść o\nmorzu.\n\n  Autor  \nznany.\n")));
    const BackcoverText out = extract(config());
    EXPECT_EQ(out.text, QStringLiteral("Powieść o morzu.\n\nAutor znany."));
    EXPECT_EQ(out.warning, QString());
    EXPECT_TRUE(out.debug.contains(QStringLiteral("--- candidates ---")));
    // A single attempt emits only the sending line.
    EXPECT_EQ(lines, QStringList{QStringLiteral("Gemini: wysyłam zdjęcie…")});

    // problems() lists what the service found wrong with a request; none is expected.
    EXPECT_EQ(svc.problems(), QStringList());
    const auto sent = svc.accepted();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].model, QStringLiteral("models/gemini-2.5-flash"));
    EXPECT_EQ(sent[0].prompt, QString::fromUtf8(GEMINI_BACKCOVER_PROMPT));
    EXPECT_EQ(sent[0].mime_type, QStringLiteral("image/jpeg"));
    EXPECT_EQ(sent[0].jpeg.width, 1600);
    EXPECT_EQ(sent[0].jpeg.height, 1066);
    EXPECT_EQ(sent[0].jpeg.components, 3);
}

TEST_F(GeminiExtraction, TheKeyTravelsOnlyInItsHeader) {
    GeminiConfig c = config();
    // The key is trimmed before use and appears only in the x-goog-api-key header. No reply is
    // queued, so the service answers with its default, and extract must not throw.
    c.api_key = QStringLiteral("  ") + c.api_key + QStringLiteral("\n");  // as pasted into the settings
    extract(c);
    const auto requests = svc.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("x-goog-api-key"), QByteArray(FakeGeminiService::KEY));
    EXPECT_TRUE(requests[0].query.isEmpty());
    EXPECT_FALSE(requests[0].path.contains(QLatin1String(FakeGeminiService::KEY)));
    EXPECT_FALSE(requests[0].body.contains(FakeGeminiService::KEY));
}

TEST_F(GeminiExtraction, AModelWithoutItsPrefixIsRequestedWithIt) {
    // The service is set to serve models/gemini-2.5-pro; the model it accepts must carry the
    // prefix that _normalize_model adds.
    svc.serve_model(QStringLiteral("models/gemini-2.5-pro"));
    GeminiConfig c = config();
    c.model = QStringLiteral("gemini-2.5-pro");
    extract(c);
    ASSERT_EQ(svc.accepted().size(), 1u);
    EXPECT_EQ(svc.accepted()[0].model, QStringLiteral("models/gemini-2.5-pro"));
}

// The text is taken as the editor takes outside text before its lines are joined: what shows
// nothing neither keeps a line or a paragraph of its own nor leaves a blank at a line's end, a tab
// is a blank, a control character goes; the paragraph separator still parts paragraphs.
TEST_F(GeminiExtraction, TakesTheTextAsTheEditorDoesBeforeJoiningItsLines) {
    // Soft hyphens (U+00AD) vanish, so the pieces join into "opowiadania". Zero-width space, word
    // joiner and byte order mark show nothing and drop, so lines holding only them count as empty.
    // Tabs become blanks and the BEL control character goes. U+2029 still parts "Druga część."
    // from "Trzecia".
    svc.queue(
        FakeGeminiService::text_reply(QStringLiteral("opo\u00ADwia\u00ADdania\u200B\t\nz\tilu\u00ADstra\u00AD"
                                                     "cjami \u200B\n\u2060\n\n\uFEFF\n\nDruga\u0007 "
                                                     "czę\u00ADść.\u2029Trzecia\u200B")));
    const BackcoverText out = extract(config());
    EXPECT_EQ(out.text, QStringLiteral("opowiadania z ilustracjami\n\nDruga część.\n\nTrzecia"));
    EXPECT_EQ(out.warning, QString());
}

TEST_F(GeminiExtraction, NoTextIsAWarningWithTheDump) {
    const FakeResponse no_text[] = {
        FakeGeminiService::empty_candidates(), FakeGeminiService::text_reply(QStringLiteral("  \n\t \n ")),
        FakeGeminiService::text_reply(QStringLiteral("\u200B\n\u00AD\t\uFEFF\n\n\u2060\u0007"))};
    // Empty candidates, blanks only, and invisible characters only: each must end with no text,
    // the Polish warning, and a dump that keeps the raw body.
    for (const FakeResponse& reply : no_text) {
        svc.queue(reply);
        const BackcoverText out = extract(config());
        EXPECT_EQ(out.text, QString());
        EXPECT_EQ(out.warning, QStringLiteral("Gemini nie zwrócił tekstu."));
        EXPECT_TRUE(out.debug.contains(QStringLiteral("--- response body ---")));
    }
    // With the queue drained, the default reply is used, and a dump is kept for it too.
    EXPECT_TRUE(extract(config()).debug.size() > 0);
}

TEST_F(GeminiExtraction, WaitsOutARateLimitForTheDelayTheServiceAsks) {
    // One 429 asking for 17 s, then a text reply.
    svc.queue(FakeGeminiService::rate_limited(17));
    svc.queue(FakeGeminiService::text_reply(QStringLiteral("Tekst.")));
    const BackcoverText out = extract(config());
    EXPECT_EQ(out.text, QStringLiteral("Tekst."));
    ASSERT_EQ(sleeps.size(), 1u);
    // The wait is at least 17 + 2 = 19 s, as in the unit test; the upper bound allows up to 3 s
    // added on top.
    EXPECT_GE(sleeps[0], 19.0);
    EXPECT_LE(sleeps[0], 22.0);
    // Three lines: sending, the wait for attempt 1 of 3, then retrying.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[1], WAITING_PREFIX + QString::number(static_cast<int>(sleeps[0])) +
                            QStringLiteral(" s (próba 1/3)…"));
    EXPECT_EQ(lines[2], QStringLiteral("Gemini: ponawiam…"));
    EXPECT_EQ(svc.accepted().size(), 2u);
}

TEST_F(GeminiExtraction, BacksOffThreeTimesThenFails) {
    // Every request is rate limited and carries no delay, so the doubling back-off is used.
    svc.set_default(FakeGeminiService::rate_limited());
    const QString message = failure(config());
    EXPECT_TRUE(message.startsWith(QStringLiteral("Gemini request failed: 429 RESOURCE_EXHAUSTED")))
        << message.toStdString();
    // Four requests are made: the first and three retries. After the third wait, the fourth 429
    // ends the extraction with the service's message.
    EXPECT_EQ(svc.accepted().size(), 4u);
    ASSERT_EQ(sleeps.size(), 3u);
    // The floors are 60 · 2^(n−1) for attempts 1 to 3, and each wait may be up to 3 s above its
    // floor.
    const double floors[] = {60.0, 120.0, 240.0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(sleeps[i], floors[i]) << "attempt " << i + 1;
        EXPECT_LE(sleeps[i], floors[i] + 3.0) << "attempt " << i + 1;
        EXPECT_TRUE(lines.contains(WAITING_PREFIX + QString::number(static_cast<int>(sleeps[i])) +
                                   QStringLiteral(" s (próba %1/3)…").arg(i + 1)));
    }
}

struct FailureCase {
    const char* what;
    FakeResponse reply;
    const char* message_start;
};

TEST_F(GeminiExtraction, OtherFailuresEndAtOnceWithoutWaiting) {
    // Server error, invalid key, HTML pages and a dropped connection are not rate limits, so none
    // of them sleeps. A 502 page is quoted after its status, while a 200 page that is not JSON is
    // called unreadable.
    const FailureCase cases[] = {
        {"server error", FakeGeminiService::server_error(), "Gemini request failed: 500 INTERNAL. "},
        {"invalid key", FakeGeminiService::invalid_key(), "Gemini request failed: 400 INVALID_ARGUMENT. "},
        {"an HTML page instead of the service", FakeGeminiService::html_page(502),
         "Gemini request failed: HTTP 502: <!DOCTYPE html>"},
        {"an HTML page with status 200", FakeGeminiService::html_page(200),
         "Gemini request failed: nieczytelna odpowiedź usługi (HTTP 200): <!DOCTYPE"},
        {"a dropped connection", FakeGeminiService::dropped(), "Gemini request failed: "},
    };
    for (const FailureCase& c : cases) {
        // Cleared for each case, so a wait in one case is not blamed on the next.
        sleeps.clear();
        svc.queue(c.reply);
        const QString message = failure(config());
        EXPECT_TRUE(message.startsWith(QString::fromUtf8(c.message_start)))
            << c.what << ": " << message.toStdString();
        EXPECT_TRUE(sleeps.empty()) << c.what;
        EXPECT_FALSE(message.contains(QLatin1String(FakeGeminiService::KEY))) << c.what;
    }
    // One request per case, so nothing was retried.
    EXPECT_EQ(svc.accepted().size(), std::size(cases));
}

TEST_F(GeminiExtraction, AWrongKeyIsNamedButNeverShown) {
    GeminiConfig c = config();
    // The service rejects this key: the message carries the service's reason but not the key text.
    c.api_key = QStringLiteral("AIzaWRONG-secret-0000");
    const QString message = failure(c);
    EXPECT_TRUE(message.contains(QStringLiteral("API_KEY_INVALID"))) << message.toStdString();
    EXPECT_FALSE(message.contains(c.api_key));
}

TEST_F(GeminiExtraction, AServiceThatEchoesTheKeyDoesNotLeakIt) {
    // A 403 whose body repeats the key: the key must be replaced by *** in the quoted body.
    svc.queue(FakeResponse::text(QByteArray("bad key ") + FakeGeminiService::KEY, 403));
    const QString message = failure(config());
    EXPECT_FALSE(message.contains(QLatin1String(FakeGeminiService::KEY))) << message.toStdString();
    EXPECT_TRUE(message.startsWith(QStringLiteral("Gemini request failed: HTTP 403: bad key ***")));
}

TEST_F(GeminiExtraction, AnEmptyKeyFailsBeforeAnyWork) {
    GeminiConfig c = config();
    // A key of blanks is empty after trimming. It must fail before the photograph is read
    // (missing.png would otherwise give InputError), before any request and before any status
    // line.
    c.api_key = QStringLiteral("   ");
    try {
        extract_backcover_text(dir->filePath(QStringLiteral("missing.png")), c, status());
        ADD_FAILURE() << "no failure";
    } catch (const GeminiError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Brak Gemini API key (ustaw w Ustawieniach)."));
    }
    EXPECT_TRUE(svc.requests().empty());
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(GeminiExtraction, AnUnreadablePhotographFailsBeforeAnyRequest) {
    // The photograph is prepared before any request, so the service sees nothing.
    EXPECT_THROW(extract_backcover_text(dir->filePath(QStringLiteral("missing.png")), config(), status()),
                 InputError);
    EXPECT_TRUE(svc.requests().empty());
}

TEST_F(GeminiExtraction, AFailingStatusCallbackDoesNotStopTheReading) {
    // The callback throws on each of its three lines (sending, waiting, retrying). Every throw is
    // swallowed, and the reading ends with the default reply after one rate-limited attempt.
    svc.queue(FakeGeminiService::rate_limited(1));
    int calls = 0;
    const BackcoverText out = extract_backcover_text(path("small.png"), config(), [&calls](const QString&) {
        ++calls;
        throw std::runtime_error("okno zamknięte");
    });
    EXPECT_EQ(out.text, QStringLiteral("Tekst z okładki."));
    EXPECT_EQ(calls, 3);
}

TEST_F(GeminiExtraction, CallsInSeveralThreadsShareNothing) {
    // Three threads share one config, its sleep function included, and call the overload without a
    // status callback. Each must get the default reply, and the service must see three well-formed
    // requests.
    const GeminiConfig c = config();
    QString texts[3];
    std::vector<std::thread> threads;
    for (QString& text : texts) {
        threads.emplace_back([&c, &text] { text = extract_backcover_text(path("large.png"), c).text; });
    }
    for (std::thread& t : threads) t.join();
    for (const QString& text : texts) EXPECT_EQ(text, QStringLiteral("Tekst z okładki."));
    EXPECT_EQ(svc.accepted().size(), 3u);
    EXPECT_EQ(svc.problems(), QStringList());
}

}  // namespace
