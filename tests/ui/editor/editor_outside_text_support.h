#pragma once
// Steps that bring text from outside into the real editor window: a paste, typed keys, a drop, the
// clipboard for "Kopiuj z schowka", Gemini's answer through the description dialog, the 650
// descriptor lookup.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "ui/editor/description.h"
#include "ui/editor/editor_steps_support.h"
#include "ui/editor/editor_test_support.h"
#include "ui/lookup/authority_lookup.h"

namespace orb::editor::testing {

// The control's text, an entry's or a text box's, by the name the window gives it.
inline QWidget* text_control(MarcEditorDialog& dialog, const QString& name) {
    QWidget* widget = shown_widget<QWidget>(dialog, name);
    if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->lineEdit();
    return widget;
}

// Ctrl+A, Ctrl+V of the text in the control.
inline Step paste_into(const char* name, const QString& text) {
    return [=](MarcEditorDialog& dialog) {
        QApplication::clipboard()->setText(text);
        press_keys(text_control(dialog, QString::fromLatin1(name)),
                   {{Qt::Key_A, Qt::ControlModifier}, {Qt::Key_V, Qt::ControlModifier}});
    };
}

// The control's text replaced by typed keys, Enter at every line feed.
inline Step type_into(const char* name, const QString& text) {
    return [=](MarcEditorDialog& dialog) {
        QWidget* widget = text_control(dialog, QString::fromLatin1(name));
        press_keys(widget, {{Qt::Key_A, Qt::ControlModifier}, {Qt::Key_Delete, Qt::NoModifier}});
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0) QTest::keyClick(widget, Qt::Key_Return);
            orb::testing::type_text(widget, lines[i]);
        }
    };
}

// Text dragged from another program and dropped on the empty entry.
inline Step drop_into(const char* name, const QString& text) {
    return [=](MarcEditorDialog& dialog) {
        auto* entry = qobject_cast<QLineEdit*>(text_control(dialog, QString::fromLatin1(name)));
        ASSERT_TRUE(entry);
        QMimeData data;
        data.setText(text);
        const QPoint at = entry->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(entry, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(entry, &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(entry, &drop);
        EXPECT_TRUE(drop.isAccepted());
    };
}

inline Step on_clipboard(const QString& text) {
    return [=](MarcEditorDialog&) { QApplication::clipboard()->setText(text); };
}

// "Edytuj opis (Gemini)": the dialog reads the photograph and is saved with the answer. The
// editor's services must name the fake Gemini service and the photograph.
inline Step gemini_answer() {
    return [](MarcEditorDialog& dialog) {
        orb::testing::WindowCatcher<DescriptionDialog> catcher([](DescriptionDialog* d) {
            auto* box = d->findChild<QPlainTextEdit*>(QStringLiteral("description_text"));
            ASSERT_TRUE(box);
            const QString before = box->toPlainText();
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("gemini_button")), Qt::LeftButton);
            ASSERT_TRUE(orb::testing::wait_until([&] { return box->toPlainText() != before; }));
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("save_button")), Qt::LeftButton);
        });
        click("_on_edit_description_dialog")(dialog);
        EXPECT_EQ(catcher.count(), 1);
    };
}

// The lookup found by what the 650 entry holds: "Wstaw" of its first row, or "Wstaw bezpośrednio".
inline Step descriptor_lookup(bool direct) {
    return [=](MarcEditorDialog& dialog) {
        orb::testing::WindowCatcher<AuthorityLookupDialog> catcher([direct](AuthorityLookupDialog* d) {
            if (!orb::testing::wait_until(
                    [d] { return d->table()->topLevelItemCount() > 0 && d->search_button()->isEnabled(); })) {
                ADD_FAILURE() << "the lookup found nothing";
                d->close_button()->click();
                return;
            }
            d->table()->setCurrentItem(d->table()->topLevelItem(0));
            QTest::mouseClick(direct ? d->direct_insert_button() : d->insert_button(), Qt::LeftButton);
            if (direct) d->close_button()->click();
        });
        click("_open_650_descriptor_search")(dialog);
        EXPECT_EQ(catcher.count(), 1);
    };
}

}  // namespace orb::editor::testing
