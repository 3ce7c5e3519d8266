#pragma once
// The daily cap on Gemini requests (gemini.daily_limit). The number of the day's uses is the number of
// successful "gemini" events in today's event log (logstore.h); nothing else keeps count.
//
// can_consume_gemini and mark_gemini_used each run their whole sequence (load config.json, count,
// append, save config.json to the path it came from) under the application's one lock, so two uses
// never read the same count and never save over each other.
#include <cstdint>
#include <optional>
#include <string>

#include "services/config_store.h"
#include "services/logstore.h"

namespace orb {

struct UsageStatus {
    bool allowed = false;        // used < limit
    std::int64_t remaining = 0;  // limit - used, never below 0
    std::int64_t used = 0;       // today's counted Gemini events
    std::int64_t limit = 0;      // gemini.daily_limit (220 when absent)
    std::string date;            // today, as in the day file's name
};

// The cap's state for `config`; may move the logs folder to the fallback (see ensure_logs_dir).
UsageStatus get_status(Config& config, const LocalClock& clock = {});

// The status before a use; saves the completed configuration. Throws UserError on any failure of
// loading, counting or saving.
UsageStatus can_consume_gemini(const LocalClock& clock = {});

// Records one use when the cap allows it (nothing is written when it does not), saves the
// configuration and returns the status after the use. `note` and `isbn` are trimmed; an empty ISBN is
// left out. Throws UserError on any failure.
UsageStatus mark_gemini_used(const std::string& note = {},
                             const std::optional<std::string>& isbn = std::nullopt,
                             const LocalClock& clock = {});

}  // namespace orb
