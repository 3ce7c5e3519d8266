#pragma once
// The review list of moderators and administrators: the catalogue's records awaiting review and
// its drafts, filtered by title, author and ISBN; one of them is loaded into the main window.
#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QString>

#include <optional>

#include "services/api/fostra_types.h"
#include "ui/background.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace orb {

// The record chosen in the review list, with its MARC bytes decoded.
struct ReviewRecordChoice {
    qint64 id = 0;
    QString idek{};
    QString isbn{};
    QString title{};
    QString author{};
    QString status{};  // legacy vocabulary: "raw" in review, "draft"
    QString created_at{};
    QString cover_url{};
    QByteArray marc_bytes{};
};

// How many records each list request asks for.
inline constexpr int REVIEW_LIST_LIMIT = 500;

class RecordVerificationDialog : public QDialog {
    Q_OBJECT

  public:
    // `auth` and `api_url` are handed to every search of the dialog; it reads nothing else of
    // its master. Modal and centred; the first search runs by itself shortly after it opens.
    RecordVerificationDialog(QWidget* master, FostraAuth auth, QString api_url);

    // The record loaded; nothing until one is (and after "Zamknij").
    const std::optional<ReviewRecordChoice>& result() const { return result_; }

    // "Odśwież listę RAW": one search at a time, in the background.
    void _search();
    // "Załaduj do Fostry" and a double click: the first selected record becomes the result.
    void _load_selected();

    void done(int code) override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void _on_list(const QList<FostraRawRecordItem>& items);
    void _on_error(const QString& message);
    void _on_selection_changed();

    FostraAuth auth_;
    QString api_url_;
    std::optional<ReviewRecordChoice> result_;
    QList<FostraRawRecordItem> items_;
    bool first_search_planned_ = false;
    bool closed_ = false;
    Generation generation_;

    QLineEdit* title_entry_ = nullptr;
    QLineEdit* author_entry_ = nullptr;
    QLineEdit* isbn_entry_ = nullptr;
    QPushButton* refresh_button_ = nullptr;
    QPushButton* load_button_ = nullptr;
    QTreeWidget* table_ = nullptr;
    QLabel* status_ = nullptr;
};

}  // namespace orb
