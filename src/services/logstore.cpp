/*
 * Keeps one log file per local day and counts the events in it. Appending and counting both go
 * through log_path_for_date, which checks the day's shape and ensures the logs folder, and may
 * point config at the fallback folder. append_event stamps a missing ts from the clock and appends
 * one _write_compact line. count_events_for_date reads the day file back and matches its lines by
 * kind and, optionally, by ok.
 */
#include "services/logstore.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/app_paths.h"
#include "platform/errors.h"
#include "platform/system.h"
#include "services/json_truth.h"

namespace orb {

namespace fs = std::filesystem;
using platform::path_from_utf8;
using platform::path_to_utf8;

namespace {

// An empty std::function tests false, so a caller that passes no clock gets the system's local
// time.
LocalDateTime _now(const LocalClock& clock) { return clock ? clock() : system_local_now(); }

// Indent -1 gives one line, ensure_ascii false keeps characters beyond ASCII as they are, and the
// replace handler turns invalid UTF-8 into U+FFFD instead of throwing.
std::string _scalar(const Config& value) {
    return value.dump(-1, ' ', false, Config::error_handler_t::replace);
}

// Unlike dump's own compact form, this puts a space after each comma and colon, so
// {"kind":"gemini","ok":true} becomes {"kind": "gemini", "ok": true}; ordered_json keeps members
// in insertion order.
void _write_compact(const Config& value, std::string& out) {
    if (value.is_object()) {
        out += '{';
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (it != value.begin()) out += ", ";
            out += _scalar(Config(it.key()));
            out += ": ";
            _write_compact(it.value(), out);
        }
        out += '}';
    } else if (value.is_array()) {
        out += '[';
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (it != value.begin()) out += ", ";
            _write_compact(*it, out);
        }
        out += ']';
    } else {
        out += _scalar(value);
    }
}

// A day names a file in the logs folder, so only the date form is accepted: nothing else can steer
// the path.
bool _is_day(const std::string& day) {
    if (day.size() != 10 || day[4] != '-' || day[7] != '-') return false;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (day[i] < '0' || day[i] > '9') return false;
    return true;
}

// An `ok` that is absent counts; one that is not true-like does not.
bool _ok_value(const Config& event) {
    const auto it = event.find("ok");
    return it == event.end() || is_true_like(*it);
}

bool _ends_without_line_end(const fs::path& file) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    // A missing or empty file, or one whose size cannot be read, needs no closing line end.
    if (!in || in.tellg() <= 0) return false;
    in.seekg(-1, std::ios::end);
    char last = 0;
    in.get(last);
    return in && last != '\n';
}

}  // namespace

LocalDateTime system_local_now() {
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    return {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
}

std::string today_iso(const LocalClock& clock) {
    const LocalDateTime t = _now(clock);
    char buf[32];
    // Zero padding gives the shape _is_day accepts: 2025, 3, 7 becomes "2025-03-07".
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.year, t.month, t.day);
    return buf;
}

std::string now_iso_local(const LocalClock& clock) {
    const LocalDateTime t = _now(clock);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buf;
}

fs::path default_logs_dir() { return programdata_app_dir() / "logs"; }
fs::path fallback_logs_dir() { return appdata_app_dir() / "logs"; }

fs::path get_logs_dir(const Config& config) {
    const std::string configured = config_text(config, "paths", "logs_dir");
    return configured.empty() ? default_logs_dir() : path_from_utf8(configured);
}

fs::path ensure_logs_dir(Config& config) {
    const fs::path dir = get_logs_dir(config);
    std::error_code ec;
    fs::create_directories(dir, ec);
    // Both the creation and the directory check must succeed; otherwise, for instance with a file
    // at that path, the fallback is tried.
    if (!ec && fs::is_directory(dir, ec)) return dir;

    const fs::path fallback = fallback_logs_dir();
    ec.clear();
    fs::create_directories(fallback, ec);
    if (ec || !fs::is_directory(fallback, ec))
        throw ServiceError("Nie można utworzyć folderu dziennika " + path_to_utf8(fallback) + ": " +
                           (ec ? ec.message() : std::string("to nie jest folder")));
    // Recording the fallback in config lets later calls reach it through get_logs_dir; a config
    // that is not an object is first replaced by an empty object.
    if (!config.is_object()) config = Config::object();
    if (!config.contains("paths") || !config["paths"].is_object()) config["paths"] = Config::object();
    config["paths"]["logs_dir"] = path_to_utf8(fallback);
    return fallback;
}

fs::path log_path_for_date(Config& config, const std::string& day, const LocalClock& clock) {
    const std::string name = day.empty() ? today_iso(clock) : day;
    // The day is checked before any folder is created, so a bad day throws InputError without
    // touching the disk.
    if (!_is_day(name)) throw InputError("Niepoprawna data dziennika: " + name);
    return ensure_logs_dir(config) / (name + ".log");
}

std::string event_line(const Config& event) {
    std::string out;
    _write_compact(event, out);
    return out;
}

fs::path append_event(Config& config, const Config& event, const std::string& day, const LocalClock& clock) {
    if (!event.is_object()) throw InputError(std::string("Zdarzenie dziennika musi być obiektem JSON"));
    const fs::path file = log_path_for_date(config, day, clock);
    // A copy, so the caller's event is left as it was; ts is added after the event's other
    // members.
    Config line = event;
    if (!line.contains("ts")) line["ts"] = now_iso_local(clock);

    // A last line cut short (a crash mid-write, a hand edit) is closed first, so that it does not
    // swallow the new event.
    std::string text = _ends_without_line_end(file) ? platform::line_end() : "";
    text += event_line(line);
    text += platform::line_end();
    std::ofstream out(file, std::ios::binary | std::ios::app);
    if (out) out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    // One check covers a failed open, a short write and a failed close, since a skipped write
    // leaves the stream failed.
    if (!out) throw ServiceError("Nie można zapisać dziennika " + path_to_utf8(file));
    return file;
}

std::int64_t count_events_for_date(Config& config, const std::string& kind, const std::string& day,
                                   bool ok_only, const LocalClock& clock) {
    const fs::path file = log_path_for_date(config, day, clock);
    std::error_code ec;
    // A day without a file counts 0, but the logs folder has already been ensured by this point.
    if (!fs::is_regular_file(file, ec)) return 0;
    std::string bytes;
    try {
        std::ifstream in(file, std::ios::binary);
        if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!in || in.bad()) throw std::ios_base::failure("read");
    } catch (const std::exception&) {
        throw ServiceError("Nie można odczytać dziennika " + path_to_utf8(file));
    }

    // Invalid bytes become U+FFFD rather than stopping the count; either line end is accepted.
    const QStringList lines =
        QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).split(u'\n');
    std::int64_t count = 0;
    for (const QString& raw : lines) {
        // Trimming drops the carriage return left by a CRLF line end, along with surrounding
        // spaces.
        const QString line = raw.trimmed();
        if (line.isEmpty()) continue;
        // With exceptions off, a malformed line parses to a discarded value and is skipped below.
        const Config event = Config::parse(line.toStdString(), nullptr, /*allow_exceptions=*/false);
        if (event.is_discarded() || !event.is_object()) continue;
        auto k = event.find("kind");
        // The kind must be a string and must match exactly, case included.
        if (k == event.end() || !k->is_string() || k->get_ref<const std::string&>() != kind) continue;
        if (ok_only && !_ok_value(event)) continue;
        ++count;
    }
    return count;
}

std::int64_t count_today(Config& config, const std::string& kind, bool ok_only, const LocalClock& clock) {
    return count_events_for_date(config, kind, today_iso(clock), ok_only, clock);
}

}  // namespace orb
