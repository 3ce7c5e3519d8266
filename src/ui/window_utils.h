#pragma once
// Placement of top-level windows: the main window and every dialog are centred the same way. And
// the one look of a line that says which source of a search failed, beside what the others gave.
#include <QString>
#include <QStringList>

class QLabel;
class QWidget;

namespace orb {

// Centres the window on its screen, keeping its size. Pending geometry is applied first; a
// window not laid out yet (width or height of 1 or less) is centred by its requested size.
// A window larger than the screen is placed at the screen's left or top edge.
void center_window(QWidget* window);

// The two sources a search asks, as the line of a failed one names it.
enum class FailedSource { NationalLibrary, Catalogue };
// The line of a source that failed, the one place its prefix is written: "BN: {message}" for the
// National Library, "Fostra: {message}" for the catalogue. A failure that is neither source's gets
// no such line (its message goes as it is).
QString source_failure_line(FailedSource source, const QString& message);

// A label for the failed sources' lines ("BN: {message}", "Fostra: {message}"), hidden while there
// are none. The services' messages are outside text: it shows them as plain text.
QLabel* source_failures_label(const QString& object_name, QWidget* parent = nullptr);
// The lines one to a line, and the label shown only when there is one.
void show_source_failures(QLabel* label, const QStringList& lines);

}  // namespace orb
