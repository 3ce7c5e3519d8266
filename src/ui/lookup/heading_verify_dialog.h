#pragma once
// The heading verification windows ("Weryfikuj DBN" of the editor's 600, 650, 651 and 655 lists).
//
// A window checks a snapshot of one heading list, taken when it opens: one background thread runs
// the tag's _verify_one over the headings one after another and posts every row as soon as it is
// done. The window is not modal, so the cataloguer may go on editing the list meanwhile; that is
// why every correction and move names its heading by the heading's identity (MarcField::id() of
// the snapshot, which the editor's list keeps), never by where it stood. One opening hands back
// either every correction or every move, through the callbacks, and then closes.
//
// The four windows differ only in data: one HeadingVerifyDef each, run by HeadingVerifyDialog;
// Dbn600VerifyDialog and its sisters pick their table.
#include <QFuture>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "marc/marc_record.h"
#include "services/verify/heading_verify.h"

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace orb {

using heading_verify::VerificationResult;
using heading_verify::VerifyServices;

// A correction proposed for one heading (MISMATCH or NO_ID).
struct HeadingCorrection {
    int row = 0;             // row in the window, = index in the snapshot
    FieldId heading_id = 0;  // the heading's identity
    VerificationResult result;
};

// A heading filed under the wrong tag (WRONG_TYPE), re-tagged for the list where it belongs.
struct HeadingMove {
    int row = 0;
    FieldId heading_id = 0;
    QString target_tag;  // 600, 648, 650, 651, 655, 610, 611 or 630; never the window's own tag
    MarcField heading;   // _rekey_field of the snapshot heading with target_tag
};

using ApplyCallback = std::function<void(const std::vector<HeadingCorrection>& corrections)>;
using MoveCallback = std::function<void(const std::vector<HeadingMove>& moves)>;
// Opens an address in the user's web browser; tests put a recorder in its place.
using UrlOpener = std::function<void(const QUrl& url)>;

// What one tag's window differs in.
struct HeadingVerifyDef {
    const char* tag;  // also in the title
    int width;
    int height;
    const char* a_heading;  // column `a`
    int a_width;
    const char* bn_a_heading;  // column `bn_a`
    int bn_a_width;
    const char* note;  // beside "Zastosuj poprawki"
    const QString* mismatch_status;
    // The `a` cell of a row that is still waiting.
    QString (*waiting_a)(const MarcField& heading);
    // The check of one heading; runs on the background thread.
    VerificationResult (*verify_one)(const MarcField& heading, const VerifyServices& services);
};

extern const HeadingVerifyDef VERIFY_600_DEF;
extern const HeadingVerifyDef VERIFY_650_DEF;
extern const HeadingVerifyDef VERIFY_651_DEF;
extern const HeadingVerifyDef VERIFY_655_DEF;

// Row styles: text colour and background (nothing = the window's default).
struct RowStyle {
    const char* name;
    const char* foreground;
    const char* background;
};
inline constexpr RowStyle STYLE_OK{"ok", "#1a7a1a", nullptr};
inline constexpr RowStyle STYLE_MISMATCH{"mismatch", "#cc0000", "#fff0f0"};
inline constexpr RowStyle STYLE_NO_ID{"no_id", "#8a4a00", "#fff8e0"};
inline constexpr RowStyle STYLE_WRONG_TYPE{"wrong_type", "#7a007a", "#fdf0ff"};
inline constexpr RowStyle STYLE_NOT_FOUND{"not_found", "#888888", nullptr};
inline constexpr RowStyle STYLE_ERROR{"error", "#cc0000", nullptr};
inline constexpr RowStyle STYLE_PENDING{"pending", "#aaaaaa", nullptr};

// The table's columns, left to right.
enum VerifyColumn { COL_A = 0, COL_KHW_ID = 1, COL_BN_A = 2, COL_STATUS = 3, COLUMN_COUNT = 4 };

// A top-level window over `master`, shown at once and deleted when it closes; it closes with
// `master` (when that window is closed or destroyed). It is neither modal nor transient for
// `master`, so the editor stays usable beside it; an editor that is itself modal must therefore be
// window-modal (over the main window), since an application-modal window blocks every window that
// is not its own. Starts checking at once. `items`: the editor's headings, each carrying its
// identity. Must be created with new.
class HeadingVerifyDialog : public QWidget {
    Q_OBJECT

  public:
    HeadingVerifyDialog(const HeadingVerifyDef& def, QWidget* master, QList<MarcField> items,
                        VerifyServices services, ApplyCallback on_apply = {}, MoveCallback on_move = {});
    ~HeadingVerifyDialog() override;

    const HeadingVerifyDef& def() const { return def_; }
    // Whether every heading has been checked.
    bool check_ended() const { return ended_; }
    // Replaces the browser behind "Otwórz w BN".
    void set_url_opener(UrlOpener opener) { open_url_ = std::move(opener); }

  signals:
    // The window is closing (by any road); nothing it posts from now on has any effect.
    void closed();

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void _on_closing();
    void _build();
    void _start_verification();
    void _update_row(int index, const VerificationResult& result);
    void _on_check_end();
    void _show_row(int index);
    void _fit_columns();

    void _apply();
    void _move_wrong_types();
    void _open_in_browser();
    void _on_select();
    QString _selected_khw_id() const;

    std::vector<HeadingCorrection> _corrections() const;
    std::vector<HeadingMove> _moves() const;

    const HeadingVerifyDef& def_;
    const QList<MarcField> snapshot_;
    const VerifyServices services_;
    ApplyCallback on_apply_;
    MoveCallback on_move_;
    UrlOpener open_url_;

    std::vector<std::optional<VerificationResult>> results_;
    bool ended_ = false;
    bool closed_ = false;
    QFuture<VerificationResult> check_;
    QPointer<QWidget> master_window_;  // the editor's window, whose closing closes this one

    QLabel* status_label_ = nullptr;
    QTreeWidget* table_ = nullptr;
    QPushButton* apply_button_ = nullptr;
    QPushButton* move_button_ = nullptr;
    QPushButton* open_button_ = nullptr;
    QPushButton* close_button_ = nullptr;
};

// The windows the editor opens, one per heading tag.
class Dbn600VerifyDialog : public HeadingVerifyDialog {
    Q_OBJECT
  public:
    Dbn600VerifyDialog(QWidget* master, QList<MarcField> items, VerifyServices services,
                       ApplyCallback on_apply = {}, MoveCallback on_move = {});
};

class Dbn650VerifyDialog : public HeadingVerifyDialog {
    Q_OBJECT
  public:
    Dbn650VerifyDialog(QWidget* master, QList<MarcField> items, VerifyServices services,
                       ApplyCallback on_apply = {}, MoveCallback on_move = {});
};

class Dbn651VerifyDialog : public HeadingVerifyDialog {
    Q_OBJECT
  public:
    Dbn651VerifyDialog(QWidget* master, QList<MarcField> items, VerifyServices services,
                       ApplyCallback on_apply = {}, MoveCallback on_move = {});
};

class Dbn655VerifyDialog : public HeadingVerifyDialog {
    Q_OBJECT
  public:
    Dbn655VerifyDialog(QWidget* master, QList<MarcField> items, VerifyServices services,
                       ApplyCallback on_apply = {}, MoveCallback on_move = {});
};

// The style of a row by its result (nothing = still waiting).
const RowStyle& row_style(const HeadingVerifyDef& def, const std::optional<VerificationResult>& result);

}  // namespace orb
