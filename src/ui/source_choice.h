#pragma once
// The candidate choice of a search: every record the sources gave, catalogue records first and
// the National Library record last, one row each; the cataloguer picks the one to use. A source
// that could not be asked is said under the table, so that its missing rows are not taken for a
// source that holds no such record.
#include <QDialog>
#include <QList>
#include <QStringList>

#include <optional>

#include "ui/record_search.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace orb {

class SourceChoiceDialog : public QDialog {
    Q_OBJECT

  public:
    // `candidates` in list order; `failures` the error lines of the sources that failed ("BN: …"
    // first, "Fostra: …" second), shown under the table when there are any. The dialog is modal,
    // centred over its parent and not shown yet.
    SourceChoiceDialog(QWidget* parent, const QList<CandidateMeta>& candidates,
                       const QStringList& failures = {});

    // The chosen position (0 for the first row) once the dialog has closed; nothing when cancelled.
    const std::optional<int>& result() const { return result_; }

    // "OK", Return and a double click: the first selected row, or no result without a selection.
    void _on_ok();
    void _on_cancel();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void _show_detail();
    std::optional<int> _first_selected() const;

    QList<CandidateMeta> candidates_;
    std::optional<int> result_;
    QTreeWidget* table_ = nullptr;
    QLabel* detail_ = nullptr;
};

}  // namespace orb
