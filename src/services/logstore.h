#pragma once
// The daily event log: one file per local day ("YYYY-MM-DD.log") in the logs folder, one compact JSON
// object per line, appended one event at a time. It is the only record of Gemini use; the daily cap
// (usage_limiter.h) counts its "gemini" events.
//
// The local clock is a parameter so that tests can set it to a chosen second; an empty clock reads
// the system's local time.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "services/config_store.h"

namespace orb {

inline constexpr const char* GEMINI_EVENT_KIND = "gemini";

// A moment in local time, to the second.
struct LocalDateTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

using LocalClock = std::function<LocalDateTime()>;

// The system's local time now.
LocalDateTime system_local_now();

// Today's local date as in the file name, e.g. "2025-03-07".
std::string today_iso(const LocalClock& clock = {});
// The local time as in `ts`, e.g. "2025-03-07T14:05:09".
std::string now_iso_local(const LocalClock& clock = {});

// <ProgramData>/OrbiscaFostra/logs, and <AppData>/OrbiscaFostra/logs when that cannot be created.
std::filesystem::path default_logs_dir();
std::filesystem::path fallback_logs_dir();

// paths.logs_dir when it is non-empty text, else the default.
std::filesystem::path get_logs_dir(const Config& config);

// Creates the logs folder; when that fails, creates the fallback folder and names it in
// config.paths.logs_dir (reaching config.json when the mapping is saved). Throws ServiceError when
// the fallback cannot be created either.
std::filesystem::path ensure_logs_dir(Config& config);

// The day file of `day` (today when empty), after the folder was ensured.
std::filesystem::path log_path_for_date(Config& config, const std::string& day = {},
                                        const LocalClock& clock = {});

// Appends `event` (a JSON object) as one line to the day file, with `ts` = now added last when the
// event has none; returns the file's path. Throws InputError (not an object) or ServiceError.
std::filesystem::path append_event(Config& config, const Config& event, const std::string& day = {},
                                   const LocalClock& clock = {});

// Events of `kind` in the day file (0 when it is absent). Blank lines, lines that are not JSON and
// JSON that is not an object are passed over; with `ok_only`, an event whose `ok` is present and
// false-like (false, null, 0, "", [], {}) is not counted.
std::int64_t count_events_for_date(Config& config, const std::string& kind, const std::string& day = {},
                                   bool ok_only = true, const LocalClock& clock = {});
std::int64_t count_today(Config& config, const std::string& kind, bool ok_only = true,
                         const LocalClock& clock = {});

// One event as a line: members separated by ", ", keys by ": ", characters beyond ASCII as
// themselves, no line end.
std::string event_line(const Config& event);

}  // namespace orb
