#pragma once
// The file dialogs of the main window's file roads (.mrc files and covers): modal over the window,
// with named file-type filters.
#include <QString>
#include <QStringList>

class QWidget;

namespace orb {

// The chosen file to open, or empty text when the user cancelled. `filters` in the toolkit's form
// ("MARC (*.mrc *.marc)"), the first one chosen at opening.
QString choose_file_to_open(QWidget* parent, const QString& title, const QStringList& filters);

// The chosen file to save to, or empty text when the user cancelled. `initial_name` is offered;
// `default_suffix` (without the dot) is added to a name typed without an extension.
QString choose_file_to_save(QWidget* parent, const QString& title, const QString& initial_name,
                            const QString& default_suffix, const QStringList& filters);

}  // namespace orb
