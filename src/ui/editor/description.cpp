/*
 * Builds the "Edytuj opis" dialog and runs the Gemini reading of a back-cover photograph on its
 * behalf. A click on the Gemini button checks the daily cap, asks for a photograph and reads the
 * key and model from the configuration. It then marks the dialog busy and hands the reading to
 * run_in_background. Progress lines and the outcome come back on the user-interface thread. A good
 * answer replaces the whole text as one undo step and is counted as a use. done() advances the
 * generation so that anything still arriving is ignored, and edit_description runs the dialog
 * modally and returns its result.
 */
#include "ui/editor/description.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTextCursor>
#include <QVBoxLayout>

#include <exception>
#include <utility>

#include "platform/errors.h"
#include "services/config_store.h"
#include "services/usage_limiter.h"
#include "ui/editor/debug_text_window.h"
#include "ui/editor/text_var.h"
#include "ui/message_boxes.h"
#include "ui/window_utils.h"

namespace orb {

namespace {

const QString GEMINI_TITLE = QStringLiteral("Gemini");
const QString BUSY_STATUS = QStringLiteral("Gemini: analizuję zdjęcie…");
const QString DEBUG_TITLE = QStringLiteral("Gemini - debug odpowiedzi");
constexpr int TEXT_BOX_LINES = 20;
constexpr int PROGRESS_WIDTH = 180;

// A text box that asks for room for a number of lines of its font; the layout gives it the rest.
class _LinesTextEdit : public editor::EditorTextBox {
  public:
    _LinesTextEdit(int lines, QWidget* parent) : EditorTextBox(parent), lines_(lines) {}

    QSize sizeHint() const override {
        const QSize base = QPlainTextEdit::sizeHint();
        // The frame adds both sides of the frame and of the document margin; with a line spacing
        // of 16, a frame width of 1 and a margin of 4, twenty lines ask for 16*20 + 2 + 8 = 330
        // pixels, while the width stays the base hint's.
        const int frame = 2 * frameWidth() + static_cast<int>(2 * document()->documentMargin());
        return QSize(base.width(), fontMetrics().lineSpacing() * lines_ + frame);
    }

  private:
    int lines_;
};

// A failure of any kind as a message from the UI layer's catch at the window's edge.
QString _failure_message(const std::exception_ptr& failure) {
    try {
        // The failure is rethrown only to inspect its type; UserError is caught first so that its
        // own message() is used rather than what().
        std::rethrow_exception(failure);
    } catch (const UserError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("nieznany błąd");
    }
}

// A failed reading as the user sees it: the kind of failure, then its message, so that a refused
// request ("GeminiError") can be told from an unreadable photograph ("InputError").
QString _reading_failure(const std::exception_ptr& failure) {
    QString kind = QStringLiteral("Exception");
    try {
        // Each catch only picks the label and the first matching one wins; any other type keeps
        // "Exception", so a std::runtime_error("x") reads "Exception: x".
        std::rethrow_exception(failure);
    } catch (const GeminiError&) {
        kind = QStringLiteral("GeminiError");
    } catch (const InputError&) {
        kind = QStringLiteral("InputError");
    } catch (const ServiceError&) {
        kind = QStringLiteral("ServiceError");
    } catch (const UserError&) {
        kind = QStringLiteral("UserError");
    } catch (...) {
    }
    return kind + QStringLiteral(": ") + _failure_message(failure);
}

}  // namespace

DescriptionDialog::DescriptionDialog(QWidget* parent, const QString& initial_text,
                                     DescriptionDialogServices services)
    : QDialog(parent), services_(std::move(services)) {
    setObjectName(QStringLiteral("description_dialog"));
    setWindowTitle(QStringLiteral("Edytuj opis"));
    setSizeGripEnabled(true);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);

    auto* top = new QHBoxLayout();
    top->addWidget(new QLabel(QStringLiteral("Opis zostanie zapisany do 520$a oraz 970$a:"), this));
    top->addStretch(1);
    gemini_button_ = new QPushButton(QStringLiteral("Zczytaj opis (Gemini)"), this);
    gemini_button_->setObjectName(QStringLiteral("gemini_button"));
    gemini_button_->setAutoDefault(false);
    connect(gemini_button_, &QPushButton::clicked, this, [this] { _on_gemini_click(); });
    top->addWidget(gemini_button_);
    layout->addLayout(top);

    busy_row_ = new QWidget(this);
    busy_row_->setObjectName(QStringLiteral("busy_row"));
    auto* busy_layout = new QHBoxLayout(busy_row_);
    busy_layout->setContentsMargins(0, 0, 0, 0);
    status_label_ = new QLabel(busy_row_);
    status_label_->setObjectName(QStringLiteral("status_text"));
    // Progress lines come from the reading; they are shown as they are.
    status_label_->setTextFormat(Qt::PlainText);
    busy_layout->addWidget(status_label_, 1);
    progress_ = new QProgressBar(busy_row_);
    progress_->setObjectName(QStringLiteral("progress_bar"));
    progress_->setFixedWidth(PROGRESS_WIDTH);
    progress_->setTextVisible(false);
    // A range of 0 to 1 at value 0 is an idle, empty bar; _set_busy switches it to 0 to 0 for the
    // running one and back.
    progress_->setRange(0, 1);
    busy_layout->addWidget(progress_);
    busy_row_->hide();
    layout->addWidget(busy_row_);

    text_box_ = new _LinesTextEdit(TEXT_BOX_LINES, this);
    text_box_->setObjectName(QStringLiteral("description_text"));
    text_box_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text_box_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    text_box_->setPlainText(initial_text);
    initial_text_ = initial_text;
    // The box's own rendering of the opening text, which can differ from it; _on_save compares
    // against this to know whether the user changed anything.
    initial_shown_ = editor::plain_text_of(text_box_);
    layout->addWidget(text_box_, 1);

    auto* bottom = new QHBoxLayout();
    bottom->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Anuluj"), this);
    cancel->setObjectName(QStringLiteral("cancel_button"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, [this] { _on_cancel(); });
    bottom->addWidget(cancel);
    auto* save = new QPushButton(QStringLiteral("Zapisz"), this);
    save->setObjectName(QStringLiteral("save_button"));
    save->setAutoDefault(false);
    connect(save, &QPushButton::clicked, this, [this] { _on_save(); });
    bottom->addWidget(save);
    layout->addLayout(bottom);

    // Ctrl with either the main Return key or the keypad Enter saves.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, [this] { _on_save(); });
    }

    resize(DESCRIPTION_DIALOG_WIDTH, DESCRIPTION_DIALOG_HEIGHT);
    center_window(this);
    text_box_->setFocus();
}

QString DescriptionDialog::text() const { return editor::plain_text_of(text_box_); }

QString DescriptionDialog::status_text() const { return status_label_->text(); }

void DescriptionDialog::_set_busy(bool busy) {
    // busy_ also gates re-entry in _on_gemini_click and the progress posts, so it must change
    // together with the button.
    busy_ = busy;
    gemini_button_->setEnabled(!busy);
    if (busy) {
        status_label_->setText(BUSY_STATUS);
        busy_row_->show();
        progress_->setRange(0, 0);  // indeterminate: the bar runs on its own
    } else {
        progress_->setRange(0, 1);
        progress_->setValue(0);
        status_label_->clear();
        busy_row_->hide();
    }
    // Paints at once rather than waiting for the next event-loop pass.
    repaint();
}

void DescriptionDialog::_on_save() {
    const QString text = editor::plain_text_of(text_box_);
    // Unchanged text returns the original string rather than the box's version, so its line breaks
    // survive; either way the result is trimmed, so "  abc\n" saves as "abc".
    result_ = (text == initial_shown_ ? initial_text_ : text).trimmed();
    accept();
}

void DescriptionDialog::_on_cancel() {
    result_.reset();
    reject();
}

void DescriptionDialog::done(int code) {
    // Advanced before anything else, so progress posts carrying the old value fail their check
    // from here on.
    generation_.advance();
    if (busy_) _set_busy(false);
    QDialog::done(code);
}

QString DescriptionDialog::_choose_photo() {
    const QString title = QString::fromUtf8(DESCRIPTION_PHOTO_TITLE);
    const QString filter = QString::fromUtf8(DESCRIPTION_PHOTO_FILTER);
    if (services_.choose_photo) return services_.choose_photo(this, title, filter);
    return QFileDialog::getOpenFileName(this, title, QString(), filter);
}

void DescriptionDialog::_on_gemini_click() {
    // The disabled button already prevents this; the guard also covers direct calls.
    if (busy_) return;

    UsageStatus cap;
    try {
        // The cap is checked before the photograph is chosen, so a reached cap costs the user no
        // file choice; a failing limiter stops the reading with an error.
        cap = can_consume_gemini(services_.clock);
    } catch (...) {
        show_error(this, GEMINI_TITLE,
                   QStringLiteral("Limiter error: %1").arg(_failure_message(std::current_exception())));
        return;
    }
    if (!cap.allowed) {
        show_warning(this, GEMINI_TITLE,
                     QStringLiteral("Limit dzienny osiągnięty (%1/%2).").arg(cap.used).arg(cap.limit));
        return;
    }

    const QString path = _choose_photo();
    // An empty path means the choice was cancelled: nothing is shown and the dialog stays idle.
    if (path.isEmpty()) return;

    QString api_key;
    QString model;
    try {
        // The configuration is read on every click, so a key set in the settings meanwhile is used
        // without reopening the dialog.
        const LoadedConfig loaded = load_config();
        api_key = QString::fromStdString(config_text(loaded.config, "gemini", "api_key")).trimmed();
        model = QString::fromStdString(config_text(loaded.config, "gemini", "model")).trimmed();
    } catch (...) {
        show_error(this, GEMINI_TITLE,
                   QStringLiteral("Config error: %1").arg(_failure_message(std::current_exception())));
        return;
    }
    // A missing model falls back to the default, but a missing key stops here before the dialog
    // turns busy.
    if (model.isEmpty()) model = QString::fromLatin1(GEMINI_DEFAULT_MODEL);
    if (api_key.isEmpty()) {
        show_error(this, GEMINI_TITLE, QStringLiteral("Brak Gemini API Key. Ustaw w Ustawieniach."));
        return;
    }

    // Busy is set before the reading starts so that its first progress line already passes the
    // busy_ check.
    _set_busy(true);
    _start_reading(path, api_key, model);
}

void DescriptionDialog::_start_reading(const QString& path, const QString& api_key, const QString& model) {
    GeminiConfig config;
    config.api_key = api_key;
    config.model = model;
    config.max_side = GEMINI_DEFAULT_MAX_SIDE;
    config.jpeg_quality = GEMINI_DEFAULT_JPEG_QUALITY;
    config.base_url = services_.endpoints.gemini_base_url;
    config.sleep = services_.gemini_sleep;

    // Progress lines are posted through the background pool, an object of the user-interface thread
    // that outlives every reading; the guarded pointer and the generation decide there whether this
    // window still wants them.
    QObject* post_to = background_pool();
    const QPointer<DescriptionDialog> dialog(this);
    // The generation at start; done() moves it on, which lets late posts recognise that the window
    // has closed.
    const quint64 started_at = generation_.current();
    GeminiStatusCallback status = [post_to, dialog, started_at](const QString& line) {
        QMetaObject::invokeMethod(
            post_to,
            [dialog, started_at, line] {
                // A line is dropped when the dialog is gone, has been closed since the reading
                // began, or is no longer busy.
                if (!dialog || dialog->generation_.current() != started_at || !dialog->busy_) return;
                dialog->status_label_->setText(line);
            },
            Qt::QueuedConnection);
    };

    run_in_background(
        this, &generation_,
        [path, config = std::move(config), status = std::move(status)]() -> Reading {
            Reading reading;
            try {
                reading.answer = extract_backcover_text(path, config, status);
                reading.ok = true;
            } catch (...) {
                reading.error = _reading_failure(std::current_exception());
            }
            return reading;
        },
        [this](const BackgroundResult<Reading>& outcome) {
            if (outcome.ok()) {
                _on_reading_done(*outcome.value);
            } else {
                // When the runner itself reports no value, its error text becomes a failed
                // Reading, so both paths end in _on_reading_done.
                _on_reading_done(Reading{false, {}, outcome.error});
            }
        });
}

void DescriptionDialog::_on_reading_done(const Reading& reading) {
    // Busy is cleared before any message box, so the button is usable again whatever the outcome.
    _set_busy(false);
    if (!reading.ok) {
        show_error(this, GEMINI_TITLE, reading.error);
        return;
    }
    const BackcoverText& answer = reading.answer;
    // The service's text, cleaned as a paste is.
    const QString text = editor::typed_text(answer.text);
    // An empty answer leaves the box untouched and counts no use; it shows the service's warning
    // or a default one, then the raw answer for diagnosis.
    if (text.trimmed().isEmpty()) {
        show_warning(this, GEMINI_TITLE,
                     answer.warning.isEmpty() ? QStringLiteral("Brak tekstu z Gemini.") : answer.warning);
        show_debug_window(this, DEBUG_TITLE, answer.debug);
        return;
    }

    // One edit step of its own, so that Ctrl+Z takes back the typing after it alone, and then the
    // answer, giving the text typed before.
    QTextCursor cursor(text_box_->document());
    // Selecting the whole document makes the insertion replace everything the box held.
    cursor.select(QTextCursor::Document);
    editor::insert_as_step(cursor, text);

    // The use is counted only after the text is in the box; a failure to record it only warns.
    _count_use();
    if (!answer.warning.isEmpty()) show_warning(this, GEMINI_TITLE, answer.warning);
}

void DescriptionDialog::_count_use() {
    try {
        mark_gemini_used(DESCRIPTION_GEMINI_NOTE, std::nullopt, services_.clock);
    } catch (...) {
        show_warning(this, GEMINI_TITLE,
                     QStringLiteral("Nie udało się zapisać usage: %1")
                         .arg(_failure_message(std::current_exception())));
    }
}

std::optional<QString> edit_description(QWidget* parent, const QString& initial_text,
                                        DescriptionDialogServices services) {
    // The 520 text comes as the editor's box holds it; the dialog starts from it without the blanks
    // and line ends around it.
    DescriptionDialog dialog(parent, initial_text.trimmed(), std::move(services));
    // exec blocks until the dialog closes; the result stays empty unless the user saved.
    dialog.exec();
    return dialog.result();
}

}  // namespace orb
