#include "ui/app.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QValidator>

#include <algorithm>
#include <limits>
#include <span>

#include "platform/errors.h"
#include "services/api/bn_client.h"
#include "services/api/fostra_client.h"
#include "services/http.h"
#include "ui/cover_box.h"
#include "ui/editor/marc_editor.h"
#include "ui/lookup/bn_lookup.h"
#include "ui/message_boxes.h"
#include "ui/record_view.h"
#include "ui/settings.h"
#include "ui/source_choice.h"
#include "ui/window_utils.h"

namespace orb {

namespace {

QString app_text(const char* s) { return QString::fromUtf8(s); }

// The buttons that follow the record's roads, in the order they appear in their rows.
struct ControlDef {
    Control control;
    const char* text;
    const char* object_name;
    bool wanted_at_start;
    int gap_before;  // extra horizontal space before the button, in pixels
    void (App::*handler)();
};

constexpr int WIDE_GAP = 24;

const ControlDef TOOL_CONTROLS[] = {
    {Control::SaveMrc, "Zapisz .mrc", "save_mrc_button", false, 0, &App::on_save},
    {Control::LoadMrc, "Wczytaj .mrc", "load_mrc_button", true, 0, &App::on_load_mrc},
    {Control::EditMarc, "Edytuj MARC21", "edit_marc_button", true, 0, &App::on_edit_marc},
    {Control::SendToFostra, "Wyślij do Katalogu Fostry", "send_button", true, 0, &App::on_send_to_fostra},
    {Control::RecordReview, "Weryfikacja rekordów", "record_review_button", true, 0,
     &App::on_open_record_verification},
    {Control::Settings, "Ustawienia", "settings_button", true, WIDE_GAP, &App::on_settings},
    {Control::FindIdIsbn, "Znajdź ID/ISBN", "bn_lookup_button", true, 0, &App::on_open_bn_lookup},
};

const ControlDef COVER_CONTROLS[] = {
    {Control::CoverLoad, "Wczytaj…", "cover_load_button", true, 0, &App::on_load_cover},
    {Control::CoverSaveAs, "Zapisz na dysku…", "cover_save_button", true, 0, &App::on_save_cover_as},
    {Control::CoverClear, "Wyczyść", "cover_clear_button", true, 0, &App::on_clear_cover},
};

const ControlDef REVIEW_CONTROLS[] = {
    {Control::ApproveRecord, "Zatwierdź rekord", "approve_button", false, 0, &App::on_approve_record},
    {Control::RejectRecord, "Odrzuć rekord", "reject_button", false, 0, &App::on_reject_record},
};

const ControlDef* control_def(Control control) {
    using Table = std::span<const ControlDef>;
    for (Table table : {Table(TOOL_CONTROLS), Table(COVER_CONTROLS), Table(REVIEW_CONTROLS)}) {
        for (const ControlDef& def : table) {
            if (def.control == control) return &def;
        }
    }
    return nullptr;
}

// The two halves of the search row differ only in these data.
struct SearchEntryDef {
    const char* label;
    const char* entry_name;
    int width_chars;
    bool (*validate)(const QString&);
    QLineEdit* App::*entry;
    const char* search_text;
    const char* search_name;
    QPushButton* App::*search_button;
    void (App::*on_search)();
    const char* clear_text;
    const char* clear_name;
    void (App::*on_clear)();
};

struct FieldListColumn {
    const char* title;
    int width;
};
const FieldListColumn FIELD_LIST_COLUMNS[] = {{"Tag", 60}, {"Ind", 60}, {"Podgląd", 520}};
constexpr int FIELD_LIST_ROWS = 18;
constexpr int DETAIL_LINES = 10;
constexpr int STATUS_WRAP_WIDTH = 1080;
constexpr int COVER_STATUS_WRAP_WIDTH = 520;

const char* const ABOUT_DESCRIPTION =
    "Aplikacja wspiera pobieranie, edycję i bezpieczne przetwarzanie rekordów MARC21 w procesie importu do "
    "katalogu Orbisca/Fostra.";

bool is_ascii_alnum(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

bool only_ascii_alnum_and(const QString& text, QChar extra) {
    return std::all_of(text.begin(), text.end(),
                       [extra](QChar c) { return is_ascii_alnum(c) || c == extra; });
}

// Checks every change against the entry's whole resulting text; a change that does not stand is
// refused whole (a paste too). Text the program puts in with setText is not filtered.
class WholeTextValidator : public QValidator {
  public:
    WholeTextValidator(bool (*accepts)(const QString&), QObject* parent)
        : QValidator(parent), accepts_(accepts) {}
    State validate(QString& input, int&) const override { return accepts_(input) ? Acceptable : Invalid; }

  private:
    bool (*accepts_)(const QString&);
};

// Width of an entry that shows `chars` average characters, with the entry's own frame and margins.
int entry_width_for_chars(const QLineEdit* entry, int chars) {
    const QFontMetrics fm(entry->font());
    // QLineEdit's own size hint is built for 17 "x" characters; swap those for the wanted count.
    const int frame = entry->sizeHint().width() - 17 * fm.horizontalAdvance(QLatin1Char('x'));
    return frame + chars * fm.horizontalAdvance(QLatin1Char('0'));
}

// The asset in the application's folder (installed), or the folder above it (a build's tests);
// where it would be installed when it is in neither.
QString asset_path(const QString& name) {
    const QDir dir(QCoreApplication::applicationDirPath());
    const QString installed = dir.filePath(QStringLiteral("assets/") + name);
    for (const QString& candidate : {installed, dir.filePath(QStringLiteral("../assets/") + name)}) {
        if (QFileInfo::exists(candidate)) return candidate;
    }
    return installed;
}

// While it lives, the application's mouse, key and touch events are dropped.
class UserInputDropped : public QObject {
  public:
    UserInputDropped() { QCoreApplication::instance()->installEventFilter(this); }
    ~UserInputDropped() override { QCoreApplication::instance()->removeEventFilter(this); }
    UserInputDropped(const UserInputDropped&) = delete;
    UserInputDropped& operator=(const UserInputDropped&) = delete;

    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::Shortcut:
            case QEvent::Wheel:
            case QEvent::ContextMenu:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::TabletPress:
            case QEvent::TabletRelease:
                return true;
            default:
                return false;
        }
    }
};

// A search's candidate (and a review-list draft, "Fostra/RAW") comes from the catalogue or from the
// National Library, by its source label.
RecordOrigin origin_of_candidate(const QString& source) {
    return is_catalogue_source(source) ? RecordOrigin::Catalogue : RecordOrigin::NationalLibrary;
}

QLabel* plain_label(const QString& text, QWidget* parent = nullptr) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

App::App(ServiceEndpoints endpoints, bool bn_lookup_ready, QWidget* parent)
    : QMainWindow(parent), endpoints_(std::move(endpoints)), bn_lookup_ready_(bn_lookup_ready) {
    setWindowTitle(QStringLiteral("%1 (%2)").arg(app_text(APP_NAME), app_text(APP_VERSION)));
    resize(1200, 1000);
    // A missing or unreadable icon leaves the toolkit's default.
    const QIcon icon(asset_path(QStringLiteral("favicon.ico")));
    if (!icon.isNull()) setWindowIcon(icon);

    cover_placeholder_path_ = asset_path(QStringLiteral("cover_placeholder.png"));
    cover_cache_dir_ = QDir(QDir::tempPath()).filePath(QString::fromLatin1(COVER_CACHE_FOLDER));
    // A folder that cannot be made fails the first download, with its reason.
    QDir().mkpath(cover_cache_dir_);
    LoadedConfig loaded = load_config();
    cfg_ = std::move(loaded.config);
    cfg_path_ = std::move(loaded.path);
    _build_window();
    _set_cover_preview(std::nullopt);
    _refresh_fostra_access(true, true);
    center_window(this);
}

App::~App() = default;

// ---------------------------------------------------------------------------------------------
// Building

void App::_build_window() {
    auto* central = new QWidget(this);
    auto* root = new QVBoxLayout(central);
    _build_search_row(root);
    _build_tools(root);
    _build_record_panes(root);
    _build_review_box(root);
    _build_status_box(root);
    _build_footer(root);
    setCentralWidget(central);
    isbn_entry_->setFocus();
}

void App::_build_search_row(QBoxLayout* parent) {
    static const SearchEntryDef HALVES[] = {
        {"ISBN:", "isbn_entry", 26, &App::_validate_isbn_chars, &App::isbn_entry_, "Szukaj", "search_button",
         &App::search_button_, &App::on_search, "Wyczyść ISBN", "clear_isbn_button", &App::on_clear_isbn},
        {"ID:", "bn_id_entry", 24, &App::_validate_bn_id_chars, &App::bn_id_entry_, "Szukaj ID",
         "search_bn_id_button", &App::search_bn_id_button_, &App::on_search_bn_id, "Wyczyść ID",
         "clear_bn_id_button", &App::on_clear_bn_id},
    };
    auto* row = new QHBoxLayout;
    bool first = true;
    for (const SearchEntryDef& half : HALVES) {
        if (!first) {
            auto* separator = new QFrame;
            separator->setFrameShape(QFrame::VLine);
            separator->setFrameShadow(QFrame::Sunken);
            row->addWidget(separator);
        }
        first = false;
        row->addWidget(plain_label(app_text(half.label)));
        auto* entry = new QLineEdit;
        entry->setObjectName(app_text(half.entry_name));
        entry->setValidator(new WholeTextValidator(half.validate, entry));
        entry->setFixedWidth(entry_width_for_chars(entry, half.width_chars));
        entry->installEventFilter(this);
        this->*half.entry = entry;
        row->addWidget(entry);

        auto* search = new QPushButton(app_text(half.search_text));
        search->setObjectName(app_text(half.search_name));
        connect(search, &QPushButton::clicked, this, half.on_search);
        this->*half.search_button = search;
        row->addWidget(search);

        auto* clear = new QPushButton(app_text(half.clear_text));
        clear->setObjectName(app_text(half.clear_name));
        connect(clear, &QPushButton::clicked, this, half.on_clear);
        row->addWidget(clear);
    }
    auto* clear_data = new QPushButton(QStringLiteral("Wyczyść dane"));
    clear_data->setObjectName(QStringLiteral("clear_data_button"));
    connect(clear_data, &QPushButton::clicked, this, &App::on_clear_data);
    row->addWidget(clear_data);
    row->addStretch(1);
    parent->addLayout(row);
}

QPushButton* App::_make_control(Control control) {
    const ControlDef* def = control_def(control);
    auto* button = new QPushButton(app_text(def->text));
    button->setObjectName(app_text(def->object_name));
    connect(button, &QPushButton::clicked, this, def->handler);
    controls_.insert(control, button);
    _set_control_wanted(control, def->wanted_at_start);
    return button;
}

void App::_set_control_wanted(Control control, bool wanted) {
    // Without the lookup prepared at start-up, its button stays disabled for the whole run.
    if (control == Control::FindIdIsbn && !bn_lookup_ready_) wanted = false;
    wanted_.insert(control, wanted);
    if (QPushButton* button = controls_.value(control, nullptr)) button->setEnabled(wanted);
}

void App::_build_tools(QBoxLayout* parent) {
    auto* box = new QGroupBox(QStringLiteral("Narzędzia"));
    auto* row = new QHBoxLayout(box);
    for (const ControlDef& def : TOOL_CONTROLS) {
        if (def.gap_before) row->addSpacing(def.gap_before);
        row->addWidget(_make_control(def.control));
    }
    row->addStretch(1);
    parent->addWidget(box);
}

void App::_build_record_panes(QBoxLayout* parent) {
    auto* split = new QSplitter(Qt::Horizontal);
    split->setObjectName(QStringLiteral("record_panes"));

    // Left: the field list and the selected field's detail.
    auto* fields_box = new QGroupBox(
        QStringLiteral("Pola MARC21 (to co będzie zapisane) - kliknij, aby zobaczyć zawartość"));
    auto* left = new QVBoxLayout(fields_box);
    field_list_ = new QTreeWidget;
    field_list_->setObjectName(QStringLiteral("field_list"));
    field_list_->setRootIsDecorated(false);
    field_list_->setUniformRowHeights(true);
    field_list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    field_list_->setColumnCount(static_cast<int>(std::size(FIELD_LIST_COLUMNS)));
    QStringList headers;
    for (const FieldListColumn& column : FIELD_LIST_COLUMNS) headers.append(app_text(column.title));
    field_list_->setHeaderLabels(headers);
    for (int i = 0; i < static_cast<int>(std::size(FIELD_LIST_COLUMNS)); ++i) {
        field_list_->setColumnWidth(i, FIELD_LIST_COLUMNS[i].width);
    }
    const int row_height = field_list_->fontMetrics().height() + 6;
    field_list_->setMinimumHeight(field_list_->header()->sizeHint().height() + FIELD_LIST_ROWS * row_height +
                                  2 * field_list_->frameWidth());
    connect(field_list_, &QTreeWidget::itemSelectionChanged, this, &App::on_field_select);
    left->addWidget(field_list_, 1);

    left->addWidget(plain_label(QStringLiteral("Zawartość wybranego pola")));
    detail_box_ = new QPlainTextEdit;
    detail_box_->setObjectName(QStringLiteral("detail_box"));
    detail_box_->setReadOnly(true);
    detail_box_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    detail_box_->setWordWrapMode(QTextOption::WordWrap);
    const int detail_height =
        DETAIL_LINES * detail_box_->fontMetrics().lineSpacing() +
        2 * (detail_box_->frameWidth() + static_cast<int>(detail_box_->document()->documentMargin()));
    detail_box_->setFixedHeight(detail_height);
    left->addWidget(detail_box_);
    split->addWidget(fields_box);

    // Right: the cover and the raw view.
    auto* right_panel = new QWidget;
    auto* right = new QVBoxLayout(right_panel);
    right->setContentsMargins(0, 0, 0, 0);
    auto* cover_box = new QGroupBox(QStringLiteral("Okładka"));
    auto* cover = new QVBoxLayout(cover_box);
    cover_status_ = plain_label(app_text(COVER_STATUS_NONE));
    cover_status_->setObjectName(QStringLiteral("cover_status"));
    cover_status_->setWordWrap(true);
    cover_status_->setMaximumWidth(COVER_STATUS_WRAP_WIDTH);
    cover->addWidget(cover_status_);
    cover_preview_ = plain_label(QString());
    cover_preview_->setObjectName(QStringLiteral("cover_preview"));
    cover_preview_->setAlignment(Qt::AlignCenter);
    cover_preview_->setMinimumSize(COVER_PREVIEW_WIDTH, COVER_PREVIEW_HEIGHT);
    cover->addWidget(cover_preview_);
    auto* cover_buttons = new QHBoxLayout;
    for (const ControlDef& def : COVER_CONTROLS) cover_buttons->addWidget(_make_control(def.control));
    cover_buttons->addStretch(1);
    cover->addLayout(cover_buttons);
    right->addWidget(cover_box);

    right->addWidget(plain_label(QStringLiteral("Surowe dane (wyjściowe / do zapisu)")));
    raw_view_ = new QPlainTextEdit;
    raw_view_->setObjectName(QStringLiteral("raw_view"));
    raw_view_->setReadOnly(true);
    raw_view_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    raw_view_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    raw_view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    raw_view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    right->addWidget(raw_view_, 1);
    split->addWidget(right_panel);

    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    split->setSizes({480, 720});
    parent->addWidget(split, 1);
}

void App::_build_review_box(QBoxLayout* parent) {
    auto* box = new QGroupBox(QStringLiteral("Weryfikacja rekordu"));
    box->setObjectName(QStringLiteral("review_box"));
    review_box_ = box;
    auto* row = new QHBoxLayout(box);
    for (const ControlDef& def : REVIEW_CONTROLS) row->addWidget(_make_control(def.control));
    row->addStretch(1);
    parent->addWidget(box);
}

void App::_build_status_box(QBoxLayout* parent) {
    auto* box = new QGroupBox(QStringLiteral("Komunikaty"));
    auto* row = new QHBoxLayout(box);
    auto* sign = plain_label(QStringLiteral("ℹ"));
    sign->setStyleSheet(QStringLiteral("color: blue;"));
    sign->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    row->addWidget(sign, 0, Qt::AlignTop);
    status_text_ = plain_label(QStringLiteral("Gotowe."));
    status_text_->setObjectName(QStringLiteral("status_text"));
    status_text_->setWordWrap(true);
    status_text_->setMaximumWidth(STATUS_WRAP_WIDTH);
    row->addWidget(status_text_, 1);
    parent->addWidget(box);
}

void App::_build_footer(QBoxLayout* parent) {
    auto* line = plain_label(
        QStringLiteral("%1 (%2) %3").arg(app_text(APP_NAME), app_text(APP_VERSION), app_text(APP_YEAR)));
    line->setObjectName(QStringLiteral("footer_line"));
    line->setAlignment(Qt::AlignCenter);
    line->setStyleSheet(QStringLiteral("color: grey;"));
    parent->addWidget(line);

    about_link_ = plain_label(QStringLiteral("O programie i kontakt"));
    about_link_->setObjectName(QStringLiteral("about_link"));
    about_link_->setAlignment(Qt::AlignCenter);
    about_link_->setStyleSheet(QStringLiteral("color: blue;"));
    about_link_->setCursor(Qt::PointingHandCursor);
    about_link_->installEventFilter(this);
    parent->addWidget(about_link_);
}

bool App::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == isbn_entry_ || watched == bn_id_entry_)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter runs the entry's search and goes no further.
            if (watched == isbn_entry_) {
                _on_enter_in_isbn();
            } else {
                _on_enter_in_bn_id();
            }
            return true;
        }
    }
    if (watched == about_link_ && event->type() == QEvent::MouseButtonRelease) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            _on_open_about_dialog();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Roads

void App::_run_road(const std::function<void()>& road) {
    {
        ++roads_running_;
        struct Leave {
            int& count;
            ~Leave() { --count; }
        } leave{roads_running_};
        road();
    }
    if (_road_running()) return;  // an outer road ends later
    if (close_requested_) {
        close_requested_ = false;
        held_search_outcome_.reset();
        close();
        return;
    }
    if (held_search_outcome_) {
        const SearchOutcome outcome = std::move(*held_search_outcome_);
        held_search_outcome_.reset();
        _on_search_candidates(outcome);
    }
}

void App::closeEvent(QCloseEvent* event) {
    if (_road_running()) {
        close_requested_ = true;
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void App::_take_requests_made_while_blocked() {
    // The toolkit drops a window system's close request for a window that a modal box blocks, and
    // the box that follows a blocking call would be the first to see the request made during it.
    // So the waiting events are handled here first; clicks and keys are not, as the window was not
    // there to take them.
    const UserInputDropped dropped;
    QCoreApplication::processEvents();
}

bool App::_blocking_step(const std::function<void()>& call) {
    try {
        call();
    } catch (...) {
        _take_requests_made_while_blocked();
        throw;
    }
    _take_requests_made_while_blocked();
    return !close_requested_;
}

bool App::_wait_for_cover_download() {
    const UserInputDropped dropped;
    while (cover_download_running_ && !close_requested_)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return !close_requested_;
}

// ---------------------------------------------------------------------------------------------
// Status, views and rendering

void App::set_status(const QString& message) {
    status_text_->setText(message);
    // Drawn now: calls that follow a status text may keep the event loop busy for a while.
    status_text_->repaint();
}

void App::_clear_views() {
    field_list_->clear();
    detail_box_->clear();
    raw_view_->clear();
}

void App::render_record(const MarcRecord& record, const QByteArray& bytes) {
    _clear_views();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(record.field_count());
    for (const MarcField& field : record.fields()) {
        const FieldRow row = field_row(field);
        rows.append(new QTreeWidgetItem(QStringList{row.tag, row.ind, row.preview}));
    }
    field_list_->addTopLevelItems(rows);
    // A click on a long field's row scrolls the list sideways, and clearing it keeps that position:
    // every record is shown from its first field with its "Tag" and "Ind" columns in sight.
    field_list_->scrollToTop();
    field_list_->horizontalScrollBar()->setValue(field_list_->horizontalScrollBar()->minimum());
    raw_view_->setPlainText(raw_view_text(bytes));
}

void App::on_field_select() {
    const std::optional<MarcRecord>& record = record_.record();
    if (!record) return;
    const QModelIndexList selected = field_list_->selectionModel()->selectedRows();
    if (selected.isEmpty()) return;
    int first = selected.first().row();
    for (const QModelIndex& index : selected) first = std::min(first, index.row());
    if (first < 0 || first >= record->field_count()) return;
    detail_box_->setPlainText(field_detail_text(record->fields().at(first)));
}

// ---------------------------------------------------------------------------------------------
// Key filters

bool App::_validate_isbn_chars(const QString& proposed) {
    return only_ascii_alnum_and(proposed, QLatin1Char('-'));
}

bool App::_validate_bn_id_chars(const QString& proposed) {
    return only_ascii_alnum_and(proposed, QLatin1Char(','));
}

// ---------------------------------------------------------------------------------------------
// Searching

void App::_on_enter_in_isbn() { on_search(); }

void App::_on_enter_in_bn_id() { on_search_bn_id(); }

void App::on_search() {
    if (!search_button_->isEnabled()) return;  // a search is running
    QString isbn;
    try {
        isbn = sanitize_isbn(isbn_entry_->text().trimmed());
    } catch (const UserError& e) {
        show_error(this, QStringLiteral("Błąd ISBN"), e.message());
        return;
    }
    _start_search(SearchRequest{.isbn = isbn, .bn_id = QString()},
                  QStringLiteral("Szukam w BN i Fostra dla ISBN %1 ...").arg(isbn));
}

void App::on_search_bn_id() {
    if (!search_bn_id_button_->isEnabled()) return;  // a search is running
    QString bn_id;
    try {
        bn_id = sanitize_bn_id(bn_id_entry_->text().trimmed());
    } catch (const UserError& e) {
        show_error(this, QStringLiteral("Błąd ID BN"), e.message());
        return;
    }
    _start_search(SearchRequest{.isbn = QString(), .bn_id = bn_id},
                  QStringLiteral("Szukam w BN i Fostra dla ID %1 ...").arg(bn_id));
}

void App::_start_search(SearchRequest request, const QString& status) {
    request.bn_base_url = endpoints_.bn_base_url;
    request.fostra_api_url = endpoints_.fostra_api_url;
    // Read here, on the user-interface thread: the thread gets the account as a value.
    request.fostra_auth = _read_fostra_auth();
    record_.search_started();
    _forget_review_record();
    record_came_since_search_start_ = false;
    _lock_ui_for_search();
    _clear_views();
    set_status(status);
    // The thread gets its request by value and nothing of the window.
    search_generation_.advance();
    run_in_background(
        this, &search_generation_, [request] { return run_record_search(request); },
        [this](const BackgroundResult<SearchOutcome>& result) {
            if (result.ok()) {
                _search_answered(*result.value);
                return;
            }
            // run_record_search turns every failure of a source into its line; this is the last
            // guard, for a failure that is neither source's, and it goes as it is.
            SearchOutcome failed;
            failed.errors.append(result.error);
            _search_answered(failed);
        });
}

void App::_search_answered(const SearchOutcome& outcome) {
    // The editor, a save or a send has the record in hand: the answer waits for its end, where the
    // record it hands back counts as one that came in meanwhile.
    if (_road_running()) {
        held_search_outcome_ = outcome;
        return;
    }
    _on_search_candidates(outcome);
}

void App::_lock_ui_for_search() {
    search_button_->setEnabled(false);
    search_bn_id_button_->setEnabled(false);
    // The views are emptied with the lock: nothing they no longer show is saved or sent until a
    // record is shown again (the search's choice, or a record that comes in meanwhile).
    _set_control_wanted(Control::SaveMrc, false);
    _set_control_wanted(Control::SendToFostra, false);
}

void App::_unlock_ui_after_search() {
    search_button_->setEnabled(true);
    search_bn_id_button_->setEnabled(true);
}

void App::_on_search_candidates(const SearchOutcome& outcome) {
    QList<SearchCandidate> candidates = collect_candidates(outcome);
    if (candidates.isEmpty()) {
        _on_search_done(outcome.isbn, outcome.bn_id, std::nullopt, std::nullopt, QString());
        if (!outcome.errors.isEmpty()) {
            show_warning(this, QStringLiteral("Błąd wyszukiwania"), outcome.errors.join(QLatin1Char('\n')));
        }
        return;
    }
    // A source that failed is said beside the choice: its missing rows are not a source that holds
    // no such record.
    QList<CandidateMeta> metas;
    for (const SearchCandidate& c : candidates) metas.append(c.meta);
    std::optional<int> chosen_at;
    {
        SourceChoiceDialog dialog(this, metas, outcome.errors);
        dialog.exec();
        chosen_at = dialog.result();
    }
    if (chosen_at && (*chosen_at < 0 || *chosen_at >= candidates.size())) chosen_at.reset();
    // Every candidate is a form of its content the window has had, chosen or not; the chosen one
    // comes in with its load, last, as the window has it now.
    for (int i = 0; i < candidates.size(); ++i) {
        if (i == chosen_at) continue;
        SearchCandidate& c = candidates[i];
        try {
            if (!c.parsed) c.parsed = parse_first_record(c.data);
            const RecordOrigin origin = origin_of_candidate(c.meta.value(QStringLiteral("source")));
            holdings_.came_in(form_as_it_goes(origin, c.parsed->record, c.data),
                              origin == RecordOrigin::Catalogue);
        } catch (const UserError&) {
            // Unreadable: never loaded.
        }
    }
    if (!chosen_at) {
        // The record held before the search stays held, but the views no longer show it: the lock
        // of the search left it neither savable nor sendable. A record that came in meanwhile is
        // shown and stays so.
        _unlock_ui_after_search();
        set_status(QStringLiteral("Anulowano wybór rekordu."));
        return;
    }
    SearchCandidate& chosen = candidates[*chosen_at];
    if (!chosen.parsed) {
        try {
            chosen.parsed = parse_first_record(chosen.data);
        } catch (const UserError& e) {
            _on_search_error(e.message());
            return;
        }
    }
    const QString meta_isbn = chosen.meta.value(QStringLiteral("isbn"));
    const QString meta_bn_id = chosen.meta.value(QStringLiteral("bn_id"));
    const QString isbn = meta_isbn.isEmpty() ? outcome.isbn : meta_isbn;
    const QString bn_id = meta_bn_id.isEmpty() ? outcome.bn_id : meta_bn_id;
    // A review record loaded while this search ran is no longer on screen: approve and reject
    // must not act on it.
    _forget_review_record();
    CandidateMeta cover_meta = chosen.meta;
    cover_meta.insert(QStringLiteral("isbn"), isbn);
    cover_meta.insert(QStringLiteral("bn_id"), bn_id);
    _load_cover_for_selected_record(cover_meta);
    // Only an ISBN search's own ISBN is the editor's prefill for the record it brought.
    _on_search_done(isbn, bn_id, chosen.data, chosen.parsed, chosen.meta.value(QStringLiteral("source")),
                    outcome.isbn);
}

void App::_on_search_done(const QString& isbn, const QString& bn_id, const std::optional<QByteArray>& data,
                          const std::optional<ParsedRecord>& parsed, const QString& source_label,
                          const QString& searched_isbn) {
    _unlock_ui_after_search();
    if (!data || !parsed) {
        // Only the search found nothing: a record that came in while it ran stays whole, with its
        // review record and buttons.
        if (!record_came_since_search_start_) _drop_record_held_at_search_start();
        set_status(QStringLiteral("Brak danych."));
        show_info(this, QStringLiteral("Brak danych"),
                  QStringLiteral("BN ani Fostra nie zwróciły rekordu dla podanych parametrów."));
        return;
    }
    holdings_.another_record();
    const RecordOrigin origin = origin_of_candidate(source_label);
    // The loaded record replaces whatever the editor left as the output record; the field list shows
    // a record object of its own, parsed from these very bytes.
    rebuild_preview({.origin = origin,
                     .bytes = *data,
                     .first = parsed->record,
                     .records = std::nullopt,
                     .searched_isbn = searched_isbn});
    holdings_.came_in(_record_in_window(), origin == RecordOrigin::Catalogue);
    current_isbn_ = isbn;
    current_bn_id_ = bn_id;
    _set_control_wanted(Control::SaveMrc, true);
    _set_control_wanted(Control::SendToFostra, true);
    // Several records go together; a National Library answer goes as its first record alone.
    if (!goes_as_its_first_record(origin) && record_.loaded_records() > 1) {
        set_status(QStringLiteral("Załadowano rekord ze źródła: %1 (rekordów: %2).")
                       .arg(source_label, QString::number(record_.loaded_records())));
    } else {
        set_status(QStringLiteral("Załadowano rekord ze źródła: %1.").arg(source_label));
    }
    QLineEdit* focus = isbn.isEmpty() ? bn_id_entry_ : isbn_entry_;
    focus->setFocus();
    focus->selectAll();
}

void App::_on_search_error(const QString& message) {
    _unlock_ui_after_search();
    // Only the search's own record could not be read: a record that came in while it ran stays
    // whole and savable, as its load left it, with its review record and buttons. Else the record
    // held when the search started goes with its views, so that nothing unseen is sent or saved.
    if (!record_came_since_search_start_) _drop_record_held_at_search_start();
    set_status(QStringLiteral("Błąd."));
    show_error(this, QStringLiteral("Błąd"),
               QStringLiteral("Nie udało się pobrać / sparsować rekordu:\n") + message);
    isbn_entry_->setFocus();
    isbn_entry_->selectAll();
}

void App::_drop_record_held_at_search_start() {
    record_.clear();
    current_isbn_.clear();
    current_bn_id_.clear();
    holdings_.another_record();
    _set_control_wanted(Control::SaveMrc, false);
}

std::pair<MarcRecord, QByteArray> App::build_output_record() const {
    const std::optional<QByteArray>& loaded = record_.loaded_bytes();
    if (!loaded) throw InputError(QStringLiteral("Brak danych rekordu (najpierw pobierz z BN)."));
    return {parse_first_record(*loaded).record, *loaded};
}

void App::rebuild_preview(RecordInWindow::Load loaded) {
    record_.load(std::move(loaded));
    render_record(*record_.record(), *record_.bytes());
}

// ---------------------------------------------------------------------------------------------
// Clearing

void App::on_clear_isbn() {
    isbn_entry_->clear();
    isbn_entry_->setFocus();
}

void App::on_clear_bn_id() {
    bn_id_entry_->clear();
    bn_id_entry_->setFocus();
}

void App::on_clear_data() {
    _forget_review_record();
    record_.clear();
    holdings_.another_record();
    current_isbn_.clear();
    current_bn_id_.clear();
    isbn_entry_->clear();
    bn_id_entry_->clear();
    _clear_views();
    _drop_cover_download();
    cover_url_.clear();
    _set_cover_preview(std::nullopt);
    cover_origin_ = CoverOrigin::None;
    cover_origin_md5_.reset();
    cover_cleared_ = false;
    _set_control_wanted(Control::SaveMrc, false);
    _set_control_wanted(Control::SendToFostra, false);
    set_status(QStringLiteral("Wyczyszczono dane rekordu."));
    isbn_entry_->setFocus();
}

// ---------------------------------------------------------------------------------------------
// Hand-offs to the editor and the bibliographic lookup

App::EditorStart App::_editor_start() const {
    EditorStart start;
    start.mode = QStringLiteral("create");
    if (const std::optional<MarcRecord>& record = record_.record()) {
        start.record = *record;
        start.mode = QStringLiteral("edit");
    }
    const QString typed = isbn_entry_->text().trimmed();
    QString prefill;
    try {
        prefill = sanitize_isbn(typed);
    } catch (const UserError&) {
        prefill = typed;
    }
    // The entry may belong to another book (typed for the next one, left from a search before a
    // file or a draft came in): it is the editor's ISBN only for a new record, or for the record
    // its own ISBN search brought, while the entry still reads that ISBN. Otherwise the editor shows
    // the record's own 020 $a.
    if (!start.record || (!record_.searched_isbn().isEmpty() && prefill == record_.searched_isbn()))
        start.isbn_prefill = prefill;
    return start;
}

void App::on_edit_marc() {
    // A road: while the editor is open nothing else changes the window's record, so what it hands
    // back is accepted under the identity, file name and registration of the record it was
    // opened on.
    _run_road([this] {
        EditorStart start = _editor_start();
        editor::MarcEditorArgs args;
        args.record = std::move(start.record);
        args.mode = start.mode;
        args.isbn_prefill = start.isbn_prefill;
        args.services.endpoints = endpoints_;
        args.services.description.endpoints = endpoints_;
        const std::optional<editor::EditorResult> result = editor::run_marc_editor(this, std::move(args));
        if (result) _accept_editor_result(result->record, result->bytes);
    });
}

void App::_accept_editor_result(const MarcRecord& record, const QByteArray& bytes) {
    // Nothing changes the window's record while the editor is open: this is the record it was
    // opened on. What the catalogue holds of it is found by its content when a save or a send
    // asks, so an unchanged round trip (a new 005 only), or an edit taken back, keeps the form the
    // catalogue holds.
    // Of several records the editor's result takes the place of the first, the others follow it.
    record_.accept_round_trip(record, bytes);
    record_came_since_search_start_ = true;
    if (bytes.isEmpty()) return;
    render_record(*record_.record(), *record_.bytes());
    _set_control_wanted(Control::SaveMrc, true);
    _set_control_wanted(Control::SendToFostra, true);
    set_status(QStringLiteral("Tryb ręczny: rekord MARC21 ustawiony (automaty wyłączone dla tego rekordu)."));
}

int App::_bn_lookup_limit() const {
    std::int64_t limit = BN_LOOKUP_DEFAULT_LIMIT;
    if (cfg_.is_object() && cfg_.contains("lookup") && cfg_["lookup"].is_object() &&
        cfg_["lookup"].contains("bn_lookup_limit")) {
        limit = whole_number(cfg_["lookup"]["bn_lookup_limit"], BN_LOOKUP_DEFAULT_LIMIT);
    }
    if (limit < 1 || limit > std::numeric_limits<int>::max()) limit = BN_LOOKUP_DEFAULT_LIMIT;
    return static_cast<int>(limit);
}

void App::on_open_bn_lookup() {
    if (!bn_lookup_ready_) return;
    // Asked by the dialog on this thread whenever it starts a search.
    BnLookupParentLink link{
        .read_fostra_auth = [this]() -> std::optional<FostraAuth> {
            FostraAuth auth = _read_fostra_auth();
            if (auth.login.isEmpty() || auth.apikey.isEmpty()) return std::nullopt;
            return auth;
        },
        .can_moderate_fostra = [this] { return _can_moderate_fostra(); },
    };
    std::optional<BnLookupResult> found;
    {
        BnLookupDialog dialog(endpoints_, link, _bn_lookup_limit(), this);
        dialog.exec();
        found = dialog.lookup_result();
    }
    if (found) _apply_bn_lookup_result(found->bn_id, found->isbn);
}

void App::_apply_bn_lookup_result(const QString& bn_id, const QString& isbn) {
    const QString id = bn_id.trimmed();
    const QString number = isbn.trimmed();
    if (!number.isEmpty()) {
        isbn_entry_->setText(number);
        bn_id_entry_->setText(id);
        on_search();
    } else if (!id.isEmpty()) {
        bn_id_entry_->setText(id);
        isbn_entry_->clear();
        on_search_bn_id();
    }
}

// ---------------------------------------------------------------------------------------------

void App::_on_open_about_dialog() {
    show_info(
        this, QStringLiteral("O programie"),
        QStringLiteral("%1 (%2)\nRok: %3\n\n%4")
            .arg(app_text(APP_NAME), app_text(APP_VERSION), app_text(APP_YEAR), app_text(ABOUT_DESCRIPTION)));
}

// ---------------------------------------------------------------------------------------------
// Settings

void App::on_settings() {
    // A road: a close asked for during the access check after the dialog is carried out once the
    // check has returned.
    _run_road([this] {
        {
            LoadedConfig loaded = load_config();
            cfg_ = std::move(loaded.config);
            cfg_path_ = std::move(loaded.path);
            SettingsDialog dialog(this, cfg_, cfg_path_);
            dialog.exec();
        }
        // What the dialog did not write to the file is dropped here.
        LoadedConfig reloaded = load_config();
        cfg_ = std::move(reloaded.config);
        cfg_path_ = std::move(reloaded.path);
        _refresh_fostra_access(true, false);
        _take_requests_made_while_blocked();
    });
}

}  // namespace orb
