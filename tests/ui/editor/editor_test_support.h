#pragma once
// Readable failure messages for the editor's tests.
#include "support/print_text.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <optional>
#include <vector>

#include "ui/editor/editor_context.h"
#include "ui/editor/editor_series.h"
#include "ui/editor/marc_editor.h"
#include "ui/ui_test_support.h"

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

// One thing a user does in the editor's window.
using Step = std::function<void(MarcEditorDialog&)>;

// Opens the editor on the record, takes the steps in order and then clicks "Zapisz (zamknij)"; the
// saved record, or nothing when the save did not close the window. Every box shown is a failure.
inline std::optional<MarcRecord> saved_through_window(const MarcRecord& record,
                                                      const std::vector<Step>& steps = {}) {
    orb::testing::MessageBoxCatcher boxes;
    MarcEditorArgs args;
    args.record = record;
    MarcEditorDialog dialog(nullptr, args);
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog)) return std::nullopt;
    for (const Step& step : steps) step(dialog);
    click_handler(dialog, QStringLiteral("_on_save"));
    for (const orb::testing::SeenBox& box : boxes.seen())
        ADD_FAILURE() << "box " << box.title.toStdString() << ": " << box.text.toStdString();
    if (!dialog.result()) return std::nullopt;
    return dialog.result()->record;
}

// The lines of a series tag's entries, as its list box shows them.
inline QStringList series_lines(EditorForm& form, const QString& tag) {
    QStringList lines;
    for (const SeriesEntry& entry : *form.series_list(tag)) lines.append(_series_entry_line(entry));
    return lines;
}

}  // namespace orb::editor::testing
