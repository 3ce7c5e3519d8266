/*
 * Enforces the daily Gemini cap: the limit comes from the configuration and the day's use is
 * counted from today's log. Each public operation loads the configuration, asks get_status, may
 * append one event, then saves, all under one mutex. get_status reads the clock once and hands
 * that fixed time to every later call.
 */
#include "services/usage_limiter.h"

#include <algorithm>
#include <mutex>

namespace orb {

namespace {

// The application's one lock. Not re-entrant: held only inside the two public operations below,
// which call nothing that takes it again.
std::mutex _lock;

// An all-blank or empty text gives empty; for "  ab \n", b=2 and e=3, so substr(2, 2) gives "ab".
std::string _trimmed(const std::string& text) {
    const char* blanks = " \t\r\n\v\f";
    size_t b = text.find_first_not_of(blanks);
    if (b == std::string::npos) return {};
    size_t e = text.find_last_not_of(blanks);
    return text.substr(b, e - b + 1);
}

// The default applies when the configuration, or its "gemini" entry, is not an object or has no
// "daily_limit"; a present value goes through whole_number with the same default.
std::int64_t _limit(const Config& config) {
    if (config.is_object()) {
        auto gemini = config.find("gemini");
        if (gemini != config.end() && gemini->is_object()) {
            auto limit = gemini->find("daily_limit");
            if (limit != gemini->end()) return whole_number(*limit, DEFAULT_GEMINI_DAILY_LIMIT);
        }
    }
    return DEFAULT_GEMINI_DAILY_LIMIT;
}

}  // namespace

UsageStatus get_status(Config& config, const LocalClock& clock) {
    // One reading of the clock, so that the date and the counted file agree around midnight.
    const LocalDateTime now = clock ? clock() : system_local_now();
    const LocalClock fixed = [now] { return now; };
    UsageStatus status;
    status.limit = _limit(config);
    status.used = count_today(config, GEMINI_EVENT_KIND, true, fixed);
    // With limit 220 and used 225, remaining is clamped to 0 and allowed is false.
    status.remaining = std::max<std::int64_t>(0, status.limit - status.used);
    status.allowed = status.used < status.limit;
    status.date = today_iso(fixed);
    return status;
}

UsageStatus can_consume_gemini(const LocalClock& clock) {
    std::lock_guard<std::mutex> guard(_lock);
    LoadedConfig loaded = load_config();
    UsageStatus status = get_status(loaded.config, clock);
    // Saved even after a pure check, because get_status takes the configuration mutably and any
    // change it made is kept.
    save_config(loaded.config, loaded.path);
    return status;
}

UsageStatus mark_gemini_used(const std::string& note, const std::optional<std::string>& isbn,
                             const LocalClock& clock) {
    std::lock_guard<std::mutex> guard(_lock);
    LoadedConfig loaded = load_config();
    const UsageStatus before = get_status(loaded.config, clock);
    if (before.allowed) {
        Config event = Config::object();
        event["kind"] = GEMINI_EVENT_KIND;
        event["ok"] = true;
        event["note"] = _trimmed(note);
        if (isbn) {
            const std::string cleaned = _trimmed(*isbn);
            if (!cleaned.empty()) event["isbn"] = cleaned;
        }
        // before.date writes the event to the same day that was just counted.
        append_event(loaded.config, event, before.date, clock);
    }
    save_config(loaded.config, loaded.path);
    // The status is counted again, so used has grown by one when the event was added.
    return get_status(loaded.config, clock);
}

}  // namespace orb
