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

#include "support/record_builders.h"
#include "ui/editor/editor_context.h"
#include "ui/editor/editor_series.h"
#include "ui/editor/marc_editor.h"
#include "ui/ui_test_support.h"

namespace orb::editor::testing {

// Every row the save requires, in the form the rebuild writes it, so that a test's own fields are
// what it is about.
inline QList<MarcField> required_fields() {
    using orb::testing::df;
    using orb::testing::sub;
    return {
        MarcField::control("001", "VKR1"),
        MarcField::control("008", "240506s2010    pl a          000 1 pol c"),
        df("020", {sub('a', "9788324012345")}),
        df("100", {sub('a', "Lis, Adam,"), sub('e', "autor.")}, '1'),
        df("245", {sub('a', "Koty /"), sub('c', "Adam Lis.")}, '1', '0'),
        df("300", {sub('a', "216 s"), sub('c', "; 24 cm.")}),
        df("336", {sub('a', "tekst"), sub('b', "txt"), sub('2', "rdacontent")}),
        df("337", {sub('a', "bez urządzenia pośredniczącego"), sub('b', "n"), sub('2', "rdamedia")}),
        df("338", {sub('a', "wolumin"), sub('b', "nc"), sub('2', "rdacarrier")}),
        df("380", {sub('a', "Książki")}),
        df("650", {sub('a', "Koty"), sub('2', "DBN")}, ' ', '7'),
        df("655", {sub('a', "Powieść"), sub('2', "DBN")}, ' ', '7'),
        df("710", {sub('a', "Wydawnictwo Kot."), sub('4', "pbl")}, '2'),
        df("080", {sub('a', "821.162.1-3")}, '1'),
    };
}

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
