#pragma once
// Access levels and moderation in the main window: who the catalogue says the user is, what that
// level may do (send at levels 1-3, moderate at levels 1-2), the review list and the three status
// changes of the review record. Plain values only; the window (moderation.cpp) runs the roads.
#include <optional>

namespace orb {

inline constexpr int ACCESS_CHECK_TIMEOUT_MS = 10000;   // the access check from the main window
inline constexpr int STATUS_CHANGE_TIMEOUT_MS = 20000;  // approve, promote and reject

// A verified user of levels 1 to 3 may send records to the catalogue.
inline bool level_may_send(bool verified, const std::optional<int>& level) {
    return verified && level && *level >= 1 && *level <= 3;
}

// A verified administrator or moderator (levels 1 and 2) may moderate.
inline bool level_may_moderate(bool verified, const std::optional<int>& level) {
    return verified && level && *level >= 1 && *level <= 2;
}

}  // namespace orb
