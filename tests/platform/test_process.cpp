/*
 * Tests the platform process helpers: quoting arguments for a Windows command line, deciding which
 * web addresses may go to the browser and starting it, starting programs and scripts detached,
 * probing whether a folder is writable and naming the running executable. A detached child cannot
 * be waited on, so each child script writes its result to a file in a temporary folder and the
 * test polls that file with wait_for_file. The scripts first write a .part file, append END and
 * then rename it, so a reader sees either no file or the whole content ending in END. PATH is
 * changed only around the one call that needs it and is put back at once.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <cstdlib>
#include <fstream>

#include "platform/errors.h"
#include "platform/process.h"

using namespace orb::platform;

namespace {

// Builds a std::filesystem::path from the QString's UTF-8 text, for the process and probe
// functions that take filesystem paths.
std::filesystem::path fs_path(const QString& s) { return std::filesystem::path(s.toStdString()); }

// Waits (generously) for a file the started program writes.
QByteArray wait_for_file(const QString& path) {
    // Polls up to 200 times with 50 ms pauses, about ten seconds in all, then gives up with an
    // empty array, which fails the caller's comparison.
    for (int i = 0; i < 200; ++i) {
        QFile f(path);
        if (f.exists() && f.open(QIODevice::ReadOnly)) {
            const QByteArray content = f.readAll();
            // Content without the END marker is still being written, so the loop keeps waiting
            // instead of returning a partial file.
            if (content.endsWith("END")) return content;
        }
        QThread::msleep(50);
    }
    return {};
}

void write_executable(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    // The permissions are set after closing so the script can be run directly: read, write and
    // execute for the owner only.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

}  // namespace

// Each case pairs an argument with the form that the C runtime's command-line splitting turns back
// into that argument. For example, a, one backslash, a quotation mark and b are quoted as: an
// opening mark, a, three backslashes, the quotation mark, b and a closing mark, because the
// backslash is doubled and one more escapes the mark.
TEST(WindowsCommandLine, ArgumentsSurviveTheRuntimesSplitting) {
    struct Case {
        const char* shows;
        std::string argument;
        std::string quoted;
    };
    const std::vector<Case> cases = {
        {"a switch stays bare", "/VERYSILENT", "/VERYSILENT"},
        {"a plain word stays bare", "Bypass", "Bypass"},
        {"a path with blanks is quoted", "C:\\Program Files\\Orbisca\\x.ps1",
         "\"C:\\Program Files\\Orbisca\\x.ps1\""},
        {"a path without blanks is quoted as well", "C:\\Temp\\a_orbupdate.ps1",
         "\"C:\\Temp\\a_orbupdate.ps1\""},
        {"an empty argument stays an argument", "", "\"\""},
        {"a quotation mark is escaped", "a\"b", "\"a\\\"b\""},
        {"backslashes before a quotation mark are doubled", "a\\\"b", "\"a\\\\\\\"b\""},
        {"trailing backslashes do not escape the closing mark", "C:\\dir\\", "\"C:\\dir\\\\\""},
        {"shell characters are only text", "a&b|c", "\"a&b|c\""},
    };
    for (const Case& c : cases) EXPECT_EQ(quote_windows_argument(c.argument), c.quoted) << c.shows;
    // windows_command_line joins the quoted arguments with single spaces, so the bare switch stays
    // bare and only the path is put in quotation marks.
    EXPECT_EQ(windows_command_line({"-File", "C:\\T\\x.ps1"}), "-File \"C:\\T\\x.ps1\"");
}

TEST(OpenUrl, OnlyWebAddressesAreOpened) {
    struct Case {
        const char* url;
        bool openable;
    };
    // Only http or https addresses with a host, in either letter case, and without a blank,
    // quotation mark or line break are openable; file addresses, bare paths, other schemes, a
    // leading dash and the empty string are refused.
    const std::vector<Case> cases = {
        {"https://fostra.orbisca.invalid/release/notes.html", true},
        {"HTTP://example.org/", true},
        {"https://example.org/a?b=c#d", true},
        {"file:///C:/Windows/System32/calc.exe", false},
        {"C:\\Windows\\System32\\calc.exe", false},
        {"javascript:alert(1)", false},
        {"-h", false},
        {"https://", false},
        {"https:///etc/passwd", false},
        {"https://example.org/a b", false},
        {"https://example.org/\"x", false},
        {"https://example.org/\nsecond", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_openable_url(c.url), c.openable) << c.url;
    // open_url returns false for a file address like this one.
    EXPECT_FALSE(open_url("file:///etc/passwd"));
}

TEST(OpenUrl, TheBrowserGetsTheAddressAsOneArgument) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath("args.txt");
    // A stand-in for xdg-open first on PATH, writing down what it was given.
    write_executable(dir.filePath("xdg-open"), QByteArray("#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"") +
                                                   out.toUtf8() + ".part\"\nprintf END >> \"" + out.toUtf8() +
                                                   ".part\"\nmv \"" + out.toUtf8() + ".part\" \"" +
                                                   out.toUtf8() + "\"\n");
    // The temporary folder goes in front of the saved PATH so that open_url finds the script named
    // xdg-open there; PATH is restored right after the call, before any assertion can end the
    // test.
    const char* old_path = std::getenv("PATH");
    const std::string saved = old_path ? old_path : "";
    setenv("PATH", (dir.path().toStdString() + ":" + saved).c_str(), 1);
    const bool started = open_url("https://example.org/a?x=1&y=$(touch%20/tmp/no)");
    setenv("PATH", saved.c_str(), 1);
    ASSERT_TRUE(started);
    // The 1 is the script's $#: the address arrives as one single argument, with its $( ) and &
    // kept as plain text.
    EXPECT_EQ(wait_for_file(out), "1|https://example.org/a?x=1&y=$(touch%20/tmp/no)END");
}

TEST(StartDetached, ArgumentsArriveUnchangedAndNoShellReadsThem) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath("out.txt");
    // Under sh -c the output file becomes $0 and the remaining arguments become $@, which printf
    // prints one per line, so the empty last argument shows up as an empty line.
    const QString script =
        "printf '%s\\n' \"$@\" > \"$0.part\"; printf END >> \"$0.part\"; mv \"$0.part\" \"$0\"";
    start_detached("/bin/sh", {"-c", script.toStdString(), out.toStdString(), "two words", "$(echo injected)",
                               "a;b&c", ""});
    // Every argument comes back word for word, the blank line included, so none of them was
    // expanded or split.
    EXPECT_EQ(wait_for_file(out), "two words\n$(echo injected)\na;b&c\n\nEND");
}

TEST(StartDetached, AProgramThatCannotStartIsAServiceError) {
    QTemporaryDir dir;
    // A program that does not exist makes start_detached throw ServiceError to its caller.
    EXPECT_THROW(start_detached(fs_path(dir.filePath("no-such-installer.exe")), {"/VERYSILENT"}),
                 orb::ServiceError);
    // A file that is not executable fails at exec, reported back to the caller.
    QFile plain(dir.filePath("plain.txt"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("text");
    plain.close();
    EXPECT_THROW(start_detached(fs_path(plain.fileName()), {}), orb::ServiceError);
}

TEST(StartBatchDetached, TheScriptRunsOnItsOwn) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath("ran.txt");
    const QString script = dir.filePath("job.sh");
    // The job file gets QFile's default permissions and no interpreter line, and the test expects
    // start_batch_detached to run it anyway.
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("printf END > \"") + out.toUtf8() + "\"\n");
    f.close();
    start_batch_detached(fs_path(script));
    EXPECT_EQ(wait_for_file(out), "END");
}

TEST(WriteProbe, TellsWritableFoldersAndNeverStaysBehind) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string probe = ".orb_write_test";
    // The probe file named by the second argument is created and removed again; the exists check
    // right after shows that nothing stays behind.
    EXPECT_TRUE(is_dir_writable(fs_path(dir.path()), probe));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(".orb_write_test")));

    // A probe left behind by an earlier run does not make the folder look read-only.
    QFile stale(dir.filePath(".orb_write_test"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    // Even with a probe left over, the answer is true and the old file is gone afterwards.
    EXPECT_TRUE(is_dir_writable(fs_path(dir.path()), probe));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(".orb_write_test")));

    // A missing folder and a regular file both answer false instead of throwing.
    EXPECT_FALSE(is_dir_writable(fs_path(dir.filePath("missing")), probe));
    QFile file(dir.filePath("a_file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(is_dir_writable(fs_path(file.fileName()), probe));
}

TEST(ExecutablePath, NamesThisTestProgram) {
    const std::filesystem::path exe = executable_path();
    // Expects the bare target name test_platform, with no extension on this system.
    EXPECT_EQ(exe.filename().string(), "test_platform");
}
