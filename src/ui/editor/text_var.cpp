#include "ui/editor/text_var.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextDocument>

namespace orb::editor {

TextVar::TextVar(QString value, QObject* parent) : QObject(parent), value_(std::move(value)) {}

void TextVar::set(const QString& value) {
    value_ = value;
    Q_EMIT changed(value_);
}

void bind(TextVar& var, QLineEdit* entry) {
    entry->setText(var.get());
    QObject::connect(&var, &TextVar::changed, entry, [entry](const QString& value) {
        if (entry->text() != value) entry->setText(value);
    });
    QObject::connect(entry, &QLineEdit::textChanged, &var, [&var](const QString& text) {
        if (var.get() != text) var.set(text);
    });
}

namespace {

void show_in_combo(QComboBox* combo, const QString& value) {
    if (combo->isEditable()) {
        if (combo->currentText() != value) combo->setEditText(value);
        return;
    }
    const int index = combo->findText(value, Qt::MatchExactly);
    if (combo->currentIndex() != index) combo->setCurrentIndex(index);
}

}  // namespace

void bind(TextVar& var, QComboBox* combo) {
    show_in_combo(combo, var.get());
    QObject::connect(&var, &TextVar::changed, combo,
                     [combo](const QString& value) { show_in_combo(combo, value); });
    if (combo->isEditable()) {
        QObject::connect(combo, &QComboBox::editTextChanged, &var, [&var](const QString& text) {
            if (var.get() != text) var.set(text);
        });
    } else {
        QObject::connect(combo, &QComboBox::currentIndexChanged, &var, [&var, combo](int index) {
            if (index < 0) return;  // no choice shown: the variable keeps what it holds
            const QString text = combo->itemText(index);
            if (var.get() != text) var.set(text);
        });
    }
}

QString plain_text_of(const QPlainTextEdit* text_box) {
    QString text = text_box->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

void bind(TextVar& var, QPlainTextEdit* text_box) {
    text_box->setPlainText(var.get());
    QObject::connect(&var, &TextVar::changed, text_box, [text_box](const QString& value) {
        if (plain_text_of(text_box) != value) text_box->setPlainText(value);
    });
    QObject::connect(text_box, &QPlainTextEdit::textChanged, &var, [&var, text_box] {
        const QString text = plain_text_of(text_box);
        if (var.get() != text) var.set(text);
    });
}

void bind(TextVar& var, const std::vector<std::pair<QRadioButton*, QString>>& buttons) {
    auto show = [buttons](const QString& value) {
        for (const auto& [button, own] : buttons) {
            if (button->isChecked() != (own == value)) button->setChecked(own == value);
        }
    };
    show(var.get());
    for (const auto& [button, own] : buttons) {
        QObject::connect(&var, &TextVar::changed, button, show);
        QObject::connect(button, &QRadioButton::toggled, &var, [&var, own = own](bool on) {
            if (on && var.get() != own) var.set(own);
        });
    }
}

}  // namespace orb::editor
