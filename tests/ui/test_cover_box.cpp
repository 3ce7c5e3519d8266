// The "Okładka" box: the cover's status text and preview, choosing, clearing and copying it, and
// the background download of a chosen catalogue record's cover from the fake catalogue's web site.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "fakes/fake_http_server.h"
#include "file_dialog_support.h"
#include "main_window_fixture.h"
#include "ui/app.h"
#include "ui/cover_box.h"
#include "ui/whole_file.h"

using namespace orb;
using namespace orb::testing;
using orb::fakes::FakeFostraService;
using orb::fakes::FakeHttpServer;
using orb::fakes::FakeResponse;

namespace {

// Status text the tests expect whenever no cover is chosen and the placeholder file exists; when
// the placeholder file is missing, the same text gets a "(BRAK PLIKU placeholder)" suffix.
const QString PLACEHOLDER_STATUS = QStringLiteral("(brak) – przy wysyłce użyję placeholdera");
// Status shown from the moment a download starts; downloaded() treats any other text, success or
// error, as the end of that download.
const QString DOWNLOADING = QStringLiteral("Pobieram okładkę z Orbisca...");

// Encodes a solid-colour image of the given size and pixel format into bytes of the given file
// format, all in memory, so tests can serve real image data or write it to disk.
QByteArray image_bytes(int width, int height, const char* format = "PNG",
                       QImage::Format pixels = QImage::Format_RGB32) {
    QImage image(width, height, pixels);
    // Filling gives every pixel a defined value, so the encoded bytes hold a real picture.
    image.fill(QColor(40, 90, 160));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Metadata of a catalogue candidate: the source is "Fostra", so the window treats it as a record
// whose cover may be downloaded. When both identifiers are left empty, the cache file is named
// "cover".
CandidateMeta catalogue_meta(const QString& link, const QString& bn_id = {}, const QString& isbn = {}) {
    return {{QStringLiteral("source"), QStringLiteral("Fostra")},
            {QStringLiteral("cover_url"), link},
            {QStringLiteral("bn_id"), bn_id},
            {QStringLiteral("isbn"), isbn}};
}

// Each test gets a fresh temporary directory, the fake services and an open window whose cover
// cache lives in dir/cache.
class CoverBox : public MainWindowFixture {
  public:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        use_fakes();
        open_window();  // read mode, said at start
        // Set after the window opens, so every download lands in the temporary directory, where
        // cache() builds the expected paths.
        window->set_cover_cache_dir(dir.filePath(QStringLiteral("cache")));
    }

    // Returns an invalid QSize when the label holds no pixmap, so tests can check "no preview"
    // with isEmpty() or isValid().
    QSize preview_size() {
        const QPixmap pixmap = named<QLabel>("cover_preview")->pixmap();
        return pixmap.isNull() ? QSize() : pixmap.size();
    }
    // False only if wait_until gives up while the status still says DOWNLOADING.
    bool downloaded() {
        return wait_until([this] { return cover_status() != DOWNLOADING; });
    }
    QString cache(const char* name) {
        return dir.filePath(QStringLiteral("cache/") + QString::fromUtf8(name));
    }

    // A second fake server on its own address, so an absolute cover link can be shown to be
    // fetched there and not from the catalogue's site.
    FakeHttpServer elsewhere;
    QTemporaryDir dir;
    // Planned answers for file dialogs; a dialog with no planned answer comes back cancelled, as
    // the first "Wczytaj…" click in ChoosingACoverAndSavingACopy shows.
    FileDialogAnswers dialogs;
};

}  // namespace

TEST(CoverRules, LinksTypesAndFileNames) {
    const QString site = QStringLiteral("https://katalog.example.org/");
    const std::pair<const char*, const char*> links[] = {
        {"", ""},
        {"   ", ""},
        {" https://cdn.example.org/c/1.jpg ", "https://cdn.example.org/c/1.jpg"},
        {"http://127.0.0.1:8/x.png", "http://127.0.0.1:8/x.png"},
        {"/covers/1.jpg", "https://katalog.example.org/covers/1.jpg"},
        {"//covers/2.jpg", "https://katalog.example.org/covers/2.jpg"},
        {"covers/3.jpg", "https://katalog.example.org/covers/3.jpg"},
        {"https:///bez-hosta.jpg", "https://katalog.example.org/https:///bez-hosta.jpg"},
    };
    for (auto [link, address] : links) {
        EXPECT_EQ(resolve_cover_url(QString::fromUtf8(link), site), QString::fromUtf8(address)) << link;
    }

    // The content type is trimmed and compared without regard to case, and a parameter after ';'
    // is ignored. Anything outside the table falls back to ".jpg", and that includes an empty type
    // and SVG.
    const std::pair<const char*, const char*> types[] = {
        {"image/jpeg", ".jpg"},
        {"image/jpg", ".jpg"},
        {"image/png; charset=binary", ".png"},
        {"IMAGE/PNG", ".png"},
        {" image/gif ", ".gif"},
        {"image/webp", ".webp"},
        {"text/html", ".jpg"},
        {"", ".jpg"},
        {"image/svg+xml", ".jpg"},
    };
    for (auto [type, extension] : types) {
        EXPECT_EQ(cover_extension_for_content_type(type), QString::fromLatin1(extension)) << type;
    }

    // The stem comes from bn_id when it is not blank, otherwise from the ISBN, otherwise it is
    // "cover". Characters other than letters, digits, '.', '_' and '-' become '_': in "żółw 1/2",
    // ż, ó, ł, the space and '/' each become one underscore, giving "___w_1_2".
    struct Stem {
        const char* bn_id;
        const char* isbn;
        const char* stem;
    };
    const Stem stems[] = {
        {"b1,b2", "978", "b1_b2"},    {"", "978-83-1", "978-83-1"}, {" ", "", "cover"},
        {"żółw 1/2", "", "___w_1_2"}, {"a.b_c-d", "x", "a.b_c-d"},
    };
    for (const Stem& s : stems) {
        EXPECT_EQ(cover_file_stem(QString::fromUtf8(s.bn_id), QString::fromUtf8(s.isbn)),
                  QString::fromUtf8(s.stem))
            << s.bn_id;
    }
    // The copy keeps the source's own extension with its case; a file with no extension gets
    // ".jpg".
    EXPECT_EQ(cover_copy_extension(QStringLiteral("/tmp/a.PNG")), QStringLiteral(".PNG"));
    EXPECT_EQ(cover_copy_extension(QStringLiteral("/tmp/okladka")), QStringLiteral(".jpg"));
}

TEST(CoverRules, ThePreviewKeepsItsProportionsWithin220By320AndIsNeverEnlarged) {
    QTemporaryDir dir;
    struct Case {
        int width, height;
        QSize preview;
        QImage::Format pixels;
        QImage::Format shown;
    };
    // The scale is min(220/w, 320/h, 1). For 1000x500 that is 0.22, giving 220x110; for 300x1000
    // it is 0.32, giving 96x320; 100x50 stays as it is. Grayscale is shown as RGB32, while ARGB32
    // keeps its alpha.
    const Case cases[] = {
        {1000, 500, {220, 110}, QImage::Format_RGB32, QImage::Format_RGB32},
        {300, 1000, {96, 320}, QImage::Format_RGB32, QImage::Format_RGB32},
        {440, 640, {220, 320}, QImage::Format_RGB32, QImage::Format_RGB32},
        {100, 50, {100, 50}, QImage::Format_RGB32, QImage::Format_RGB32},
        {60, 80, {60, 80}, QImage::Format_Grayscale8, QImage::Format_RGB32},
        {500, 500, {220, 220}, QImage::Format_ARGB32, QImage::Format_ARGB32},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("c%1x%2.png").arg(c.width).arg(c.height));
        write_whole_file(path, image_bytes(c.width, c.height, "PNG", c.pixels));
        const QImage preview = cover_preview_image(path);
        EXPECT_EQ(preview.size(), c.preview) << c.width << "x" << c.height;
        EXPECT_EQ(preview.format(), c.shown) << c.width << "x" << c.height;
    }
    // Text bytes under an image extension and a missing file both give a null preview rather than
    // an error.
    write_whole_file(dir.filePath(QStringLiteral("nie-obraz.jpg")), "tekst");
    EXPECT_TRUE(cover_preview_image(dir.filePath(QStringLiteral("nie-obraz.jpg"))).isNull());
    EXPECT_TRUE(cover_preview_image(dir.filePath(QStringLiteral("brak.jpg"))).isNull());
    // decodes_as_image judges the bytes themselves, which is how an HTML error page served as an
    // image is told apart from a real one.
    EXPECT_FALSE(decodes_as_image("<html>404</html>"));
    EXPECT_TRUE(decodes_as_image(image_bytes(3, 3, "JPG")));
}

TEST_F(CoverBox, AChosenCatalogueRecordsCoverIsDownloadedIntoTheCache) {
    const QByteArray png = image_bytes(440, 640);
    struct Case {
        const char* what;
        CandidateMeta meta;
        std::function<void()> serve;
        QString shown;     // the status text once done; %1: the address
        const char* file;  // in the cache; nullptr: no cover
    };
    // The first three cases succeed and name their cache file; the last three fail, and c.shown
    // gives the status text expected for them.
    const std::vector<Case> cases = {
        {"a relative link, a content type with a parameter, an identifier with a comma",
         catalogue_meta(QStringLiteral(" /covers/a.png "), QStringLiteral("b1,b2"), QStringLiteral("978")),
         [&] {
             // The parameter after ';' is ignored, so the file is ".png", and the comma in "b1,b2"
             // becomes '_'.
             fostra.add_web_file("/covers/a.png", FakeResponse::text(png, 200, "image/png; charset=binary"));
         },
         {},
         "b1_b2.png"},
        {"a relative link without its slash, named by the ISBN",
         catalogue_meta(QStringLiteral("okladki/b"), QString(), QStringLiteral("978-83")),
         [&] {
             // "okladki/b" has no leading slash but is still joined onto the catalogue's site;
             // with no bn_id, the ISBN names the file.
             fostra.add_web_file("/okladki/b",
                                 FakeResponse::text(image_bytes(9, 9, "JPG"), 200, "image/jpeg"));
         },
         {},
         "978-83.jpg"},
        {"an absolute link is fetched from its own address; a type outside the table gives .jpg",
         catalogue_meta(elsewhere.base_url() + QStringLiteral("/c.img")),
         [&] { elsewhere.route("GET", "/c.img", FakeResponse::text(png, 200, "application/octet-stream")); },
         {},
         "cover.jpg"},
        {"404", catalogue_meta(QStringLiteral("/covers/gone.jpg"), QStringLiteral("b4")), [] {},
         QStringLiteral("Nie udało się pobrać okładki (%1): HTTP 404"), nullptr},
        {"a body that is no image", catalogue_meta(QStringLiteral("/covers/page.png"), QStringLiteral("b5")),
         [&] {
             fostra.add_web_file("/covers/page.png",
                                 FakeResponse::text("<html>Brak</html>", 200, "image/png"));
         },
         QStringLiteral("Nie udało się pobrać okładki (%1): Odpowiedź serwera nie jest obrazem."), nullptr},
        {"a body over 20 MiB", catalogue_meta(QStringLiteral("/covers/big.png"), QStringLiteral("b6")),
         [&] {
             // The body is larger than COVER_MAX_BYTES by exactly the PNG's size, so it fails the
             // size check while still starting with valid image bytes.
             fostra.add_web_file("/covers/big.png", FakeResponse::text(png + QByteArray(COVER_MAX_BYTES, 'x'),
                                                                       200, "image/png"));
         },
         QStringLiteral(
             "Nie udało się pobrać okładki (%1): Odpowiedź serwera jest za duża (ponad 20971520 bajtów)."),
         nullptr},
    };
    for (const Case& c : cases) {
        // Clearing first keeps the previous case's cover from passing the checks of a failing
        // case.
        window->on_clear_cover();
        // Routes are added before the request logs are cleared; the 404 case adds no route, so the
        // fake answers 404 for it.
        c.serve();
        // Both logs are emptied, so the one-request check counts only this download, on whichever
        // server it went to.
        fostra.server().clear_requests();
        elsewhere.clear_requests();
        // The status must turn to DOWNLOADING at once, before any answer arrives, so it is checked
        // immediately after the call.
        window->_load_cover_for_selected_record(c.meta);
        EXPECT_EQ(cover_status(), DOWNLOADING) << c.what;
        ASSERT_TRUE(downloaded()) << c.what;
        const auto requests =
            fostra.server().requests().empty() ? elsewhere.requests() : fostra.server().requests();
        ASSERT_EQ(requests.size(), 1u) << c.what;
        // The test expects every cover request, to either server, to carry this User-Agent.
        EXPECT_EQ(requests[0].header("User-Agent"), QByteArray("Orbisca Fostra Desktop/0.8")) << c.what;
        // The expected address is worked out by the window's own resolver, so %1 in the error text
        // matches what was actually requested.
        const QString address = window->_resolve_cover_url(c.meta.value(QStringLiteral("cover_url")));
        if (!c.file) {
            EXPECT_EQ(cover_status(), c.shown.arg(address)) << c.what;
            EXPECT_FALSE(window->cover_path().has_value()) << c.what;
            // After a failed download, sending falls back to the placeholder path.
            EXPECT_EQ(window->_cover_to_send(), window->cover_placeholder_path()) << c.what;
            // A failed download must leave no file in the cache under the failing cases'
            // identifiers.
            EXPECT_TRUE(
                QDir(dir.filePath(QStringLiteral("cache"))).entryList({"b4*", "b5*", "b6*"}).isEmpty())
                << c.what;
            continue;
        }
        const QString file = cache(c.file);
        EXPECT_EQ(window->cover_path(), std::optional<QString>(file)) << c.what;
        // On success the status shows the cache path followed by the source.
        EXPECT_EQ(cover_status(), file + QStringLiteral(" (źródło: Orbisca)")) << c.what;
        EXPECT_EQ(window->_cover_to_send(), file) << c.what;
        EXPECT_FALSE(read_file(file).isEmpty()) << c.what;
        EXPECT_FALSE(preview_size().isEmpty()) << c.what;
    }
    // The preview of the 440 x 640 cover is half its size.
    window->_load_cover_for_selected_record(
        catalogue_meta(QStringLiteral("/covers/a.png"), QStringLiteral("b1,b2")));
    // The "/covers/a.png" route from the first case is still served.
    ASSERT_TRUE(downloaded());
    // For 440x640, min(220/440, 320/640) = 0.5, so the preview is 220x320.
    EXPECT_EQ(preview_size(), QSize(220, 320));
    // A second download of the same record replaces the file.
    EXPECT_EQ(read_file(cache("b1_b2.png")), png);
}

TEST_F(CoverBox, OtherCandidatesHaveNoCoverAndNoRequestIsMade) {
    // A real cover is loaded first, so each case below can show that choosing another candidate
    // clears it.
    fostra.add_web_file("/covers/a.png", FakeResponse::text(image_bytes(5, 5), 200, "image/png"));
    window->_load_cover_for_selected_record(
        catalogue_meta(QStringLiteral("/covers/a.png"), QStringLiteral("b1")));
    ASSERT_TRUE(downloaded());
    ASSERT_TRUE(window->cover_path().has_value());
    struct Case {
        const char* what;
        CandidateMeta meta;
    };
    // A candidate from another source, and a catalogue record whose link is blank, both count as
    // having no cover.
    const Case cases[] = {
        {"a National Library candidate", {{"source", "BN"}, {"cover_url", "/covers/a.png"}}},
        {"a catalogue record without a link", catalogue_meta(QStringLiteral("  "))},
    };
    for (const Case& c : cases) {
        fostra.server().clear_requests();
        window->_load_cover_for_selected_record(c.meta);
        EXPECT_FALSE(window->cover_path().has_value()) << c.what;
        EXPECT_EQ(cover_status(), PLACEHOLDER_STATUS) << c.what;
        // For the 400x600 placeholder, min(0.55, 0.533) ≈ 0.533 gives 213.3 x 320, which becomes
        // 213x320.
        EXPECT_EQ(preview_size(), QSize(213, 320)) << c.what;  // the 400 x 600 placeholder
        // The short wait gives any queued download a chance to reach the server, so an empty log
        // means no request was made.
        QTest::qWait(100);
        EXPECT_TRUE(fostra.server().requests().empty()) << c.what;
    }
}

TEST_F(CoverBox, ALateDownloadIsDroppedOnceTheCoverChanged) {
    const QByteArray first = image_bytes(10, 10);
    const QByteArray second = image_bytes(20, 20);
    // The 1500 ms delay keeps the first download running while each case's meanwhile step changes
    // the cover.
    fostra.add_web_file("/covers/slow.png", [&] {
        FakeResponse r = FakeResponse::text(first, 200, "image/png");
        r.delay_ms = 1500;
        return r;
    }());
    fostra.add_web_file("/covers/fast.png", FakeResponse::text(second, 200, "image/png"));
    struct Case {
        const char* what;
        std::function<void(CoverBox*)> meanwhile;
        std::function<void(CoverBox*)> check;
    };
    // Three ways the cover can change while the slow download is still running; in each, its late
    // answer must be ignored.
    const std::vector<Case> cases = {
        {"a second record chosen within the first download's time",
         [](CoverBox* t) {
             t->window->_load_cover_for_selected_record(
                 catalogue_meta(QStringLiteral("/covers/fast.png"), QStringLiteral("b2")));
             ASSERT_TRUE(t->downloaded());
         },
         [&](CoverBox* t) {
             EXPECT_EQ(t->window->cover_path(), std::optional<QString>(t->cache("b2.png")));
             EXPECT_EQ(t->cover_status(), t->cache("b2.png") + QStringLiteral(" (źródło: Orbisca)"));
             EXPECT_EQ(t->window->_cover_to_send(), t->cache("b2.png"));
         }},
        {"the user clears the cover",
         [](CoverBox* t) {
             QTest::mouseClick(t->window->control_button(Control::CoverClear), Qt::LeftButton);
         },
         [](CoverBox* t) {
             EXPECT_FALSE(t->window->cover_path().has_value());
             EXPECT_EQ(t->cover_status(), PLACEHOLDER_STATUS);
         }},
        {"the data are cleared", [](CoverBox* t) { t->window->on_clear_data(); },
         [](CoverBox* t) {
             EXPECT_FALSE(t->window->cover_path().has_value());
             EXPECT_EQ(t->cover_status(), PLACEHOLDER_STATUS);
         }},
    };
    for (const Case& c : cases) {
        window->_load_cover_for_selected_record(
            catalogue_meta(QStringLiteral("/covers/slow.png"), QStringLiteral("b1")));
        ASSERT_EQ(cover_status(), DOWNLOADING) << c.what;
        c.meanwhile(this);
        // Waiting for the pool to drain means the slow download has finished; the extra 100 ms
        // lets its queued result reach the window before the checks run.
        ASSERT_TRUE(wait_until([] { return background_pool()->activeThreadCount() == 0; })) << c.what;
        QTest::qWait(100);
        c.check(this);
        // The slow file may exist in the cache, but it must not have become the cover.
        EXPECT_FALSE(QFileInfo::exists(cache("b1.png")) && window->cover_path() == cache("b1.png")) << c.what;
    }
}

TEST_F(CoverBox, ALoadThatDropsADownloadShowsTheCoversOwnStatusAgain) {
    fostra.add_web_file("/covers/slow.png", [] {
        FakeResponse r = FakeResponse::text(image_bytes(10, 10), 200, "image/png");
        r.delay_ms = 1500;
        return r;
    }());
    const QString file = dir.filePath(QStringLiteral("rekord.mrc"));
    // A MARC file with its own 001 and title; loading it replaces the chosen record and drops the
    // download that is still running.
    write_whole_file(
        file, record_bytes({MarcField::control("001", "b9"), df("245", {sub('a', "Z pliku")}, '0', '0')}));
    struct Case {
        const char* what;
        bool placeholder;  // the placeholder file exists
        QString shown;     // the box's text once the file is loaded
    };
    const Case cases[] = {
        {"with the placeholder", true, PLACEHOLDER_STATUS},
        {"without the placeholder", false,
         QStringLiteral("(brak) – przy wysyłce użyję placeholdera (BRAK PLIKU placeholder)")},
    };
    // The real placeholder path is kept so the first case can restore it after the second case
    // points elsewhere.
    const QString placeholder = window->cover_placeholder_path();
    for (const Case& c : cases) {
        // A path that does not exist stands for a missing placeholder file.
        window->set_cover_placeholder_path(c.placeholder ? placeholder
                                                         : dir.filePath(QStringLiteral("brak.png")));
        window->_load_cover_for_selected_record(
            catalogue_meta(QStringLiteral("/covers/slow.png"), QStringLiteral("b1")));
        ASSERT_EQ(cover_status(), DOWNLOADING) << c.what;
        // The dialog answer is planned before the click, because the click opens the file dialog
        // straight away.
        dialogs.plan(file);
        QTest::mouseClick(window->control_button(Control::LoadMrc), Qt::LeftButton);
        ASSERT_TRUE(window->loaded_from_file()) << c.what;
        EXPECT_EQ(cover_status(), c.shown) << c.what;
        // The preview shows the placeholder only when its file exists.
        EXPECT_EQ(preview_size().isValid(), c.placeholder) << c.what;
        // The dropped download's answer changes nothing when it comes.
        ASSERT_TRUE(wait_until([] { return background_pool()->activeThreadCount() == 0; })) << c.what;
        QTest::qWait(100);
        EXPECT_EQ(cover_status(), c.shown) << c.what;
        EXPECT_FALSE(window->cover_path().has_value()) << c.what;
    }
}

TEST_F(CoverBox, ClearingShowsThePlaceholderOrSaysItIsMissing) {
    EXPECT_EQ(cover_status(), PLACEHOLDER_STATUS);
    EXPECT_EQ(preview_size(), QSize(213, 320));  // the 400 x 600 placeholder
    const QString cover = dir.filePath(QStringLiteral("moja.png"));
    write_whole_file(cover, image_bytes(50, 40));
    // Setting a cover directly makes the status show its path.
    window->_set_cover_preview(cover);
    EXPECT_EQ(cover_status(), cover);
    EXPECT_EQ(preview_size(), QSize(50, 40));
    QTest::mouseClick(window->control_button(Control::CoverClear), Qt::LeftButton);
    EXPECT_EQ(cover_status(), PLACEHOLDER_STATUS);
    EXPECT_EQ(preview_size(), QSize(213, 320));

    // A cover that is no readable image is still the cover, without a preview.
    const QString broken = dir.filePath(QStringLiteral("zepsuta.jpg"));
    write_whole_file(broken, "nie obraz");
    // The path is still taken as the cover even though it cannot be decoded; only the preview is
    // left empty.
    window->_set_cover_preview(broken);
    EXPECT_EQ(cover_status(), broken);
    EXPECT_TRUE(preview_size().isEmpty());
    EXPECT_EQ(window->_cover_to_send(), broken);

    // With the placeholder file missing, clearing says so and leaves nothing to send:
    // _cover_to_send() gives an empty string.
    window->set_cover_placeholder_path(dir.filePath(QStringLiteral("brak.png")));
    window->on_clear_cover();
    EXPECT_EQ(cover_status(),
              QStringLiteral("(brak) – przy wysyłce użyję placeholdera (BRAK PLIKU placeholder)"));
    EXPECT_TRUE(preview_size().isEmpty());
    EXPECT_EQ(window->_cover_to_send(), QString());
}

TEST_F(CoverBox, ChoosingACoverAndSavingACopy) {
    // Nothing to copy yet.
    {
        // With no cover loaded, Save As shows only this message box and opens no file dialog.
        MessageBoxCatcher boxes;
        QTest::mouseClick(window->control_button(Control::CoverSaveAs), Qt::LeftButton);
        ASSERT_EQ(boxes.seen().size(), 1u);
        EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("Okładka"));
        EXPECT_EQ(boxes.seen()[0].text, QStringLiteral("Brak wczytanej okładki do zapisania."));
        EXPECT_TRUE(dialogs.seen().empty());
    }
    // "Wczytaj…": cancelled, then a file without an extension.
    const QString cover = dir.filePath(QStringLiteral("skan"));
    write_whole_file(cover, image_bytes(30, 30, "JPG"));
    // No answer is planned, so this dialog is cancelled and no cover is set; the dialog is still
    // counted in dialogs.seen().
    QTest::mouseClick(window->control_button(Control::CoverLoad), Qt::LeftButton);
    EXPECT_FALSE(window->cover_path().has_value());
    dialogs.plan(cover);
    QTest::mouseClick(window->control_button(Control::CoverLoad), Qt::LeftButton);
    ASSERT_EQ(dialogs.seen().size(), 2u);
    EXPECT_EQ(dialogs.seen()[1].title, QStringLiteral("Wybierz okładkę"));
    // The filters for choosing a cover list no WebP, while the ones for saving a copy do.
    EXPECT_EQ(dialogs.seen()[1].filters,
              (QStringList{"Obrazy (*.png *.jpg *.jpeg *.gif)", "PNG (*.png)", "JPG/JPEG (*.jpg *.jpeg)",
                           "GIF (*.gif)", "Wszystkie pliki (*)"}));
    EXPECT_EQ(window->cover_path(), std::optional<QString>(cover));
    EXPECT_EQ(cover_status(), cover);

    // "Zapisz na dysku…" offers "okladka.jpg" and copies the bytes.
    const QString copy = dir.filePath(QStringLiteral("kopia.jpg"));
    dialogs.plan(copy);
    QTest::mouseClick(window->control_button(Control::CoverSaveAs), Qt::LeftButton);
    const SeenFileDialog& d = dialogs.seen().back();
    EXPECT_EQ(d.title, QStringLiteral("Zapisz okładkę na dysku"));
    // "skan" has no extension, so cover_copy_extension gives ".jpg" and the offered name is
    // "okladka.jpg".
    EXPECT_EQ(d.offered_name, QStringLiteral("okladka.jpg"));
    EXPECT_EQ(d.default_suffix, QStringLiteral("jpg"));
    EXPECT_EQ(d.filters, (QStringList{"Obrazy (*.png *.jpg *.jpeg *.gif *.webp)", "Wszystkie pliki (*)"}));
    EXPECT_EQ(read_file(copy), read_file(cover));
    EXPECT_EQ(find_named<QLabel>(window.get(), "status_text")->text(),
              QStringLiteral("Zapisano okładkę: ") + copy);

    // A copy that cannot be written: the error box, and no file.
    write_whole_file(dir.filePath(QStringLiteral("plik")), "x");
    MessageBoxCatcher boxes;
    dialogs.plan(dir.filePath(QStringLiteral("plik/okladka.jpg")));
    QTest::mouseClick(window->control_button(Control::CoverSaveAs), Qt::LeftButton);
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("Błąd"));
    EXPECT_TRUE(boxes.seen()[0].text.startsWith(QStringLiteral("Nie udało się zapisać okładki:\n")));
    EXPECT_EQ(read_file(dir.filePath(QStringLiteral("plik"))), QByteArray("x"));
}
