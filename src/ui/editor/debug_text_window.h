#pragma once
// A read-only text window for diagnostic dumps, e.g. the raw answer of Gemini when a reading of a back
// cover brought no text. The user can read, scroll and copy the text, nothing more.
#include <QString>

class QWidget;

namespace orb {

inline constexpr int DEBUG_WINDOW_WIDTH = 900;
inline constexpr int DEBUG_WINDOW_HEIGHT = 600;

// Opens the window over `parent` (modal, transient for it, not centred: at the parent's top-left
// corner) titled `title` and holding `text`, and returns at once; the window deletes itself when it
// is closed ("Zamknij" or the title bar), or goes with its parent.
void show_debug_window(QWidget* parent, const QString& title, const QString& text);

}  // namespace orb
