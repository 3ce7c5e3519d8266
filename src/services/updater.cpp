#include "services/updater.h"

#include <archive.h>
#include <archive_entry.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QUrl>

#include <climits>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "platform/app_paths.h"
#include "platform/errors.h"
#include "platform/system.h"
#include "services/http.h"
#include "services/json_truth.h"

namespace orb::updater {

namespace {

constexpr qint64 MAX_RELEASE_BYTES = 1024 * 1024;
constexpr qint64 MAX_DOWNLOAD_BYTES = 4LL * 1024 * 1024 * 1024;
constexpr qint64 HASH_PIECE_BYTES = 8192;
constexpr const char* NOT_ON_WINDOWS = "Auto-update obsługiwany tylko na Windows.";

QList<http::Header> _headers() { return {{"User-Agent", USER_AGENT}}; }

// Status texts of the answers a download may meet; HTTP/2 answers carry none of their own.
struct StatusText {
    long code;
    const char* text;
};
constexpr StatusText STATUS_TEXTS[] = {
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {408, "Request Timeout"},
    {410, "Gone"},
    {429, "Too Many Requests"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
};

QString _status_text(long code) {
    for (const StatusText& s : STATUS_TEXTS) {
        if (s.code == code) return QString::fromLatin1(s.text);
    }
    return code >= 500 ? QStringLiteral("Server Error") : QStringLiteral("Client Error");
}

// The address as shown to the user: without the user part, query and fragment (a signed download
// address carries its key there).
QString _shown_address(const QString& url) {
    QUrl u(url);
    if (!u.isValid()) return QStringLiteral("(nieprawidłowy adres)");
    u.setUserInfo(QString());
    u.setQuery(QString());
    u.setFragment(QString());
    return u.toString();
}

QString _utf8(const std::filesystem::path& p) { return QString::fromStdString(platform::path_to_utf8(p)); }

std::filesystem::path _path(const QString& s) { return platform::path_from_utf8(s.toStdString()); }

// ---- copy scripts ----

// A path as the Windows script names it: backslashes, never a trailing one (a quoted "C:\" would
// escape its closing quotation mark for robocopy). Line breaks, control characters and quotation
// marks have no place in a Windows path and would change the script: refused.
QString _script_path(const QString& path) {
    for (QChar c : path) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QLatin1Char('"')) {
            throw ServiceError(
                QStringLiteral("Nie można zapisać skryptu aktualizacji: nieprawidłowa ścieżka %1").arg(path));
        }
    }
    QString out = path;
    out.replace(QLatin1Char('/'), QLatin1Char('\\'));
    if (out.endsWith(QLatin1Char('\\'))) out.append(QLatin1Char('.'));
    return out;
}

// In a batch file "%" starts a variable even between quotation marks.
QString _batch_quoted(const QString& path) {
    QString p = _script_path(path);
    p.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + p + QLatin1Char('"');
}

// In a PowerShell string between double quotation marks "$" and "`" are special, and the
// typographic double quotation marks close it like the plain one.
QString _powershell_quoted(const QString& path) {
    const QString p = _script_path(path);
    QString out = QStringLiteral("\"");
    for (QChar c : p) {
        const char16_t u = c.unicode();
        if (u == u'$' || u == u'`' || u == u'\u201C' || u == u'\u201D' || u == u'\u201E')
            out.append(QLatin1Char('`'));
        out.append(c);
    }
    out.append(QLatin1Char('"'));
    return out;
}

QString _robocopy_switches() {
    QStringList s;
    for (const std::string& sw : platform::robocopy_switches()) s.append(QString::fromStdString(sw));
    return s.join(QLatin1Char(' '));
}

// Code page 1250 from 0x80 on (0 where the code page has no character).
constexpr char16_t CP1250_HIGH[128] = {
    0x20AC, 0x0000, 0x201A, 0x0000, 0x201E, 0x2026, 0x2020, 0x2021, 0x0000, 0x2030, 0x0160, 0x2039, 0x015A,
    0x0164, 0x017D, 0x0179, 0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0000, 0x2122,
    0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154,
    0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD,
    0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA,
    0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4,
    0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// Writes the script to a new file of the temporary folder whose name ends in `suffix`, with an
// unpredictable part; returns its path. Throws orb::ServiceError.
QString _write_script(const QString& temp_dir, const QString& suffix, const QByteArray& bytes) {
    QTemporaryFile file(QDir(temp_dir).filePath(QStringLiteral("XXXXXXXXXX") + suffix));
    if (!file.open()) {
        throw ServiceError(
            QStringLiteral("Nie można zapisać skryptu aktualizacji: %1").arg(file.errorString()));
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString error = file.errorString();
        file.close();
        throw ServiceError(QStringLiteral("Nie można zapisać skryptu aktualizacji: %1").arg(error));
    }
    file.setAutoRemove(false);
    const QString path = file.fileName();
    file.close();
    return path;
}

QByteArray _crlf_joined(const QStringList& lines) { return lines.join(QStringLiteral("\r\n")).toUtf8(); }

// The standard path: a batch file copies the update once the application has ended.
void _apply_standard(UpdateHost& host, const QString& unpacked, const QString& install, const QString& exe) {
    const QStringList lines = batch_script_lines(unpacked, install, exe);
    const std::optional<QByteArray> bytes = encode_cp1250(lines.join(QStringLiteral("\r\n")));
    if (!bytes) {
        throw ServiceError(
            QStringLiteral("Nie można zapisać skryptu aktualizacji: ścieżka zawiera znaki spoza "
                           "strony kodowej Windows-1250 (%1).")
                .arg(QDir::toNativeSeparators(unpacked + QStringLiteral(", ") + install)));
    }
    const QString script = _write_script(host.temp_dir(), QStringLiteral("_orbupdate.bat"), *bytes);
    try {
        host.launcher().start_batch_detached(_path(script));
    } catch (...) {
        QFile::remove(script);
        throw;
    }
}

// The elevated path: PowerShell, started with administrator rights, copies the update.
void _apply_elevated(UpdateHost& host, const QString& unpacked, const QString& install, const QString& exe) {
    // With its byte-order mark: Windows PowerShell reads a script without one in the ANSI code page.
    const QByteArray bytes =
        QByteArray("\xEF\xBB\xBF") + _crlf_joined(powershell_script_lines(unpacked, install, exe));
    const QString script = _write_script(host.temp_dir(), QStringLiteral("_orbupdate.ps1"), bytes);
    const long code = host.launcher().start_powershell_elevated(powershell_arguments(script));
    if (code <= 32) {
        QFile::remove(script);
        throw ServiceError(
            QStringLiteral("Nie udało się uruchomić procesu z uprawnieniami administratora "
                           "(ShellExecute kod %1). Spróbuj uruchomić aplikację jako administrator.")
                .arg(code));
    }
}

// Runs the libarchive calls of one extraction and frees them.
struct ArchiveReader {
    archive* a = archive_read_new();
    ~ArchiveReader() { archive_read_free(a); }
};
struct ArchiveWriter {
    archive* a = archive_write_disk_new();
    ~ArchiveWriter() { archive_write_free(a); }
};

[[noreturn]] void _unpack_failed(const QString& detail) {
    throw ServiceError(QStringLiteral("Nie udało się rozpakować aktualizacji: %1").arg(detail));
}

QString _archive_error(archive* a) {
    const char* e = archive_error_string(a);
    return e ? QString::fromUtf8(e) : QStringLiteral("nieznany błąd archiwum");
}

// The longest path the system reaches directly, its terminating zero counted. Past it the archive
// library reaches an entry by changing the process's working folder on the way, which other
// threads rely on, and the copy script's tools on Windows cannot reach it at all.
#ifdef _WIN32
constexpr qsizetype LONGEST_PATH = 260;  // MAX_PATH, in UTF-16 units
qsizetype _path_length(const QString& path) { return path.size(); }
#else
#ifdef PATH_MAX
constexpr qsizetype LONGEST_PATH = PATH_MAX;  // in bytes of the file system's encoding
#else
constexpr qsizetype LONGEST_PATH = 4096;
#endif
qsizetype _path_length(const QString& path) { return QFile::encodeName(path).size(); }
#endif

// An entry name short enough for a message.
QString _shown_entry_name(const QString& name) {
    constexpr qsizetype SHOWN = 80;
    return name.size() <= SHOWN ? name : name.left(SHOWN) + QStringLiteral("…");
}

// Characters Windows does not allow in a file name; ":" would also name an alternate data stream.
bool _forbidden_in_name(QChar c) {
    return c.unicode() < 0x20 || c == QLatin1Char(':') || c == QLatin1Char('<') || c == QLatin1Char('>') ||
           c == QLatin1Char('"') || c == QLatin1Char('|') || c == QLatin1Char('?') || c == QLatin1Char('*');
}

}  // namespace

QString update_api_url(const ServiceEndpoints& endpoints) {
    return http::build_url(endpoints.release_url,
                           {{QStringLiteral("product"), QString::fromLatin1(PRODUCT)}});
}

std::optional<json> fetch_update_info(const QString& url, int timeout_ms) {
    try {
        http::Request request;
        request.url = url;
        request.headers = _headers();
        request.timeout_ms = timeout_ms;
        request.follow_redirects = true;
        request.max_response_bytes = MAX_RELEASE_BYTES;
        const http::Response response = http::perform(request);
        if (response.status < 200 || response.status >= 300) return std::nullopt;
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder.decode(response.body);
        if (decoder.hasError()) return std::nullopt;
        json release = json::parse(text.toStdString());
        if (!release.is_object()) return std::nullopt;
        const auto ok = release.find("ok");
        if (ok == release.end() || !is_true_like(*ok)) return std::nullopt;
        if (release_text(release, "version").trimmed().isEmpty()) return std::nullopt;
        return release;
    } catch (...) {
        // The release check never fails: without a usable answer there is simply no offer.
        return std::nullopt;
    }
}

QString release_text(const json& release, const char* key) {
    if (!release.is_object()) return {};
    const auto it = release.find(key);
    if (it == release.end() || !it->is_string()) return {};
    return QString::fromStdString(it->get<std::string>());
}

QStringList version_numbers(const QString& version) {
    QStringList numbers;
    QString run;
    auto close_run = [&] {
        if (run.isEmpty()) return;
        qsizetype i = 0;
        while (i + 1 < run.size() && run[i] == QLatin1Char('0')) ++i;
        numbers.append(run.mid(i));
        run.clear();
    };
    for (QChar c : version) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            run.append(c);
        else
            close_run();
    }
    close_run();
    if (numbers.isEmpty()) numbers.append(QStringLiteral("0"));
    return numbers;
}

bool is_newer_version(const QString& remote, const QString& local) {
    const QStringList r = version_numbers(remote);
    const QStringList l = version_numbers(local);
    // Digit texts without leading zeros: the longer is the greater number.
    auto less = [](const QString& a, const QString& b) {
        if (a.size() != b.size()) return a.size() < b.size();
        return a < b;
    };
    return std::lexicographical_compare(l.begin(), l.end(), r.begin(), r.end(), less);
}

void download_file(const QString& url, const QString& destination, const ProgressCallback& progress,
                   int silence_limit_s) {
    const QString shown = _shown_address(url);
    QSaveFile file(destination);
    if (!file.open(QIODevice::WriteOnly)) {
        throw ServiceError(QStringLiteral("Błąd zapisu pliku: %1").arg(file.errorString()));
    }
    QByteArray piece;
    piece.reserve(DOWNLOAD_PIECE_BYTES);
    qint64 written = 0;
    qint64 total = -1;  // from the answer's Content-Length once its body begins
    QString write_error;
    auto flush = [&] {
        if (piece.isEmpty()) return true;
        if (file.write(piece) != piece.size()) {
            write_error = file.errorString();
            return false;
        }
        written += piece.size();
        piece.clear();
        if (progress) progress(written, total);
        return true;
    };

    http::Request request;
    request.url = url;
    request.headers = _headers();
    // A large package on a slow line takes as long as it takes: only silence ends it.
    request.timeout_ms = 0;
    request.connect_timeout_ms = silence_limit_s * 1000;
    request.silence_limit_s = silence_limit_s;
    request.follow_redirects = true;
    request.max_response_bytes = MAX_DOWNLOAD_BYTES;
    request.sink = [&](const char* data, qsizetype size, const http::Response& head) {
        // An error page is not the package: nothing of it is written.
        if (head.status < 200 || head.status >= 300) return true;
        if (total < 0) {
            bool has_length = false;
            const qint64 length = head.header("Content-Length").trimmed().toLongLong(&has_length);
            total = has_length && length > 0 ? length : 0;
        }
        while (size > 0) {
            const qsizetype take = std::min<qsizetype>(size, DOWNLOAD_PIECE_BYTES - piece.size());
            piece.append(data, take);
            data += take;
            size -= take;
            if (piece.size() == DOWNLOAD_PIECE_BYTES && !flush()) return false;
        }
        return true;
    };

    http::Response response;
    try {
        response = http::perform(request);
    } catch (const http::TransportError& e) {
        file.cancelWriting();
        if (!write_error.isEmpty())
            throw ServiceError(QStringLiteral("Błąd zapisu pliku: %1").arg(write_error));
        throw ServiceError(QStringLiteral("Błąd połączenia: %1\n%2").arg(QString::fromUtf8(e.what()), shown));
    } catch (const std::exception& e) {
        file.cancelWriting();
        throw ServiceError(QStringLiteral("Błąd pobierania: %1\n%2").arg(QString::fromUtf8(e.what()), shown));
    }
    if (response.status < 200 || response.status >= 300) {
        file.cancelWriting();
        throw ServiceError(
            QStringLiteral("HTTP %1 %2\n%3").arg(response.status).arg(_status_text(response.status), shown));
    }
    if (!flush()) {
        file.cancelWriting();
        throw ServiceError(QStringLiteral("Błąd zapisu pliku: %1").arg(write_error));
    }
    if (!file.commit()) throw ServiceError(QStringLiteral("Błąd zapisu pliku: %1").arg(file.errorString()));
}

bool verify_sha256(const QString& path, const QString& expected) {
    const QString want = expected.trimmed().toLower();
    if (want.isEmpty()) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw ServiceError(QStringLiteral("Nie można odczytać pliku %1: %2").arg(path, file.errorString()));
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (;;) {
        const QByteArray piece = file.read(HASH_PIECE_BYTES);
        if (piece.isEmpty()) break;
        hash.addData(piece);
    }
    if (file.error() != QFileDevice::NoError) {
        throw ServiceError(QStringLiteral("Nie można odczytać pliku %1: %2").arg(path, file.errorString()));
    }
    return QString::fromLatin1(hash.result().toHex()) == want;
}

// ---- the running system ----

bool UpdateHost::is_windows() const {
#ifdef _WIN32
    return true;
#else
    return false;
#endif
}

QString UpdateHost::temp_dir() const { return _utf8(platform::temp_dir()); }

QString UpdateHost::executable_path() const { return _utf8(platform::executable_path()); }

QString UpdateHost::install_dir() const {
    const QString exe = executable_path();
    if (exe.isEmpty()) return QDir::currentPath();
    return QFileInfo(exe).absolutePath();
}

bool UpdateHost::is_dir_writable(const QString& dir) const {
    return platform::is_dir_writable(_path(dir), WRITE_PROBE_NAME);
}

platform::ProcessLauncher& UpdateHost::launcher() { return platform::system_launcher(); }

void UpdateHost::end_application(int exit_code) { std::exit(exit_code); }

UpdateHost& system_update_host() {
    static UpdateHost host;
    return host;
}

QString get_install_dir(const UpdateHost& host) { return host.install_dir(); }

// ---- ZIP installation ----

QString safe_entry_path(const QString& entry_name) {
    QString name = entry_name;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList kept;
    bool first = true;
    for (QString part : name.split(QLatin1Char('/'))) {
        if (first && part.size() >= 2 && part[1] == QLatin1Char(':') && part[0].isLetter())
            part = part.mid(2);
        first = false;
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) continue;
        for (QChar& c : part) {
            if (_forbidden_in_name(c)) c = QLatin1Char('_');
        }
        kept.append(part);
    }
    return kept.join(QLatin1Char('/'));
}

void extract_zip(const QString& zip_path, const QString& target_dir) {
    // Every entry is written under its full path inside the folder, as the folder really is (no
    // link on the way, which the secure write would refuse); the working folder is never changed,
    // as other threads rely on it.
    const QString root = QFileInfo(target_dir).canonicalFilePath();
    if (root.isEmpty() || !QFileInfo(root).isDir())
        _unpack_failed(QStringLiteral("brak folderu %1").arg(target_dir));
    ArchiveReader in;
    ArchiveWriter out;
    if (!in.a || !out.a) _unpack_failed(QStringLiteral("brak pamięci"));
    archive_read_support_format_zip(in.a);
#ifdef _WIN32
    const int opened =
        archive_read_open_filename_w(in.a, reinterpret_cast<const wchar_t*>(zip_path.utf16()), 65536);
#else
    const int opened = archive_read_open_filename(in.a, QFile::encodeName(zip_path).constData(), 65536);
#endif
    if (opened != ARCHIVE_OK) _unpack_failed(_archive_error(in.a));
    archive_write_disk_set_options(
        out.a, ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    for (;;) {
        archive_entry* entry = nullptr;
        const int rc = archive_read_next_header(in.a, &entry);
        if (rc == ARCHIVE_EOF) break;
        if (rc < ARCHIVE_WARN) _unpack_failed(_archive_error(in.a));
        const auto type = archive_entry_filetype(entry);
        const char* utf8_name = archive_entry_pathname_utf8(entry);
        const QString name =
            utf8_name ? QString::fromUtf8(utf8_name) : QString::fromLocal8Bit(archive_entry_pathname(entry));
        const QString relative = safe_entry_path(name);
        // Only files and folders: a link could point anywhere, and an update needs none.
        if ((type != AE_IFREG && type != AE_IFDIR) || relative.isEmpty()) {
            archive_read_data_skip(in.a);
            continue;
        }
        const QString full = QDir::cleanPath(root + QLatin1Char('/') + relative);
        if (!full.startsWith(root + QLatin1Char('/'))) {
            _unpack_failed(QStringLiteral("wpis %1 wskazuje poza folder aktualizacji").arg(name));
        }
        // Refused before anything of it is written: not even its folders are created.
        if (_path_length(full) >= LONGEST_PATH) {
            _unpack_failed(QStringLiteral("ścieżka wpisu %1 jest zbyt długa").arg(_shown_entry_name(name)));
        }
#ifdef _WIN32
        archive_entry_copy_pathname_w(entry, reinterpret_cast<const wchar_t*>(full.utf16()));
#else
        archive_entry_copy_pathname(entry, QFile::encodeName(full).constData());
#endif
        archive_entry_set_hardlink(entry, nullptr);
        const bool executable = (archive_entry_perm(entry) & 0111) != 0;
        archive_entry_set_perm(entry, type == AE_IFDIR || executable ? 0755 : 0644);
        if (archive_write_header(out.a, entry) < ARCHIVE_WARN) _unpack_failed(_archive_error(out.a));
        if (type == AE_IFREG) {
            const void* block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            for (;;) {
                const int r = archive_read_data_block(in.a, &block, &size, &offset);
                if (r == ARCHIVE_EOF) break;
                if (r < ARCHIVE_WARN) _unpack_failed(_archive_error(in.a));
                if (archive_write_data_block(out.a, block, size, offset) < ARCHIVE_WARN)
                    _unpack_failed(_archive_error(out.a));
            }
        }
        if (archive_write_finish_entry(out.a) < ARCHIVE_WARN) _unpack_failed(_archive_error(out.a));
    }
    if (archive_write_close(out.a) != ARCHIVE_OK) _unpack_failed(_archive_error(out.a));
}

QStringList batch_script_lines(const QString& unpacked, const QString& install, const QString& exe) {
    const QString src = _batch_quoted(unpacked);
    const QString dst = _batch_quoted(install);
    QStringList lines = {
        QStringLiteral("@echo off"),
        // cmd reads a batch file in the console's code page (852 on Polish systems); the script is
        // written in 1250, so its later lines are read in 1250 too.
        QStringLiteral("chcp 1250 > nul"),
        QStringLiteral("ping -n 4 127.0.0.1 > nul"),
        QStringLiteral("robocopy %1 %2 %3 > nul").arg(src, dst, _robocopy_switches()),
        QStringLiteral("if exist %1 rmdir /S /Q %1").arg(src),
    };
    if (!exe.isEmpty()) lines.append(QStringLiteral("start \"\" %1").arg(_batch_quoted(exe)));
    lines.append(QStringLiteral("del \"%~f0\""));
    return lines;
}

QStringList powershell_script_lines(const QString& unpacked, const QString& install, const QString& exe) {
    QStringList lines = {
        QStringLiteral("Start-Sleep -Seconds 3"),
        QStringLiteral("$src = %1").arg(_powershell_quoted(unpacked)),
        QStringLiteral("$dst = %1").arg(_powershell_quoted(install)),
        QStringLiteral("robocopy $src $dst %1 | Out-Null").arg(_robocopy_switches()),
        QStringLiteral("Remove-Item $src -Recurse -Force -ErrorAction SilentlyContinue"),
    };
    if (!exe.isEmpty()) lines.append(QStringLiteral("Start-Process %1").arg(_powershell_quoted(exe)));
    return lines;
}

std::optional<QByteArray> encode_cp1250(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            out.append(static_cast<char>(u));
            continue;
        }
        int found = -1;
        for (int i = 0; i < 128; ++i) {
            if (CP1250_HIGH[i] == u) {
                found = i;
                break;
            }
        }
        if (found < 0) return std::nullopt;
        out.append(static_cast<char>(0x80 + found));
    }
    return out;
}

std::vector<std::string> powershell_arguments(const QString& script_path) {
    return {"-ExecutionPolicy",
            "Bypass",
            "-NonInteractive",
            "-WindowStyle",
            "Hidden",
            "-File",
            QDir::toNativeSeparators(script_path).toStdString()};
}

const std::vector<std::string>& installer_switches() {
    static const std::vector<std::string> SWITCHES = {"/VERYSILENT", "/CLOSEAPPLICATIONS",
                                                      "/RESTARTAPPLICATIONS", "/NORESTART"};
    return SWITCHES;
}

void apply_update_and_restart(const QString& zip_path, UpdateHost& host) {
    if (!host.is_windows()) throw ServiceError(QString::fromUtf8(NOT_ON_WINDOWS));
    const QString install = get_install_dir(host);
    const QString exe = host.executable_path();

    QTemporaryDir unpack_dir(
        QDir(host.temp_dir()).filePath(QString::fromLatin1(UNPACK_PREFIX) + QStringLiteral("XXXXXXXXXX")));
    if (!unpack_dir.isValid()) {
        throw ServiceError(QStringLiteral("Nie można utworzyć folderu tymczasowego aktualizacji: %1")
                               .arg(unpack_dir.errorString()));
    }
    const QString unpacked = unpack_dir.path();
    // Removed with everything in it on any failure below; the copy script removes it otherwise.
    extract_zip(zip_path, unpacked);
    if (host.is_dir_writable(install))
        _apply_standard(host, unpacked, install, exe);
    else
        _apply_elevated(host, unpacked, install, exe);
    unpack_dir.setAutoRemove(false);
    host.end_application(0);
}

void apply_installer_update(const QString& installer_path, const QString& new_version, UpdateHost& host) {
    if (!host.is_windows()) throw ServiceError(QString::fromUtf8(NOT_ON_WINDOWS));
    // The version is the release's own text: kept to one line of plain characters.
    QString version;
    for (QChar c : new_version) {
        if (c.category() != QChar::Other_Control && c.category() != QChar::Separator_Line &&
            c.category() != QChar::Separator_Paragraph)
            version.append(c);
    }
    version = version.trimmed().left(100);
    if (version.isEmpty()) version = QStringLiteral("?");
    const QString marker = update_marker_path(host);
    {
        QSaveFile file(marker);  // never writes through a link planted under the marker's name
        if (file.open(QIODevice::WriteOnly)) {
            file.write(version.toUtf8());
            file.commit();
        }
    }
    try {
        host.launcher().start_detached(_path(installer_path), installer_switches());
    } catch (const UserError&) {
        QFile::remove(marker);
        throw;
    } catch (const std::exception& e) {
        QFile::remove(marker);
        throw ServiceError(
            QStringLiteral("Nie udało się uruchomić instalatora: %1").arg(QString::fromUtf8(e.what())));
    }
    host.end_application(0);
}

void open_download_page(const QString& url, UpdateHost& host) {
    try {
        const QString trimmed = url.trimmed();
        const QUrl parsed(trimmed, QUrl::StrictMode);
        const QString scheme = parsed.scheme().toLower();
        if (!parsed.isValid() || parsed.host().isEmpty() ||
            (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
            return;
        host.launcher().open_url(trimmed.toStdString());
    } catch (...) {
        // Opening the release's page is a courtesy: a failure changes nothing.
    }
}

QString update_marker_path(const UpdateHost& host) {
    return QDir(host.temp_dir()).filePath(QString::fromLatin1(MARKER_NAME));
}

}  // namespace orb::updater
