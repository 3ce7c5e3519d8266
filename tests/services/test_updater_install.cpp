// ZIP extraction, the copy scripts, the installer start and the marker, with a host that records
// what would have been started instead of starting it.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <climits>
#include <filesystem>
#include <thread>

#include "fakes/fake_release_service.h"
#include "services/updater.h"

using namespace orb;
using orb::fakes::FakeReleaseService;
using orb::fakes::ZipEntry;

namespace {

// One call the updater made through the launcher, recorded instead of run. `script` holds the
// file's bytes read at the moment of the call, so a test can still check them after the updater's
// cleanup has removed the file.
struct Launch {
    std::string kind;  // "batch", "elevated", "detached", "url"
    std::string program;
    std::vector<std::string> arguments;
    QByteArray script;  // the script's bytes at the moment it would have started
};

// Each override appends a Launch and starts nothing. `elevated_result` is what the elevated start
// reports back: 42 lets the updater carry on, as the elevated-path test shows, and 5 makes it fail
// with that code in its message. `detached_fails` makes `start_detached` throw, so the installer
// path's rollback of the marker can be exercised.
class RecordingLauncher : public platform::ProcessLauncher {
  public:
    std::vector<Launch> launches;
    long elevated_result = 42;
    bool detached_fails = false;

    void start_batch_detached(const std::filesystem::path& script) override {
        launches.push_back({"batch", script.string(), {}, read(script)});
    }
    long start_powershell_elevated(const std::vector<std::string>& arguments) override {
        // The elevated path passes the script's path as its last argument, after -File, so the
        // script's contents are captured from there.
        launches.push_back({"elevated", "powershell.exe", arguments, read(arguments.back())});
        return elevated_result;
    }
    void start_detached(const std::filesystem::path& program,
                        const std::vector<std::string>& arguments) override {
        if (detached_fails)
            throw ServiceError(QStringLiteral("Nie udało się uruchomić programu: brak pliku"));
        launches.push_back({"detached", program.string(), arguments, {}});
    }
    bool open_url(const std::string& url) override {
        launches.push_back({"url", url, {}, {}});
        return true;
    }

  private:
    // An unreadable or absent file gives a fixed placeholder text rather than an empty array, so a
    // missing script shows up as a visible mismatch.
    static QByteArray read(const std::filesystem::path& p) {
        QFile f(QString::fromStdString(p.string()));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(no script)");
    }
};

// Every query answers from a plain field, so a test changes the platform, the writability or the
// paths by assigning them before the call. `end_application` only records the code, which lets
// tests check that a success asked once for exit 0 and that a failure asked for nothing.
class TestHost : public updater::UpdateHost {
  public:
    bool windows = true;
    bool writable = true;
    QString temp;
    QString install;
    QString exe;
    RecordingLauncher recorder;
    std::vector<int> exits;

    bool is_windows() const override { return windows; }
    QString temp_dir() const override { return temp; }
    QString executable_path() const override { return exe; }
    QString install_dir() const override { return install; }
    bool is_dir_writable(const QString&) const override { return writable; }
    platform::ProcessLauncher& launcher() override { return recorder; }
    void end_application(int code) override { exits.push_back(code); }
};

// Turns the forward slashes of Qt paths into backslashes, the form the expected script lines use.
QString win(const QString& path) { return QString(path).replace('/', '\\'); }

// Lists the direct children, hidden and system ones included, so an "empty" assertion also catches
// hidden leftovers.
QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden | QDir::System,
                               QDir::Name);
}

// Walks every subfolder and returns each path relative to `dir`, sorted, for example {"lib",
// "lib/qt.dll"}.
QStringList tree(const QString& dir) {
    QStringList out;
    QDirIterator it(dir, QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) out.append(QDir(dir).relativeFilePath(it.next()));
    out.sort();
    return out;
}

void write_zip(const QString& path, const std::vector<ZipEntry>& zip_entries) {
    QFile f(path);
    // A failed assertion here returns only from this helper, not from the calling test.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(FakeReleaseService::make_zip(zip_entries));
}

// An entry name of folders "d…d/" and a file "part.dll" whose whole path inside `folder` is
// `length` bytes long.
QString deep_entry_name(const QString& folder, qsizetype length) {
    const QString file = QStringLiteral("part.dll");
    const QString real = QFileInfo(folder).canonicalFilePath();
    // Bytes left for the folder parts: the target, minus the canonical folder's encoded length,
    // the slash after it and "part.dll". For a 20-byte folder and a length of 40: 40 - 20 - 1 - 8
    // = 11, which gives one 10-byte part plus its slash, and 20 + 1 + 19 = 40.
    qsizetype left = length - QFile::encodeName(real).size() - 1 - file.size();
    QString name;
    while (left > 0) {
        // Each folder part is at most 200 bytes, and one byte of `left` is kept back for the slash
        // that follows it.
        const qsizetype part = std::min<qsizetype>(left - 1, 200);
        // With one byte left a folder would need an empty name, so the byte goes into the file's
        // name instead, giving "xpart.dll".
        if (part <= 0) {
            // one byte left: the file's name takes it
            name += QLatin1Char('x');
            break;
        }
        name += QString(part, QLatin1Char('d')) + QLatin1Char('/');
        left -= part + 1;
    }
    return name + file;
}

// Every test gets a fresh root holding a temp folder and an install folder with the host pointed
// at them, plus a default package of an executable, an explicit folder entry and one file inside
// that folder.
class UpdaterInstall : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        QDir(root.path()).mkpath("temp");
        QDir(root.path()).mkpath("Orbisca Fostra");
        host.temp = root.filePath("temp");
        host.install = root.filePath("Orbisca Fostra");
        host.exe = root.filePath("Orbisca Fostra/orbisca-fostra.exe");
        package = root.filePath("package.zip");
        write_package(
            {{"orbisca-fostra.exe", "MZ new"}, {"lib/", "", ZipEntry::Folder}, {"lib/qt.dll", "dll"}});
    }

    void write_package(const std::vector<ZipEntry>& zip_entries) {
        QFile f(package);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(FakeReleaseService::make_zip(zip_entries));
    }

    // Finds the folder the updater unpacked into by its prefix. It returns empty when there are
    // none or several, so asserting non-empty also proves that exactly one was made.
    QString unpack_folder() const {
        const QStringList found = QDir(host.temp).entryList({"orbfostra_upd_*"}, QDir::Dirs);
        return found.size() == 1 ? QDir(host.temp).filePath(found[0]) : QString();
    }

    QTemporaryDir root;
    TestHost host;
    QString package;
};

}  // namespace

TEST(UpdaterZip, EntryNamesAreKeptInsideTheFolder) {
    struct Case {
        const char* name;
        const char* kept;
    };
    // Every ".." part is dropped rather than applied, so "app/../../evil.txt" keeps "app". Leading
    // slashes and drive prefixes go, backslashes become slashes, "." parts vanish, a colon becomes
    // "_", and a name with nothing left gives "".
    const std::vector<Case> cases = {
        {"app/orbisca-fostra.exe", "app/orbisca-fostra.exe"},
        {"../evil.txt", "evil.txt"},
        {"../../../../etc/passwd", "etc/passwd"},
        {"/abs/evil.txt", "abs/evil.txt"},
        {"C:\\Windows\\evil.txt", "Windows/evil.txt"},
        {"C:evil.txt", "evil.txt"},
        {"app/../../evil.txt", "app/evil.txt"},
        {"./a/./b", "a/b"},
        {"a\\..\\..\\b", "a/b"},
        {"file.txt:stream", "file.txt_stream"},
        {"..", ""},
        {"/", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(updater::safe_entry_path(c.name), c.kept) << c.name;
}

// Searches, downloads and the log run in other threads meanwhile and rely on the working folder.
TEST(UpdaterZip, UnpackingNeverChangesTheWorkingFolder) {
    QTemporaryDir root;
    std::vector<ZipEntry> many;
    // 400 entries of 2000 bytes in separate folders keep the extraction busy long enough for the
    // watcher to sample the working folder many times.
    for (int i = 0; i < 400; ++i)
        many.push_back({QStringLiteral("app/lib%1/part.dll").arg(i), QByteArray(2000, char('a' + i % 26))});
    const QString zip = root.filePath("many.zip");
    write_zip(zip, many);
    QDir(root.path()).mkpath("unpack");
    // An entry whose whole path reaches the system's longest path: the archive library would reach
    // it by changing the working folder while it creates the entry. The unpacking fails at it
    // instead, every time it is tried.
    const QString deep_zip = root.filePath("deep.zip");
    write_zip(deep_zip, {{deep_entry_name(root.filePath("unpack"), PATH_MAX), "deep"}});
    const std::filesystem::path before = std::filesystem::current_path();
    std::atomic<bool> done{false};
    std::atomic<int> changed{0};
    // Spins until `done`, comparing the working folder with the starting one. A failed read
    // returns an empty path, so it is counted as a change too.
    std::thread watcher([&] {
        while (!done.load()) {
            std::error_code ec;
            if (std::filesystem::current_path(ec) != before) ++changed;
        }
    });
    updater::extract_zip(zip, root.filePath("unpack"));
    QStringList deep_failures;
    // 200 attempts widen the window for the watcher, and each attempt must fail on its own.
    for (int attempt = 0; attempt < 200; ++attempt) {
        try {
            updater::extract_zip(deep_zip, root.filePath("unpack"));
        } catch (const ServiceError& e) {
            deep_failures.append(e.message());
        }
    }
    // Set only after all extraction, so the watcher covers the whole span. The join comes before
    // `changed` is read.
    done = true;
    watcher.join();
    EXPECT_EQ(changed.load(), 0) << "another thread saw the working folder change";
    ASSERT_EQ(deep_failures.size(), 200);
    EXPECT_TRUE(deep_failures[0].startsWith("Nie udało się rozpakować aktualizacji: ścieżka wpisu "))
        << deep_failures[0].toStdString();
    // The last of the 400 entries arrived at full size, so the large archive unpacked completely.
    EXPECT_EQ(QFile(root.filePath("unpack/app/lib399/part.dll")).size(), 2000);

    // A temporary folder reached through a link (as a profile folder moved elsewhere is) still unpacks.
    QDir(root.path()).mkpath("real");
    // Extraction into the link must land in the real folder behind it.
    ASSERT_TRUE(QFile::link(root.filePath("real"), root.filePath("linked")));
    updater::extract_zip(zip, root.filePath("linked"));
    EXPECT_EQ(QFile(root.filePath("real/app/lib0/part.dll")).size(), 2000);
}

TEST(UpdaterZip, AnEntryReachingTheLongestPathIsRefusedBeforeAnythingOfItIsWritten) {
    struct Case {
        const char* shows;
        qsizetype length;
        bool unpacks;
    };
    const std::vector<Case> cases = {
        {"one byte short of the limit", PATH_MAX - 1, true},
        {"at the limit", PATH_MAX, false},
        {"past the limit", PATH_MAX + 300, false},
    };
    // Each case builds a fresh folder. The entry's full encoded path equals `length`, which the
    // assertion below checks before extracting, so the helper's arithmetic is verified too.
    for (const Case& c : cases) {
        QTemporaryDir root;
        QDir(root.path()).mkpath("unpack");
        const QString unpack = root.filePath("unpack");
        const QString name = deep_entry_name(unpack, c.length);
        const QString zip = root.filePath("deep.zip");
        // "first.txt" comes before the deep entry. It is written, which shows the refusal comes at
        // the deep entry itself and leaves the earlier output alone.
        write_zip(zip, {{"first.txt", "first"}, {name, "deep"}});
        const QString path = QFileInfo(unpack).canonicalFilePath() + "/" + name;
        ASSERT_EQ(QFile::encodeName(path).size(), c.length) << c.shows;
        if (c.unpacks) {
            updater::extract_zip(zip, unpack);
            QFile deep(path);
            ASSERT_TRUE(deep.open(QIODevice::ReadOnly)) << c.shows;
            EXPECT_EQ(deep.readAll(), "deep") << c.shows;
            continue;
        }
        try {
            updater::extract_zip(zip, unpack);
            ADD_FAILURE() << c.shows << ": no failure";
        } catch (const ServiceError& e) {
            // The message quotes the first 80 characters of the entry name followed by an
            // ellipsis.
            EXPECT_EQ(e.message(), "Nie udało się rozpakować aktualizacji: ścieżka wpisu " + name.left(80) +
                                       "… jest zbyt długa")
                << c.shows;
        }
        // Not one of the entry's folders was created.
        EXPECT_EQ(entries(unpack), QStringList{"first.txt"}) << c.shows;
    }
}

// Whatever the archive places at "escape" ends up an ordinary folder. The root keeps only its
// three items and "outside" stays empty, so nothing was written outside the unpack folder.
TEST(UpdaterZip, AMaliciousArchiveStaysInsideAndCreatesNoLink) {
    QTemporaryDir root;
    QDir(root.path()).mkpath("unpack");
    QDir(root.path()).mkpath("outside");
    const QString zip = root.filePath("evil.zip");
    {
        QFile f(zip);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(FakeReleaseService::make_zip(FakeReleaseService::malicious_entries()));
    }
    updater::extract_zip(zip, root.filePath("unpack"));
    // Parentheses keep the commas of the list from splitting the macro's arguments.
    EXPECT_EQ(entries(root.path()), (QStringList{"evil.zip", "outside", "unpack"}));
    EXPECT_EQ(entries(root.filePath("outside")), QStringList());
    const QStringList unpacked = tree(root.filePath("unpack"));
    EXPECT_EQ(unpacked, (QStringList{"Windows", "Windows/evil_drive.txt", "abs", "abs/evil_absolute.txt",
                                     "app", "app/evil_middle.txt", "app/readme.txt", "escape",
                                     "escape/evil_through_link.txt", "evil_parent.txt"}));
    EXPECT_FALSE(QFileInfo(root.filePath("unpack/escape")).isSymLink());
    QFile readme(root.filePath("unpack/app/readme.txt"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    EXPECT_EQ(readme.readAll(), "Orbisca Fostra");
}

// Bytes that are no archive and a file that does not exist both give ServiceError. The working
// folder is compared to show the failure paths leave it alone as well.
TEST(UpdaterZip, WhatIsNoArchiveIsAServiceError) {
    QTemporaryDir root;
    const QString zip = root.filePath("broken.zip");
    {
        QFile f(zip);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html>not a zip</html>");
    }
    const QString cwd = QDir::currentPath();
    EXPECT_THROW(updater::extract_zip(zip, root.path()), ServiceError);
    EXPECT_THROW(updater::extract_zip(root.filePath("missing.zip"), root.path()), ServiceError);
    EXPECT_EQ(QDir::currentPath(), cwd);
}

// A writable folder on Windows takes the batch path. Exactly one launch happens, and the updater
// then asks to exit with 0.
TEST_F(UpdaterInstall, StandardPathWritesTheBatchScriptInCodePage1250AndStartsIt) {
    updater::apply_update_and_restart(package, host);
    const QString unpacked = unpack_folder();
    ASSERT_FALSE(unpacked.isEmpty());
    EXPECT_EQ(tree(unpacked), (QStringList{"lib", "lib/qt.dll", "orbisca-fostra.exe"}));
    ASSERT_EQ(host.recorder.launches.size(), 1u);
    const Launch& l = host.recorder.launches[0];
    EXPECT_EQ(l.kind, "batch");
    const QString script = QString::fromStdString(l.program);
    EXPECT_EQ(QFileInfo(script).absolutePath(), host.temp);
    EXPECT_TRUE(script.endsWith("_orbupdate.bat"));
    // The file name is more than five characters longer than the fixed suffix, which proves a
    // random part is present.
    EXPECT_GT(QFileInfo(script).fileName().size(), QString("_orbupdate.bat").size() + 5) << "a random part";
    // The script switches the console to code page 1250 and pauses by pinging the loopback
    // address. It then mirrors the unpacked folder into the install folder with retries, removes
    // the unpacked folder, starts the executable and finally deletes itself.
    const QStringList expected = {
        "@echo off",
        "chcp 1250 > nul",
        "ping -n 4 127.0.0.1 > nul",
        "robocopy \"" + win(unpacked) + "\" \"" + win(host.install) + "\" /E /IS /IT /R:3 /W:2 > nul",
        "if exist \"" + win(unpacked) + "\" rmdir /S /Q \"" + win(unpacked) + "\"",
        "start \"\" \"" + win(host.exe) + "\"",
        "del \"%~f0\"",
    };
    // Lines are joined by CR LF with nothing after the last line.
    EXPECT_EQ(l.script, expected.join("\r\n").toLatin1()) << "CR LF between lines, none after the last";
    EXPECT_EQ(host.exits, std::vector<int>{0});
}

// An install path with Polish letters must appear in the script in the single-byte code page form,
// and the UTF-8 bytes must be absent. `encode_cp1250` returns nullopt for text the code page
// cannot hold; `value_or("?")` makes such a failure show as "?".
TEST_F(UpdaterInstall, PolishLettersAreWrittenInCodePage1250) {
    QDir(root.path()).mkpath("Biblioteka Łódź");
    host.install = root.filePath("Biblioteka Łódź");
    host.exe = root.filePath("Biblioteka Łódź/orbisca-fostra.exe");
    updater::apply_update_and_restart(package, host);
    ASSERT_EQ(host.recorder.launches.size(), 1u);
    const QByteArray script = host.recorder.launches[0].script;
    EXPECT_TRUE(
        script.contains("Biblioteka \xA3\xF3"
                        "d\x9F"))
        << script.toStdString();
    EXPECT_FALSE(script.contains("\xC5\x81")) << "no UTF-8";
    EXPECT_EQ(
        updater::encode_cp1250("zażółć gęślą jaźń ZAŻÓŁĆ GĘŚLĄ JAŹŃ").value_or("?"),
        QByteArray(
            "za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1 ZA\xAF\xD3\xA3\xC6 G\xCA\x8CL\xA5 JA\x8F\xD1"));
    EXPECT_FALSE(updater::encode_cp1250("Тест").has_value());
}

// A Cyrillic path cannot be encoded. The update fails before any launch or exit, and the temp
// folder is emptied of both the unpacked folder and any script.
TEST_F(UpdaterInstall, APathCodePage1250CannotHoldFailsAndLeavesNothing) {
    QDir(root.path()).mkpath("Приложение");
    host.install = root.filePath("Приложение");
    host.exe = root.filePath("Приложение/orbisca-fostra.exe");
    EXPECT_THROW(updater::apply_update_and_restart(package, host), ServiceError);
    EXPECT_TRUE(host.recorder.launches.empty());
    EXPECT_TRUE(host.exits.empty());
    EXPECT_EQ(entries(host.temp), QStringList()) << "neither the unpacked folder nor a script stays";
}

// Batch doubles "%" inside its quotes. PowerShell puts a backtick before "$", before a backtick
// and before typographic quotation marks. A folder that ends in a backslash gets "." appended,
// "C:/" becoming "C:\.". Line breaks in a path, or a straight quotation mark in a PowerShell path,
// throw ServiceError.
TEST_F(UpdaterInstall, PathsCannotChangeWhatTheScriptsDo) {
    QDir(root.path()).mkpath("100% $env:x `a");
    host.install = root.filePath("100% $env:x `a");
    host.exe = host.install + "/orbisca-fostra.exe";
    const QStringList batch = updater::batch_script_lines("C:/T/u", host.install, host.exe);
    EXPECT_TRUE(batch[3].contains("\"" + win(host.install).replace("%", "%%") + "\""))
        << batch[3].toStdString();
    const QStringList ps = updater::powershell_script_lines("C:/T/u", host.install, host.exe);
    EXPECT_EQ(ps[2], "$dst = \"" + win(root.path()) + "\\100% `$env:x ``a\"");
    EXPECT_EQ(updater::powershell_script_lines("C:/T/„x”", "C:/A", "")[1], "$src = \"C:\\T\\`„x`”\"");
    EXPECT_EQ(updater::batch_script_lines("C:/", "D:/A", "")[3],
              "robocopy \"C:\\.\" \"D:\\A\" /E /IS /IT /R:3 /W:2 > nul")
        << "no trailing backslash escapes a closing quotation mark";
    EXPECT_THROW(updater::batch_script_lines("C:/T/u", "C:/A\r\ndel /Q C:\\", ""), ServiceError);
    EXPECT_THROW(updater::powershell_script_lines("C:/T/u\"; rm -r C:\\", "C:/A", ""), ServiceError);
}

// With no executable path the batch has 6 lines and no start line. Splitting on LF still counts
// lines because CR stays at each line's end, and the last line has no CR. The PowerShell script
// drops Start-Process and has 5 lines.
TEST_F(UpdaterInstall, WithoutItsOwnExecutableNothingStartsTheApplicationAgain) {
    host.exe.clear();
    updater::apply_update_and_restart(package, host);
    ASSERT_EQ(host.recorder.launches.size(), 1u);
    const QList<QByteArray> lines = host.recorder.launches[0].script.split('\n');
    EXPECT_EQ(lines.size(), 6);
    for (const QByteArray& line : lines) EXPECT_FALSE(line.startsWith("start ")) << line.toStdString();
    EXPECT_EQ(lines.back(), "del \"%~f0\"");
    EXPECT_EQ(updater::powershell_script_lines("C:/T/u", "C:/A", "").size(), 5);
}

// A folder that cannot be written takes the elevated path. The command has seven arguments, with
// the ps1 path in temp last, and the script's bytes are a UTF-8 byte order mark followed by CR
// LF-joined lines, so PowerShell reads the file as UTF-8.
TEST_F(UpdaterInstall, AFolderThatCannotBeWrittenTakesTheElevatedPath) {
    host.writable = false;
    updater::apply_update_and_restart(package, host);
    const QString unpacked = unpack_folder();
    ASSERT_FALSE(unpacked.isEmpty());
    ASSERT_EQ(host.recorder.launches.size(), 1u);
    const Launch& l = host.recorder.launches[0];
    EXPECT_EQ(l.kind, "elevated");
    ASSERT_EQ(l.arguments.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(l.arguments.begin(), l.arguments.end() - 1),
              (std::vector<std::string>{"-ExecutionPolicy", "Bypass", "-NonInteractive", "-WindowStyle",
                                        "Hidden", "-File"}));
    const QString script = QString::fromStdString(l.arguments.back());
    EXPECT_EQ(QFileInfo(script).absolutePath(), host.temp);
    EXPECT_TRUE(script.endsWith("_orbupdate.ps1"));
    const QStringList expected = {
        "Start-Sleep -Seconds 3",
        "$src = \"" + win(unpacked) + "\"",
        "$dst = \"" + win(host.install) + "\"",
        "robocopy $src $dst /E /IS /IT /R:3 /W:2 | Out-Null",
        "Remove-Item $src -Recurse -Force -ErrorAction SilentlyContinue",
        "Start-Process \"" + win(host.exe) + "\"",
    };
    EXPECT_EQ(l.script, "\xEF\xBB\xBF" + expected.join("\r\n").toUtf8());
    EXPECT_EQ(host.exits, std::vector<int>{0});
}

// A shell code of 5 fails the update with that code in the message. Nothing asks for exit, and
// temp is emptied.
TEST_F(UpdaterInstall, RefusedRightsFailWithTheShellCodeAndLeaveNothing) {
    host.writable = false;
    host.recorder.elevated_result = 5;
    try {
        updater::apply_update_and_restart(package, host);
        FAIL() << "no failure";
    } catch (const ServiceError& e) {
        EXPECT_EQ(
            e.message(),
            "Nie udało się uruchomić procesu z uprawnieniami administratora (ShellExecute kod 5). Spróbuj "
            "uruchomić aplikację jako administrator.");
    }
    EXPECT_TRUE(host.exits.empty());
    EXPECT_EQ(entries(host.temp), QStringList());
}

// Bytes that begin like an archive but are cut short fail at unpacking, before any launch or exit,
// and leave temp empty.
TEST_F(UpdaterInstall, ABrokenPackageFailsBeforeAnythingStarts) {
    QFile f(package);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("PK\x03\x04 truncated");
    f.close();
    EXPECT_THROW(updater::apply_update_and_restart(package, host), ServiceError);
    EXPECT_TRUE(host.recorder.launches.empty());
    EXPECT_TRUE(host.exits.empty());
    EXPECT_EQ(entries(host.temp), QStringList());
}

// The real path is temp, then the unknown unpack folder, then this name. It is therefore always
// longer than the limit plus 200, whatever that folder is called.
TEST_F(UpdaterInstall, APackageWithAnEntryTooDeepFailsAndLeavesNothing) {
    // The unpack folder's name is not known beforehand: a name far past the limit in any of them.
    write_package({{"orbisca-fostra.exe", "MZ new"},
                   {"lib/qt.dll", "dll"},
                   {deep_entry_name(host.temp, PATH_MAX + 200), "deep"}});
    try {
        updater::apply_update_and_restart(package, host);
        ADD_FAILURE() << "no failure";
    } catch (const ServiceError& e) {
        EXPECT_TRUE(e.message().startsWith("Nie udało się rozpakować aktualizacji: ścieżka wpisu "))
            << e.message().toStdString();
    }
    EXPECT_TRUE(host.recorder.launches.empty());
    EXPECT_TRUE(host.exits.empty());
    EXPECT_EQ(entries(host.temp), QStringList()) << "neither the unpacked folder nor a script stays";
}

// Both entry points refuse on any other platform with the same message, launch nothing and create
// nothing in temp.
TEST_F(UpdaterInstall, OnlyOnWindows) {
    host.windows = false;
    for (int kind = 0; kind < 2; ++kind) {
        try {
            if (kind == 0)
                updater::apply_update_and_restart(package, host);
            else
                updater::apply_installer_update(package, "v1", host);
            ADD_FAILURE() << "no failure";
        } catch (const ServiceError& e) {
            EXPECT_EQ(e.message(), "Auto-update obsługiwany tylko na Windows.");
        }
    }
    EXPECT_TRUE(host.recorder.launches.empty());
    EXPECT_EQ(entries(host.temp), QStringList());
}

// The fixture is reused across cases with the launches cleared, so the exits add up to three
// zeros. The marker holds the version, "?" when it is empty, and loses CR and LF so it stays one
// line. The installer gets four fixed silent-mode switches.
TEST_F(UpdaterInstall, TheInstallerStartsSilentlyAfterTheMarkerIsWritten) {
    struct Case {
        const char* shows;
        QString version;
        QByteArray marker;
    };
    const std::vector<Case> cases = {
        {"the new version", "v0.15.0", "v0.15.0"},
        {"an empty version", "", "?"},
        {"a version with a line break stays one line", "v1\r\nInne", "v1Inne"},
    };
    for (const Case& c : cases) {
        host.recorder.launches.clear();
        updater::apply_installer_update(root.filePath("setup.exe"), c.version, host);
        ASSERT_EQ(host.recorder.launches.size(), 1u) << c.shows;
        EXPECT_EQ(host.recorder.launches[0].kind, "detached");
        EXPECT_EQ(host.recorder.launches[0].program, root.filePath("setup.exe").toStdString());
        EXPECT_EQ(host.recorder.launches[0].arguments,
                  (std::vector<std::string>{"/VERYSILENT", "/CLOSEAPPLICATIONS", "/RESTARTAPPLICATIONS",
                                            "/NORESTART"}));
        QFile marker(updater::update_marker_path(host));
        ASSERT_TRUE(marker.open(QIODevice::ReadOnly)) << c.shows;
        EXPECT_EQ(marker.readAll(), c.marker) << c.shows;
    }
    EXPECT_EQ(QFileInfo(updater::update_marker_path(host)).fileName(), "orbfostra_just_updated.txt");
    EXPECT_EQ(host.exits, (std::vector<int>{0, 0, 0}));
}

// When the installer cannot start, the marker written just before is removed, the error reaches
// the caller and no exit is asked for.
TEST_F(UpdaterInstall, AnInstallerThatCannotStartTakesItsMarkerBack) {
    host.recorder.detached_fails = true;
    EXPECT_THROW(updater::apply_installer_update(root.filePath("setup.exe"), "v2", host), ServiceError);
    EXPECT_FALSE(QFile::exists(updater::update_marker_path(host)));
    EXPECT_TRUE(host.exits.empty());
}

// Only http and https addresses with a host open, after trimming the spaces. Other schemes, bare
// paths, empty text and a scheme with no host start nothing and throw nothing.
TEST_F(UpdaterInstall, OnlyWebAddressesOpenInTheBrowser) {
    const std::vector<std::pair<QString, bool>> cases = {
        {"https://fostra.orbisca.invalid/release/notes.html", true},
        {"  http://example.org/notes  ", true},
        {"file:///C:/Windows/System32/calc.exe", false},
        {"C:\\Windows\\System32\\calc.exe", false},
        {"javascript:alert(1)", false},
        {"", false},
        {"https://", false},
    };
    for (const auto& [url, opens] : cases) {
        host.recorder.launches.clear();
        updater::open_download_page(url, host);
        EXPECT_EQ(host.recorder.launches.size(), opens ? 1u : 0u) << url.toStdString();
        if (opens) {
            EXPECT_EQ(host.recorder.launches[0].program, url.trimmed().toStdString());
        }
    }
}
