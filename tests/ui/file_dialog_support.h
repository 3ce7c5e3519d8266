#pragma once
// Answers the main window's file dialogs in tests: every QFileDialog that opens is noted (title,
// offered file name, default suffix, filters) and answered with the next planned path, or
// cancelled when none is planned.
#include <QFileDialog>
#include <QLineEdit>
#include <QString>
#include <QStringList>

#include <deque>
#include <vector>

#include "ui_test_support.h"

namespace orb::testing {

struct SeenFileDialog {
    QString title;
    QString offered_name;  // the file name the dialog opened with
    QString default_suffix;
    QStringList filters;
    bool save = false;
};

class FileDialogAnswers {
  public:
    FileDialogAnswers() : catcher_([this](QFileDialog* d) { answer(d); }) {}

    // The next dialog is answered with this path.
    void plan(const QString& path) { planned_.push_back(path); }
    const std::vector<SeenFileDialog>& seen() const { return seen_; }

  private:
    void answer(QFileDialog* d) {
        auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        seen_.push_back({d->windowTitle(), name ? name->text() : QString(), d->defaultSuffix(),
                         d->nameFilters(), d->acceptMode() == QFileDialog::AcceptSave});
        if (planned_.empty()) {
            d->reject();
            return;
        }
        const QString path = planned_.front();
        planned_.pop_front();
        // Typed as a whole path, the way a user may type one; a folder that does not exist or
        // cannot be written is the program's to report, not the dialog's.
        if (name) name->setText(path);
        d->selectFile(path);
        static_cast<QDialog*>(d)->done(QDialog::Accepted);
    }

    std::deque<QString> planned_;
    std::vector<SeenFileDialog> seen_;
    WindowCatcher<QFileDialog> catcher_;
};

}  // namespace orb::testing
