#pragma once
// An editor context with the list editors' controls: a list box per member under its name, a
// button per handler, wired the way the editor window wires them (a button calls the handler of
// its name, a list box's selection change calls its select handler).
#include <gtest/gtest.h>

#include <QDialog>
#include <QListWidget>
#include <QPushButton>

#include <memory>

#include "editor_test_support.h"
#include "ui/editor/editor_lists.h"
#include "ui/editor/editor_parts.h"
#include "ui/ui_test_support.h"

namespace orb::editor::lists_test {

using orb::testing::MessageBoxCatcher;
using orb::testing::sub;
using orb::testing::wait_until;

class ListsHarness {
  public:
    explicit ListsHarness(EditorServices services = {})
        : ctx(std::make_unique<EditorContext>(NewRecordPolicy{}, services)),
          window(std::make_unique<QDialog>()) {
        ctx->window = window.get();
        for (const auto* members : {&entry_list_members(), &heading_list_members(), &series_list_members()}) {
            for (const ListMember& m : *members) {
                auto* box = new QListWidget(window.get());
                box->setObjectName(m.list_box);
                ctx->widgets.add(m.list_box, box);
                const QString select = m.names.select;
                EditorContext* c = ctx.get();
                if (!select.isEmpty())
                    QObject::connect(box, &QListWidget::itemSelectionChanged, box,
                                     [c, select] { c->handlers.call(select); });
            }
        }
        register_list_handlers(*ctx);
        redraw_all_lists(*ctx);
    }

    EditorForm& form() { return ctx->form; }
    void set(const QString& var, const QString& value) { ctx->form.set(var, value); }
    QString value(const QString& var) { return ctx->form.value(var); }

    // Presses the button that calls the handler (one button per handler, made when first pressed).
    void press(const QString& handler) {
        QPushButton*& button = buttons_[handler];
        if (!button) {
            button = new QPushButton(handler, window.get());
            EXPECT_TRUE(ctx->handlers.has(handler)) << handler.toStdString();
            EditorContext* c = ctx.get();
            QObject::connect(button, &QPushButton::clicked, button,
                             [c, handler] { c->handlers.call(handler); });
        }
        button->click();
    }

    QListWidget* box(const QString& name) { return ctx->widgets.get<QListWidget>(name); }
    // Selects the row as a click would (the selection event runs).
    void select(const QString& box_name, int row) { box(box_name)->setCurrentRow(row); }
    QStringList rows(const QString& box_name) {
        QStringList out;
        for (int i = 0; i < box(box_name)->count(); ++i) out.append(box(box_name)->item(i)->text());
        return out;
    }
    int selected(const QString& box_name) { return _selected_index(box(box_name)).value_or(-1); }

    // The window goes first, as the editor's controls go before its model.
    std::unique_ptr<EditorContext> ctx;
    std::unique_ptr<QDialog> window;

  private:
    QHash<QString, QPushButton*> buttons_;
};

inline QString q(const char* text) { return QString::fromUtf8(text); }

}  // namespace orb::editor::lists_test
