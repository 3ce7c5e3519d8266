/*
 * Edits and saves the application configuration through a dialog driven by the single Row table.
 * The constructor walks the rows and builds one editor per row, appending each to editors_ in the
 * same order. _read maps a row back to its editor by its position in that table. on_save first
 * reads and checks every row, stopping at the first failing rule with its message in the status
 * label. Only then does it write all values into the shared cfg_ and call save_config, reporting
 * the written path or the error.
 */
#include "ui/settings.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <iterator>
#include <optional>
#include <utility>

#include "platform/errors.h"
#include "ui/window_utils.h"

namespace orb {

// Text and Masked use a line edit, Masked hiding its characters; Model uses an editable combo box;
// Number takes a whole number of at least 1.
enum class SettingKind { Text, Masked, Model, Number };

struct SettingsDialog::Row {
    const char* section;
    const char* key;
    const char* label;
    SettingKind kind;
    int width_chars;
    std::int64_t number_default;  // Number rows: shown for a missing or 0 value, saved for an empty entry
    const char* error;            // Number rows and the logs folder: the message when the rule fails
    const char* name;             // the editor's object name
};

namespace {

using Row = SettingsDialog::Row;

// The label column is at least 16 '0' widths wide.
constexpr int LABEL_COLUMN_CHARS = 16;

// In the dialog's order; the rules are checked in the order daily limit, logs folder, lookup limit,
// which is the order of the rows that have one.
const SettingsDialog::Row* rows() {
    static const SettingsDialog::Row ROWS[] = {
        {"gemini", "api_key", "Gemini API Key:", SettingKind::Masked, 60, 0, nullptr, "gemini_key_entry"},
        {"gemini", "model", "Model:", SettingKind::Model, 36, 0, nullptr, "gemini_model_box"},
        {"gemini", "daily_limit", "Limit dzienny:", SettingKind::Number, 10, DEFAULT_GEMINI_DAILY_LIMIT,
         "Błąd: limit dzienny musi być liczbą >= 1.", "daily_limit_entry"},
        {"paths", "logs_dir", "Katalog logów:", SettingKind::Text, 52, 0, "Błąd: podaj katalog logów.",
         "logs_dir_entry"},
        {"fostra", "api_login", "Fostra login:", SettingKind::Text, 40, 0, nullptr, "fostra_login_entry"},
        {"fostra", "api_key", "Fostra API key:", SettingKind::Masked, 60, 0, nullptr, "fostra_key_entry"},
        {"marc", "inst_mod", "Inst. modyfikująca:", SettingKind::Text, 40, 0, nullptr, "inst_mod_entry"},
        {"marc", "std_kat", "Std. katalogowania:", SettingKind::Text, 40, 0, nullptr, "std_kat_entry"},
        {"lookup", "bn_lookup_limit", "Limit BN lookup:", SettingKind::Number, 10, DEFAULT_BN_LOOKUP_LIMIT,
         "Błąd: limit BN lookup musi być liczbą >= 1.", "bn_lookup_limit_entry"},
    };
    return ROWS;
}
// Must equal the number of entries in ROWS; both loops and editors_ are indexed by it.
constexpr int ROW_COUNT = 9;

// The path goes through UTF-16, so non-ASCII folder names show correctly.
QString path_text(const std::filesystem::path& path) { return QString::fromStdU16String(path.u16string()); }

QLabel* plain_label(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The keys are masked with "*" whatever the style would draw (most draw a bullet), and no style
// gets to show the last character typed for a moment. A style sheet keeps the application's style
// for everything else and follows it when it changes.
void mask_key_entry(QLineEdit* entry) {
    entry->setEchoMode(QLineEdit::Password);
    entry->setStyleSheet(
        QStringLiteral("QLineEdit { lineedit-password-character: 42; lineedit-password-mask-delay: 0; }"));
}

int char_width(const QWidget* w, int chars) {
    return chars * w->fontMetrics().horizontalAdvance(QLatin1Char('0'));
}

// A whole number of at least 1, an empty text standing for `fallback`; nothing otherwise.
std::optional<std::int64_t> limit_value(const QString& text, std::int64_t fallback) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return fallback;
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    if (!ok || n < 1) return std::nullopt;
    return n;
}

}  // namespace

SettingsDialog::SettingsDialog(QWidget* parent, Config& cfg, std::filesystem::path cfg_path)
    : QDialog(parent), cfg_(cfg), cfg_path_(std::move(cfg_path)) {
    setObjectName(QStringLiteral("settings_dialog"));
    setWindowTitle(QStringLiteral("Ustawienia"));
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(720, 420);

    auto* root = new QVBoxLayout(this);
    auto* file_line = plain_label(QStringLiteral("Plik konfiguracji: %1").arg(path_text(cfg_path_)));
    file_line->setObjectName(QStringLiteral("config_path_label"));
    root->addWidget(file_line);

    auto* grid = new QGridLayout;
    for (int i = 0; i < ROW_COUNT; ++i) {
        const Row& row = rows()[i];
        auto* label = plain_label(QString::fromUtf8(row.label));
        label->setMinimumWidth(char_width(label, LABEL_COLUMN_CHARS));
        grid->addWidget(label, i, 0);
        auto* line = new QHBoxLayout;
        QWidget* editor = nullptr;
        // The stored text shown in the Text and Masked editors.
        const QString stored = QString::fromStdString(config_text(cfg_, row.section, row.key));
        if (row.kind == SettingKind::Model) {
            auto* box = new QComboBox;
            box->setEditable(true);
            for (const char* model : GEMINI_MODEL_OPTIONS) box->addItem(QString::fromLatin1(model));
            // An empty stored model shows the default model, which on_save also saves when the
            // text is left empty.
            box->setEditText(stored.trimmed().isEmpty() ? QString::fromLatin1(DEFAULT_GEMINI_MODEL) : stored);
            box->setMinimumWidth(char_width(box, row.width_chars));
            editor = box;
        } else {
            auto* entry = new QLineEdit;
            if (row.kind == SettingKind::Masked) mask_key_entry(entry);
            if (row.kind == SettingKind::Number) {
                const auto it = cfg_.find(row.section);
                std::int64_t n = 0;
                // The number is read only from a section that is an object holding the key;
                // otherwise n stays 0 and the default is shown.
                if (it != cfg_.end() && it->is_object() && it->contains(row.key)) {
                    n = whole_number(it->at(row.key), row.number_default);
                }
                entry->setText(QString::number(n == 0 ? row.number_default : n));
            } else {
                entry->setText(stored);
            }
            // The 8 extra pixels are added on top of the width in '0' characters.
            entry->setFixedWidth(char_width(entry, row.width_chars) + 8);
            editor = entry;
        }
        editor->setObjectName(QString::fromLatin1(row.name));
        // editors_ is filled in row order, so editors_[i] belongs to rows()[i], which _read
        // depends on.
        editors_.append(editor);
        line->addWidget(editor);
        if (row.kind == SettingKind::Number) {
            line->addWidget(plain_label(QStringLiteral("(domyślnie %1)").arg(row.number_default)));
        }
        // Only the logs folder row gets a folder-picker button.
        if (QLatin1String(row.key) == QLatin1String("logs_dir")) {
            auto* choose = new QPushButton(QStringLiteral("Wybierz…"));
            choose->setObjectName(QStringLiteral("choose_logs_dir_button"));
            choose->setAutoDefault(false);
            connect(choose, &QPushButton::clicked, this, &SettingsDialog::on_choose_logs_dir);
            line->addWidget(choose);
        }
        line->addStretch(1);
        grid->addLayout(line, i, 1);
    }
    root->addLayout(grid);

    status_ = plain_label(QString());
    status_->setObjectName(QStringLiteral("settings_status"));
    status_->setWordWrap(true);
    root->addWidget(status_);
    root->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* save = new QPushButton(QStringLiteral("Zapisz"));
    save->setObjectName(QStringLiteral("save_button"));
    auto* close = new QPushButton(QStringLiteral("Zamknij"));
    close->setObjectName(QStringLiteral("close_button"));
    for (QPushButton* b : {save, close}) b->setAutoDefault(false);
    connect(save, &QPushButton::clicked, this, &SettingsDialog::on_save);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(save);
    buttons->addWidget(close);
    root->addLayout(buttons);

    center_window(this);
    // The first editor, the Gemini key entry, gets the focus.
    editors_.first()->setFocus();
}

QString SettingsDialog::_read(const Row& row) const {
    // The index is the row's offset in the static array, so `row` must be an element of rows(), as
    // on_save passes it.
    const int index = static_cast<int>(&row - rows());
    QWidget* editor = editors_.at(index);
    // The model box is editable, so currentText gives what was typed as well as what was picked.
    if (auto* box = qobject_cast<QComboBox*>(editor)) return box->currentText();
    return static_cast<QLineEdit*>(editor)->text();
}

void SettingsDialog::on_choose_logs_dir() {
    // Found by the object name the constructor gave the logs folder editor.
    auto* entry = findChild<QLineEdit*>(QStringLiteral("logs_dir_entry"));
    const QString start = entry->text().trimmed();
    const QString chosen =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Wybierz katalog na logi"), start);
    // A cancelled folder dialog returns an empty string and leaves the entry unchanged.
    if (!chosen.isEmpty()) entry->setText(chosen);
}

void SettingsDialog::on_save() {
    // The form first, all of it, so that a failing rule writes nothing.
    QList<Config> values;
    for (int i = 0; i < ROW_COUNT; ++i) {
        const Row& row = rows()[i];
        const QString text = _read(row).trimmed();
        switch (row.kind) {
            case SettingKind::Number: {
                const std::optional<std::int64_t> n = limit_value(text, row.number_default);
                // The first failing row's message is shown and nothing is written, not even the
                // rows that passed.
                if (!n) {
                    status_->setText(QString::fromUtf8(row.error));
                    return;
                }
                values.append(*n);
                break;
            }
            case SettingKind::Model:
                // An empty model is saved as the default model, matching what the editor shows.
                values.append(text.isEmpty() ? std::string(DEFAULT_GEMINI_MODEL) : text.toStdString());
                break;
            default:
                // Among the text rows, only those with an error message, here the logs folder,
                // must not be empty.
                if (row.error && text.isEmpty()) {
                    status_->setText(QString::fromUtf8(row.error));
                    return;
                }
                values.append(text.toStdString());
        }
    }
    for (int i = 0; i < ROW_COUNT; ++i) {
        const Row& row = rows()[i];
        // A missing section, or one that is not an object, is replaced by an empty object before
        // its key is set.
        if (!cfg_.contains(row.section) || !cfg_[row.section].is_object())
            cfg_[row.section] = Config::object();
        // values[i] belongs to row i, because every row that passed appended exactly one value.
        cfg_[row.section][row.key] = values.at(i);
    }
    try {
        // The status shows the path save_config reports it wrote.
        const std::filesystem::path written = save_config(cfg_, cfg_path_);
        status_->setText(QStringLiteral("Zapisano: %1").arg(path_text(written)));
    } catch (const UserError& e) {
        status_->setText(QStringLiteral("Błąd zapisu: %1").arg(e.message()));
    }
}

}  // namespace orb
