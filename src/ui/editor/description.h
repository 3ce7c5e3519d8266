#pragma once
// "Edytuj opis": a larger window over the book's description (the editor's 520 text), which can also
// fill the text from a photograph of the back cover read by Gemini, within the daily cap on Gemini
// uses. A use is counted only when a text has arrived, so failed readings and empty answers cost the
// cataloguer nothing.
//
// A reading runs in the background with the photograph's path, the key and the model it was given
// when it started. It never touches the window: its progress lines and its outcome are posted to the
// user-interface thread, and whatever arrives after the window has closed is dropped.
#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

#include "services/gemini_vision.h"
#include "services/logstore.h"
#include "services/service_endpoints.h"
#include "ui/background.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace orb {

inline constexpr const char* DESCRIPTION_GEMINI_NOTE = "backcover_ocr";
inline constexpr int DESCRIPTION_DIALOG_WIDTH = 860;
inline constexpr int DESCRIPTION_DIALOG_HEIGHT = 520;
inline constexpr const char* DESCRIPTION_PHOTO_TITLE = "Wybierz zdjęcie z opisem (Gemini)";
inline constexpr const char* DESCRIPTION_PHOTO_FILTER =
    "Obrazy (*.png *.jpg *.jpeg *.bmp *.tif *.tiff *.webp);;Wszystkie pliki (*.*)";

// Asks the user for the photograph: the chosen file's path, or empty text when none was chosen.
using PhotoChooser = std::function<QString(QWidget* parent, const QString& title, const QString& filter)>;

// What the dialog reaches outside itself (tests point it at fakes).
struct DescriptionDialogServices {
    ServiceEndpoints endpoints = ServiceEndpoints::defaults();  // gemini_base_url
    PhotoChooser choose_photo;                                  // empty: the system's file-open dialog
    LocalClock clock;                                           // the cap's day; empty: the local time
    std::function<void(double)> gemini_sleep;  // how a rate-limit wait is slept; empty: really sleeps
};

class DescriptionDialog : public QDialog {
    Q_OBJECT

  public:
    explicit DescriptionDialog(QWidget* parent = nullptr, const QString& initial_text = {},
                               DescriptionDialogServices services = {});

    // Nothing until the user saves; then the saved text, trimmed.
    const std::optional<QString>& result() const { return result_; }
    // True while a reading runs.
    bool busy() const { return busy_; }
    QString text() const;
    QString status_text() const;

    void _set_busy(bool busy);
    void _on_gemini_click();
    void _on_save();
    void _on_cancel();

    // Every way of closing ends here: the outcome of a reading still running is dropped.
    void done(int code) override;

  private:
    struct Reading {
        bool ok = false;
        BackcoverText answer;
        QString error;  // "{failure type}: {message}" when the reading failed
    };

    QString _choose_photo();
    void _start_reading(const QString& path, const QString& api_key, const QString& model);
    void _on_reading_done(const Reading& reading);
    void _count_use();

    DescriptionDialogServices services_;
    std::optional<QString> result_;
    // The text the dialog was opened with and how its box shows it: saved unchanged, the text comes
    // back as it came, whatever line breaks it holds.
    QString initial_text_;
    QString initial_shown_;
    bool busy_ = false;
    // Advanced when the window closes: a reading's posts carry the value they started with.
    Generation generation_;

    QPushButton* gemini_button_ = nullptr;
    QWidget* busy_row_ = nullptr;
    QLabel* status_label_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPlainTextEdit* text_box_ = nullptr;
};

// Opens the dialog over `parent` with `initial_text`, trimmed, waits until it closes and returns its
// result (nothing: cancelled).
std::optional<QString> edit_description(QWidget* parent, const QString& initial_text,
                                        DescriptionDialogServices services = {});

}  // namespace orb
