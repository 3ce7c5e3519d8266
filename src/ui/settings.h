#pragma once
// The settings a user may change in config.json: the Gemini key, model and daily limit, the logs
// folder, the catalogue account, the modifying institution and cataloguing conventions, and the
// row limit of the bibliographic lookup. Saves to the file the configuration came from and stays
// open after saving.
#include <QDialog>
#include <QList>
#include <QString>

#include <filesystem>

#include "services/config_store.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace orb {

// What the model box offers; any other model name may be typed.
inline constexpr const char* GEMINI_MODEL_OPTIONS[] = {
    "models/gemini-flash-latest",
    "models/gemini-2.5-flash",
    "models/gemini-2.5-pro",
    "models/gemini-3-flash-preview",
};

class SettingsDialog : public QDialog {
    Q_OBJECT

  public:
    // `cfg` is the configuration mapping (written by "Zapisz" itself, so it must outlive the
    // dialog), `cfg_path` the file it came from. Modal and centred; no result.
    SettingsDialog(QWidget* parent, Config& cfg, std::filesystem::path cfg_path);

    // "Zapisz": checks the form, writes the nine values into the mapping and saves it; the
    // outcome goes to the dialog's status text.
    void on_save();
    // "Wybierz…": a folder for the logs.
    void on_choose_logs_dir();

    // One setting of the form: its key, label, control and rule.
    struct Row;

  private:
    QString _read(const Row& row) const;

    Config& cfg_;
    std::filesystem::path cfg_path_;
    QList<QWidget*> editors_;  // one per row, in the rows' order
    QLabel* status_ = nullptr;
};

}  // namespace orb
