#include "ui/editor/autocomplete_entry.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace orb::editor {

namespace {

constexpr int ROW_PADDING = 4;
constexpr int FALLBACK_ROW_HEIGHT = 20;
// Between the pop-up's edge and the list's border, on each side.
constexpr int POPUP_MARGIN = 1;

// The pop-up never takes the keyboard focus from the entry: a separate window that activates
// itself would pull the cataloguer's typing away on some window systems. "Going down into the
// list" is a mode of the entry instead, in which the list's keys (arrows, Return, Escape) work on
// the list and typing goes back to the value.
class AutocompleteEntry : public QObject {
  public:
    AutocompleteEntry(QLineEdit* entry, const QStringList& values)
        : QObject(entry), entry_(entry), all_values_(values) {
        setObjectName(QString::fromLatin1(AUTOCOMPLETE_BEHAVIOUR_NAME));
        entry_->installEventFilter(this);
        connect(entry_, &QLineEdit::textChanged, this, [this] { _on_value_changed(); });
    }

    ~AutocompleteEntry() override {
        // The pop-up belongs to the top-level window; an entry that goes first takes it along.
        delete popup_.data();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Compared by address only: the list may be part-way through its destruction here.
        if (watched == entry_) return _on_entry_event(event);
        if (list_guard_ && watched == list_viewport_ && event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            _pick();
        }
        return false;
    }

  private:
    QListWidget* list() const { return list_guard_ ? list_ : nullptr; }
    bool popup_shown() const { return popup_ && popup_->isVisible(); }

    void _hide_popup() {
        in_list_ = false;
        if (popup_) popup_->hide();
    }

    // A change that the entry makes itself does not filter again.
    void _set_value_programmatically(const QString& value) {
        programmatic_ = true;
        entry_->setText(value);
        programmatic_ = false;
    }

    void _clear_unless_allowed() {
        if (!all_values_.contains(entry_->text())) _set_value_programmatically(QString());
    }

    void _on_value_changed() {
        if (programmatic_) return;
        // Another part of the editor may set the value while the entry is not being used (a
        // heading selected in the list, a cleared form); no pop-up is left hanging under it then.
        if (!entry_->hasFocus()) {
            _hide_popup();
            return;
        }
        _filter();
    }

    void _filter() {
        if (programmatic_) return;
        in_list_ = false;
        const QString needle = entry_->text().toLower().trimmed();
        QStringList shown;
        for (const QString& value : all_values_) {
            if (needle.isEmpty() || value.toLower().contains(needle)) shown.append(value);
        }
        _show(shown);
    }

    void _ensure_popup() {
        if (popup_ && list_guard_) return;
        popup_ = new QFrame(entry_->window(), Qt::ToolTip | Qt::FramelessWindowHint |
                                                  Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
        popup_->setObjectName(QString::fromLatin1(AUTOCOMPLETE_POPUP_NAME));
        popup_->setAttribute(Qt::WA_ShowWithoutActivating);
        auto* layout = new QHBoxLayout(popup_);
        layout->setContentsMargins(POPUP_MARGIN, POPUP_MARGIN, POPUP_MARGIN, POPUP_MARGIN);
        layout->setSizeConstraint(QLayout::SetNoConstraint);  // the pop-up's height is the rows'
        list_ = new QListWidget(popup_);
        list_->setObjectName(QString::fromLatin1(AUTOCOMPLETE_LIST_NAME));
        list_->setMinimumSize(0, 0);
        list_->setFocusPolicy(Qt::NoFocus);
        list_->setSelectionMode(QAbstractItemView::SingleSelection);
        list_->setFrameStyle(QFrame::Box | QFrame::Plain);  // a solid border of 1 pixel
        list_->setLineWidth(1);
        list_->setUniformItemSizes(true);
        list_->setSpacing(0);
        list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        layout->addWidget(list_);
        list_viewport_ = list_->viewport();
        list_guard_ = list_;
        list_viewport_->installEventFilter(this);
    }

    void _show(const QStringList& values) {
        _ensure_popup();
        list_->clear();
        if (values.isEmpty()) {
            _hide_popup();
            return;
        }
        list_->addItems(values);

        // The list is as tall as its rows really are in this style and font, so exactly that many
        // rows show, never a sliver of the next one.
        const int rows = std::min<int>(static_cast<int>(values.size()), AUTOCOMPLETE_MAX_ROWS);
        const int chrome = 2 * list_->frameWidth() + 2 * POPUP_MARGIN;
        const QPoint under_entry = entry_->mapToGlobal(QPoint(0, entry_->height()));
        popup_->setGeometry(under_entry.x(), under_entry.y(),
                            std::max(entry_->width(), AUTOCOMPLETE_MIN_WIDTH), rows * _row_height() + chrome);
        popup_->show();
        popup_->raise();
    }

    int _row_height() const {
        list_->ensurePolished();
        const int real = list_->sizeHintForRow(0);
        if (real > 0) return real;
        const int line_spacing = QFontMetrics(list_->font()).lineSpacing();
        return line_spacing > 0 ? line_spacing + ROW_PADDING : FALLBACK_ROW_HEIGHT;
    }

    // What the focus entering the entry does: the list, filtered by the value, a moment later.
    void _filter_soon() {
        QTimer::singleShot(AUTOCOMPLETE_FOCUS_IN_DELAY_MS, this, [this] {
            if (entry_->hasFocus()) _filter();
        });
    }

    void _pick() {
        if (!list()) return;
        const QList<QListWidgetItem*> selected = list()->selectedItems();
        if (selected.isEmpty()) return;
        _set_value_programmatically(selected.first()->text());
        _hide_popup();
        entry_->end(false);
        // The focus returns to the entry, and with it the list filtered by the picked value. The
        // entry never gave the focus to the list, so its return is played here.
        if (entry_->hasFocus())
            _filter_soon();
        else
            entry_->setFocus(Qt::OtherFocusReason);
    }

    void _check_focus_left() {
        // Nothing happens when the focus came back to the entry meanwhile (a quick Tab away and
        // back must not clear what is being typed).
        if (entry_->hasFocus()) return;
        _hide_popup();
        _clear_unless_allowed();
    }

    bool _on_entry_event(QEvent* event) {
        switch (event->type()) {
            case QEvent::FocusIn:
                _filter_soon();
                return false;
            case QEvent::FocusOut:
                in_list_ = false;
                QTimer::singleShot(AUTOCOMPLETE_FOCUS_OUT_DELAY_MS, this, [this] { _check_focus_left(); });
                return false;
            case QEvent::KeyPress:
                break;
            default:
                return false;
        }
        auto* key = static_cast<QKeyEvent*>(event);
        if (in_list_ && popup_shown() && list()) return _on_list_key(key);
        switch (key->key()) {
            case Qt::Key_Down:
                if (popup_shown() && list()) {
                    in_list_ = true;
                    if (list_->count() > 0) list_->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
                }
                return true;  // the cursor stays where it was
            case Qt::Key_Escape:
                if (!popup_shown()) return false;
                _hide_popup();
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
                _hide_popup();
                _clear_unless_allowed();
                return false;  // Tab still moves the focus on
            default:
                return false;
        }
    }

    // Keys while the list is the keyboard's target.
    bool _on_list_key(QKeyEvent* key) {
        switch (key->key()) {
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_Home:
            case Qt::Key_End: {
                // The list moves its selection as it does for its own keys.
                QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text());
                QApplication::sendEvent(list_, &copy);
                if (list_->currentItem()) list_->currentItem()->setSelected(true);
                return true;
            }
            case Qt::Key_Return:
            case Qt::Key_Enter:
                _pick();
                return true;
            case Qt::Key_Escape:
                _hide_popup();
                return true;
            case Qt::Key_Backspace:
                _type_at_end();
                return false;
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
                _hide_popup();
                _clear_unless_allowed();
                return false;
            default:
                break;
        }
        const QList<uint> typed = key->text().toUcs4();
        if (typed.isEmpty() || !QChar::isPrint(char32_t(typed.first()))) return false;
        _type_at_end();
        return false;
    }

    // A key typed in the list goes back to the value: the entry takes it at the end of its text
    // as its own typing, through the typing filter and with its undo steps.
    void _type_at_end() {
        in_list_ = false;
        entry_->end(false);
    }

    QLineEdit* entry_;
    const QStringList all_values_;
    bool programmatic_ = false;
    bool in_list_ = false;  // arrows and Return work on the list
    QPointer<QFrame> popup_;
    // The list and its viewport live in the pop-up; the guard tells whether they still do.
    QListWidget* list_ = nullptr;
    QObject* list_viewport_ = nullptr;
    QPointer<QObject> list_guard_;
};

}  // namespace

void _setup_autocomplete_entry(QLineEdit* entry, const QStringList& all_values) {
    if (!entry) return;
    new AutocompleteEntry(entry, all_values);
}

bool is_autocomplete_entry(const QLineEdit* entry) {
    return entry && entry->findChild<QObject*>(QString::fromLatin1(AUTOCOMPLETE_BEHAVIOUR_NAME),
                                               Qt::FindDirectChildrenOnly) != nullptr;
}

}  // namespace orb::editor
