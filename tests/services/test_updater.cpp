// Release check, version comparison, download and digest check against the fake release service.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "fakes/fake_release_service.h"
#include "services/updater.h"

using namespace orb;
using orb::fakes::FakeReleaseService;
using orb::fakes::PackageAnswer;
using json = nlohmann::ordered_json;

namespace {

// Gives an empty array when the file cannot be opened, so a missing file never equals a non-empty
// body.
QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray pattern_bytes(qsizetype size) {
    QByteArray b(size, '\0');
    // Each byte follows from its position (7, 138, 18 for positions 0 to 2, all below 251), so a
    // piece written at the wrong offset or written twice would not compare equal.
    for (qsizetype i = 0; i < size; ++i) b[i] = static_cast<char>((i * 131 + 7) % 251);
    return b;
}

// Returns the ServiceError message, or a marker text when the download succeeds, so a wrong
// outcome shows up in the comparison instead of as an uncaught exception; no progress callback is
// given.
QString download_error(const QString& url, const QString& destination, int silence_limit_s = 10) {
    try {
        updater::download_file(url, destination, {}, silence_limit_s);
    } catch (const ServiceError& e) {
        return e.message();
    }
    return QStringLiteral("(no failure)");
}

}  // namespace

TEST(UpdaterVersion, NumbersAreTheRunsOfDigits) {
    // The numbers are the digit runs in order; letters and dots only separate them.
    EXPECT_EQ(updater::version_numbers("v0.14.0"), (QStringList{"0", "14", "0"}));
    // The 2 of beta2 is a digit run like any other.
    EXPECT_EQ(updater::version_numbers("1.10.0-beta2"), (QStringList{"1", "10", "0", "2"}));
    // A text without digits gives the single number 0.
    EXPECT_EQ(updater::version_numbers("wersja testowa"), (QStringList{"0"}));
    // Leading zeros are dropped, so 007 is 7 and 00 is 0.
    EXPECT_EQ(updater::version_numbers("v007.00"), (QStringList{"7", "0"}));
}

TEST(UpdaterVersion, ComparisonTable) {
    struct Case {
        const char* remote;
        const char* local;
        bool newer;
        const char* shows;
    };
    // Positions compare as whole numbers from left to right; when one list is the start of the
    // other, the longer one is newer.
    const std::vector<Case> cases = {
        {"v0.14.0", "v0.14.0", false, "the same version is not newer"},
        {"v0.14.1", "v0.14.0", true, "a later patch is newer"},
        {"v0.15.0", "v0.14.9", true, "a later minor version is newer"},
        {"v0.9", "v0.10", false, "numbers compare as numbers, not as text"},
        {"v0.10", "v0.9", true, "ten is more than nine"},
        {"1.2.0", "1.2", true, "the longer sequence with the same start is newer"},
        {"1.2", "1.2.0", false, "the shorter sequence is older"},
        {"v0.14.0", "0.14.0", false, "a prefix letter does not count"},
        {"beta", "0", false, "no digits is version 0"},
        {"0.1", "beta", true, "anything above 0 is newer than no digits"},
        {"99999999999999999999.0", "99999999999999999998.9", true, "numbers beyond 64 bits still compare"},
        {"1.02", "1.1", true, "leading zeros do not change a number"},
        {"1.01", "1.1", false, "01 and 1 are equal"},
    };
    // The 20-digit pair lies beyond 64 bits, so those numbers must compare without a fixed-width
    // conversion; a failure prints the case's shows text.
    for (const Case& c : cases) EXPECT_EQ(updater::is_newer_version(c.remote, c.local), c.newer) << c.shows;
}

TEST(UpdaterCheck, AsksTheReleaseScriptForTheProductWithTheUpdaterHeader) {
    FakeReleaseService svc;
    svc.set_release(FakeReleaseService::release("v0.15.0", svc.url("/download/u.zip"), "zip"));
    ServiceEndpoints endpoints = ServiceEndpoints::defaults();
    // Only the release address is pointed at the fake; update_api_url builds the asked address
    // from the endpoints.
    endpoints.release_url = svc.release_url();
    const auto info = updater::fetch_update_info(updater::update_api_url(endpoints));
    ASSERT_TRUE(info.has_value());
    // release_text reads a text field of the answer, here the version and the download address the
    // fake was given.
    EXPECT_EQ(updater::release_text(*info, "version"), "v0.15.0");
    EXPECT_EQ(updater::release_text(*info, "download_url"), svc.url("/download/u.zip"));
    const auto reqs = svc.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].path, "/release/index.php");
    // The product goes as the one query parameter, and the request names the updater in its
    // User-Agent.
    EXPECT_EQ(reqs[0].query, (QList<QPair<QString, QString>>{{"product", "OrbiscaFostra"}}));
    EXPECT_EQ(reqs[0].header("User-Agent"), "OrbiscaFostra-Updater/1.0");
}

TEST(UpdaterCheck, OnlyAUsableReleaseCounts) {
    struct Case {
        const char* shows;
        QByteArray body;
        int status;
        bool counts;
    };
    // A release counts only with a success status, a body that is a JSON object in valid UTF-8, an
    // ok that is true under the shared truth rule, and a version that is non-blank text. Unlike in
    // a log count, a missing ok fails here.
    const std::vector<Case> cases = {
        {"ok true with a version", R"({"ok":true,"version":"v0.15.0"})", 200, true},
        {"ok 1 counts as true", R"({"ok":1,"version":"v0.15.0"})", 200, true},
        {"ok false", R"({"ok":false,"version":"v0.15.0"})", 200, false},
        {"ok 0", R"({"ok":0,"version":"v0.15.0"})", 200, false},
        {"ok \"1\", a text that is not empty", R"({"ok":"1","version":"v0.15.0"})", 200, true},
        {"ok \"\", an empty text", R"({"ok":"","version":"v0.15.0"})", 200, false},
        {"ok null", R"({"ok":null,"version":"v0.15.0"})", 200, false},
        {"no ok", R"({"version":"v0.15.0"})", 200, false},
        {"no version", R"({"ok":true})", 200, false},
        {"an empty version", R"({"ok":true,"version":""})", 200, false},
        {"a blank version", R"({"ok":true,"version":"  "})", 200, false},
        {"a version that is no text", R"({"ok":true,"version":15})", 200, false},
        {"status 500 with a good body", R"({"ok":true,"version":"v0.15.0"})", 500, false},
        {"status 404", R"({"ok":true,"version":"v0.15.0"})", 404, false},
        {"not JSON", "<html>Błąd</html>", 200, false},
        {"a JSON array", R"([{"ok":true,"version":"v1"}])", 200, false},
        {"not UTF-8", "{\"ok\":true,\"version\":\"v1\xff\"}", 200, false},
        {"an empty body", "", 200, false},
    };
    // One fake serves every case; each set_release_answer replaces the previous answer.
    FakeReleaseService svc;
    for (const Case& c : cases) {
        svc.set_release_answer(c.body, c.status);
        EXPECT_EQ(updater::fetch_update_info(svc.release_url()).has_value(), c.counts) << c.shows;
    }
}

TEST(UpdaterCheck, NoAnswerInTimeOrNoServerGivesNothing) {
    FakeReleaseService svc;
    // The answer waits 1500 ms while the check allows 200 ms, so it comes too late.
    svc.set_release_answer(R"({"ok":true,"version":"v9"})", 200, 1500);
    EXPECT_FALSE(updater::fetch_update_info(svc.release_url(), 200).has_value());
    // A port nobody listens on: the fake is gone.
    QString gone;
    {
        FakeReleaseService closed;
        // The address outlives the fake, which is destroyed at the end of the block, so nothing
        // listens on its port any more.
        gone = closed.release_url();
    }
    EXPECT_FALSE(updater::fetch_update_info(gone).has_value());
    // A scheme other than HTTP also gives nothing instead of throwing.
    EXPECT_FALSE(updater::fetch_update_info("ftp://example.org/release").has_value());
}

TEST(UpdaterDownload, WritesTheFileAndReportsProgressInPieces) {
    FakeReleaseService svc;
    // 300000 bytes makes four whole 65536-byte pieces (262144) and a last piece of 37856.
    const QByteArray body = pattern_bytes(300000);
    svc.add_package("/download/u.zip", body);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString dest = dir.filePath("u.zip");
    std::vector<std::pair<qint64, qint64>> reports;
    updater::download_file(svc.url("/download/u.zip"), dest,
                           [&](qint64 done, qint64 total) { reports.emplace_back(done, total); });
    EXPECT_EQ(read_all(dest), body);
    // One report after each piece written, the last (shorter) one included.
    const std::vector<std::pair<qint64, qint64>> expected = {
        {65536, 300000}, {131072, 300000}, {196608, 300000}, {262144, 300000}, {300000, 300000}};
    // Each report carries the bytes written so far and the Content-Length total.
    EXPECT_EQ(reports, expected);
    // The download sends the same User-Agent as the release check.
    EXPECT_EQ(svc.requests().back().header("User-Agent"), "OrbiscaFostra-Updater/1.0");
}

TEST(UpdaterDownload, WithoutContentLengthTheTotalIsZero) {
    FakeReleaseService svc;
    const QByteArray body = pattern_bytes(200000);
    // The third field makes the fake leave out Content-Length.
    svc.add_package("/download/u.zip", PackageAnswer{body, 200, true});
    QTemporaryDir dir;
    const QString dest = dir.filePath("u.zip");
    std::vector<std::pair<qint64, qint64>> reports;
    updater::download_file(svc.url("/download/u.zip"), dest,
                           [&](qint64 done, qint64 total) { reports.emplace_back(done, total); });
    EXPECT_EQ(read_all(dest), body);
    ASSERT_FALSE(reports.empty());
    // With no length known, every report has a total of 0, while done still reaches the full size.
    for (const auto& r : reports) EXPECT_EQ(r.second, 0);
    EXPECT_EQ(reports.back().first, 200000);
}

TEST(UpdaterDownload, AnErrorStatusNamesCodeReasonAndAddressAndLeavesNoFile) {
    FakeReleaseService svc;
    QTemporaryDir dir;
    const QString dest = dir.filePath("u.zip");
    const QString url = svc.url("/download/missing.zip");
    // A status error names the code, the reason and the address, on two lines.
    EXPECT_EQ(download_error(url, dest), "HTTP 404 Not Found\n" + url);
    svc.add_package("/download/broken.zip", PackageAnswer{"oops", 503});
    EXPECT_EQ(download_error(svc.url("/download/broken.zip"), dest),
              "HTTP 503 Service Unavailable\n" + svc.url("/download/broken.zip"));
    // The listing includes hidden entries, so not even a partial or temporary file may remain
    // after either failure.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
              QStringList());
}

TEST(UpdaterDownload, TheAddressIsShownWithoutItsKey) {
    FakeReleaseService svc;
    QTemporaryDir dir;
    // The signature query parameter stands in the address as its key.
    const QString message =
        download_error(svc.url("/download/missing.zip?signature=SECRET123"), dir.filePath("u.zip"));
    EXPECT_TRUE(message.startsWith("HTTP 404 Not Found\n")) << message.toStdString();
    // The message still starts with the status but must not carry the key.
    EXPECT_FALSE(message.contains("SECRET123")) << message.toStdString();
}

TEST(UpdaterDownload, ABrokenTransferLeavesNoHalfFile) {
    FakeReleaseService svc;
    // The fake sends 150000 of the 400000 bytes and then breaks the connection.
    svc.add_package("/download/u.zip", PackageAnswer{pattern_bytes(400000), 200, false, 150000});
    QTemporaryDir dir;
    const QString dest = dir.filePath("u.zip");
    const QString url = svc.url("/download/u.zip");
    const QString message = download_error(url, dest);
    // A cut transfer is a connection error, and the message still ends with the address.
    EXPECT_TRUE(message.startsWith("Błąd połączenia: ")) << message.toStdString();
    EXPECT_TRUE(message.endsWith("\n" + url)) << message.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
              QStringList());
}

TEST(UpdaterDownload, AFileThereBeforeStaysAsItWasWhenTheDownloadFails) {
    FakeReleaseService svc;
    svc.add_package("/download/u.zip", PackageAnswer{pattern_bytes(400000), 200, false, 100000});
    QTemporaryDir dir;
    const QString dest = dir.filePath("u.zip");
    {
        QFile f(dest);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A file already stands at the destination, with content unlike anything the fake sends.
        f.write("earlier");
    }
    EXPECT_TRUE(download_error(svc.url("/download/u.zip"), dest).startsWith("Błąd połączenia: "));
    // The failed download leaves it as it was and adds nothing beside it.
    EXPECT_EQ(read_all(dest), "earlier");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
              QStringList{"u.zip"});
}

TEST(UpdaterDownload, NoAnswerWithinTheSilenceLimitIsAConnectionFailure) {
    FakeReleaseService svc;
    PackageAnswer slow{"late"};
    // The fake waits 3 s before answering, three times the 1 s limit given below.
    slow.delay_ms = 3000;
    svc.add_package("/download/u.zip", slow);
    QTemporaryDir dir;
    const QString dest = dir.filePath("u.zip");
    const QString url = svc.url("/download/u.zip");
    EXPECT_EQ(download_error(url, dest, 1),
              "Błąd połączenia: Przekroczono czas oczekiwania na dane z serwera (1 s bez danych).\n" + url);
    EXPECT_FALSE(QFile::exists(dest));
}

// The limit is on silence, not on the whole transfer: a package that keeps coming, however slowly,
// arrives; one that stops coming fails once the line has been silent for the limit.
TEST(UpdaterDownload, ALimitOnSilenceNotOnTheWholeTransfer) {
    FakeReleaseService svc;
    const QByteArray body = pattern_bytes(200000);
    PackageAnswer trickling{body};
    // 25 pieces, 250 ms apart: over six seconds in all, never more than a quarter of a second
    // without data. Its limit is 3 s, so a loaded machine that stalls the fake for a moment does not
    // make the line look silent.
    trickling.trickle_ms = 250;
    trickling.trickle_bytes = 8000;
    svc.add_package("/download/slow.zip", trickling);
    PackageAnswer stalling{body};
    // This package sends 70000 bytes and then goes silent without closing.
    stalling.stall_after = 70000;
    svc.add_package("/download/stalled.zip", stalling);
    QTemporaryDir dir;

    const QString slow = dir.filePath("slow.zip");
    std::vector<qint64> written;
    QElapsedTimer clock;
    clock.start();
    // Progress reports collect into written; the last argument is the 3 s silence limit.
    updater::download_file(
        svc.url("/download/slow.zip"), slow, [&](qint64 done, qint64) { written.push_back(done); }, 3);
    // The transfer took more than the 3 s limit and still succeeded, so the limit is not on the
    // total time.
    EXPECT_GT(clock.elapsed(), 4000) << "the transfer took longer than the limit";
    EXPECT_EQ(read_all(slow), body);
    // Progress comes per 65536-byte piece written, not per 8000-byte arrival: three whole pieces,
    // then the 3392-byte rest.
    EXPECT_EQ(written, (std::vector<qint64>{65536, 131072, 196608, 200000}));

    const QString stalled = dir.filePath("stalled.zip");
    const QString url = svc.url("/download/stalled.zip");
    written.clear();
    QString message;
    try {
        updater::download_file(
            url, stalled, [&](qint64 done, qint64) { written.push_back(done); }, 1);
    } catch (const ServiceError& e) {
        message = e.message();
    }
    EXPECT_EQ(message,
              "Błąd połączenia: Przekroczono czas oczekiwania na dane z serwera (1 s bez danych).\n" + url);
    // The first 65536 bytes made a whole piece and were written and reported; the other 4464 never
    // made a piece before the silence.
    EXPECT_EQ(written, std::vector<qint64>{65536}) << "what came before the silence was written";
    // The partial file is removed on failure.
    EXPECT_FALSE(QFile::exists(stalled));
}

TEST(UpdaterDownload, ADestinationThatCannotBeCreatedIsAWriteFailure) {
    FakeReleaseService svc;
    svc.add_package("/download/u.zip", "data");
    QTemporaryDir dir;
    const QString url = svc.url("/download/u.zip");
    // Missing parent folders are not made, and this is a write error.
    EXPECT_TRUE(download_error(url, dir.filePath("no/such/folder/u.zip")).startsWith("Błąd zapisu pliku: "));
    // A folder standing at the destination path is a write error too.
    EXPECT_TRUE(download_error(url, dir.path()).startsWith("Błąd zapisu pliku: ")) << "a folder in the way";
    // No request reached the fake, so the destination is checked before anything is fetched.
    EXPECT_TRUE(svc.requests().empty()) << "nothing is fetched for a file that cannot be written";
}

TEST(UpdaterDigest, MatchMismatchAndMissing) {
    QTemporaryDir dir;
    const QString path = dir.filePath("u.zip");
    // 20000 bytes is two 8192-byte pieces and a 3616-byte rest, so a digest that skipped any piece
    // would not match.
    const QByteArray content = pattern_bytes(20000);  // several 8192-byte pieces
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // The fake's own SHA-256 in lowercase hex is the reference.
    const QString digest = FakeReleaseService::sha256_hex(content);
    struct Case {
        const char* shows;
        QString expected;
        bool matches;
    };
    const std::vector<Case> cases = {
        {"the digest in small letters", digest, true},
        {"the digest in capitals", digest.toUpper(), true},
        {"blanks around the digest", "  " + digest + "\n", true},
        {"another file's digest", FakeReleaseService::sha256_hex("other"), false},
        {"a digest cut short", digest.left(63), false},
        {"an empty digest", "", false},
        {"a blank digest", "   ", false},
    };
    // The expected digest is compared without regard to case and after trimming blanks; a short,
    // empty or blank digest never matches.
    for (const Case& c : cases) EXPECT_EQ(updater::verify_sha256(path, c.expected), c.matches) << c.shows;
    // A missing file with a digest to check is a ServiceError.
    EXPECT_THROW(updater::verify_sha256(dir.filePath("missing.zip"), digest), ServiceError);
    // An empty digest gives false at once, so the missing file raises nothing.
    EXPECT_FALSE(updater::verify_sha256(dir.filePath("missing.zip"), ""))
        << "without a digest there is nothing to read";
}
