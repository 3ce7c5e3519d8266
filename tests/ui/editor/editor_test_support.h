#pragma once
// Readable failure messages for the editor's tests.
#include "support/print_text.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "ui/editor/editor_context.h"
#include "ui/editor/marc_editor.h"

namespace orb::editor::testing {

// The tab that holds the widget is shown and the widget takes the focus, as a user's click would.
template <class W>
W* shown_widget(MarcEditorDialog& dialog, const QString& name) {
    EditorContext& ctx = dialog.context();
    W* widget = ctx.widgets.get<W>(name);
    if (!widget) {
        ADD_FAILURE() << "no widget " << name.toStdString();
        return nullptr;
    }
    auto* notebook = ctx.widgets.get<QTabWidget>(QStringLiteral("notebook"));
    for (int i = 0; notebook && i < notebook->count(); ++i) {
        if (notebook->widget(i)->isAncestorOf(widget)) notebook->setCurrentIndex(i);
    }
    QApplication::processEvents();
    widget->setFocus();
    return widget;
}

// A left click on the window's button that calls the handler.
inline void click_handler(MarcEditorDialog& dialog, const QString& handler) {
    auto* button = dialog.context().widgets.get<QPushButton>(handler);
    ASSERT_TRUE(button) << "no button " << handler.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}

}  // namespace orb::editor::testing
