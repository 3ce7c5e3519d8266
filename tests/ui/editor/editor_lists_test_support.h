#pragma once
// The editor window for the list editors' tests: buttons are pressed and list rows selected on the
// window's own controls, found by the names the window gives them.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

#include <memory>

#include "editor_test_support.h"
#include "ui/editor/editor_lists.h"
#include "ui/editor/editor_parts.h"
#include "ui/editor/marc_editor.h"
#include "ui/ui_test_support.h"

namespace orb::editor::lists_test {

using orb::testing::MessageBoxCatcher;
using orb::testing::sub;
using orb::testing::wait_until;

class ListsHarness {
  public:
    explicit ListsHarness(EditorServices services = {}) {
        MarcEditorArgs args;
        args.mode = QStringLiteral("create");
        args.services = std::move(services);
        window = std::make_unique<MarcEditorDialog>(nullptr, std::move(args));
        ctx = &window->context();
    }
    // The editor opened on a record.
    explicit ListsHarness(const MarcRecord& record) {
        MarcEditorArgs args;
        args.record = record;
        window = std::make_unique<MarcEditorDialog>(nullptr, std::move(args));
        ctx = &window->context();
    }

    EditorForm& form() { return ctx->form; }
    void set(const QString& var, const QString& value) { ctx->form.set(var, value); }
    QString value(const QString& var) { return ctx->form.value(var); }

    // Clicks the window's button that calls the handler; it must be there and enabled.
    void press(const QString& handler) {
        QPushButton* button = ctx->widgets.get<QPushButton>(handler);
        ASSERT_TRUE(button) << "no button " << handler.toStdString();
        ASSERT_TRUE(button->isEnabled()) << "disabled " << handler.toStdString();
        button->click();
    }

    QListWidget* box(const QString& name) { return ctx->widgets.get<QListWidget>(name); }
    // Selects the row as a click would: the window's selection event runs.
    void select(const QString& box_name, int row) { box(box_name)->setCurrentRow(row); }
    QStringList rows(const QString& box_name) {
        QStringList out;
        for (int i = 0; i < box(box_name)->count(); ++i) out.append(box(box_name)->item(i)->text());
        return out;
    }
    int selected(const QString& box_name) { return _selected_index(box(box_name)).value_or(-1); }
    // No row chosen, as the editor's own buttons leave a list (a user cannot empty the choice).
    void choose_no_row(const QString& box_name) {
        const QSignalBlocker quiet(box(box_name));
        box(box_name)->clearSelection();
    }

    std::unique_ptr<MarcEditorDialog> window;
    EditorContext* ctx = nullptr;  // the window's
};

inline QString q(const char* text) { return QString::fromUtf8(text); }

}  // namespace orb::editor::lists_test
