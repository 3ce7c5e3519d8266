#pragma once
// Turns a single-line entry into a field that offers its allowed values in a filtered pop-up list
// under it and keeps only such values (the editor's chronological period, 648 $a).
#include <QStringList>

class QLineEdit;

namespace orb::editor {

// Object names of the pop-up window and its list, children of the entry's top-level window.
inline constexpr const char* AUTOCOMPLETE_POPUP_NAME = "autocomplete_popup";
inline constexpr const char* AUTOCOMPLETE_LIST_NAME = "autocomplete_list";
// Object name of the behaviour an autocomplete entry carries as its child.
inline constexpr const char* AUTOCOMPLETE_BEHAVIOUR_NAME = "autocomplete_behaviour";

// The pop-up shows at most this many rows; it is never narrower than MIN_WIDTH pixels.
inline constexpr int AUTOCOMPLETE_MAX_ROWS = 8;
inline constexpr int AUTOCOMPLETE_MIN_WIDTH = 200;
// Delays after the entry gains (filter) and loses (check) the focus, in milliseconds.
inline constexpr int AUTOCOMPLETE_FOCUS_IN_DELAY_MS = 20;
inline constexpr int AUTOCOMPLETE_FOCUS_OUT_DELAY_MS = 120;

// The entry keeps working as a normal entry; its text is the value. The values are copied.
void _setup_autocomplete_entry(QLineEdit* entry, const QStringList& all_values);
// Whether the entry was set up by _setup_autocomplete_entry.
bool is_autocomplete_entry(const QLineEdit* entry);

}  // namespace orb::editor
