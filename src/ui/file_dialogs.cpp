/*
 * Builds a modal file dialog, either to open one existing file or to save under any name, sets its
 * type filters (and, for saving, the offered name and default suffix), and runs both through one
 * helper that returns the chosen path or empty text.
 */
#include "ui/file_dialogs.h"

#include <QFileDialog>

namespace orb {

namespace {

QString run_dialog(QFileDialog& dialog) {
    // A cancelled or closed dialog gives empty text, which callers take as no choice; both modes
    // let the user pick one path, so the first entry is the choice.
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}

}  // namespace

QString choose_file_to_open(QWidget* parent, const QString& title, const QStringList& filters) {
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(filters);
    return run_dialog(dialog);
}

QString choose_file_to_save(QWidget* parent, const QString& title, const QString& initial_name,
                            const QString& default_suffix, const QStringList& filters) {
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(default_suffix);
    dialog.selectFile(initial_name);
    return run_dialog(dialog);
}

}  // namespace orb
