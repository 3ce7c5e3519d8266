#include "ui/editor/editor_lists.h"

#include <QHash>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVariant>

#include "platform/errors.h"
#include "ui/editor/editor_parts.h"
#include "ui/editor/editor_search.h"
#include "ui/message_boxes.h"

namespace orb::editor {

namespace {

QListWidget* list_box_of(EditorContext& ctx, const ListMember& member) {
    return ctx.widgets.get<QListWidget>(member.list_box);
}

// The row within the entries that the list box has selected, or nothing.
std::optional<int> selected_entry(EditorContext& ctx, const ListMember& member) {
    const std::optional<int> row = _selected_index(list_box_of(ctx, member));
    if (!row || *row >= member.ops.count(ctx)) return std::nullopt;
    return row;
}

// Selects the row without raising the list box's selection event.
void select_quietly(EditorContext& ctx, const ListMember& member, int row, bool scroll) {
    QListWidget* box = list_box_of(ctx, member);
    if (!box || row < 0 || row >= box->count()) return;
    const QSignalBlocker blocker(box);
    box->clearSelection();
    box->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    if (scroll) box->scrollToItem(box->item(row));
    box->viewport()->update();
}

void deselect_quietly(EditorContext& ctx, const ListMember& member) {
    if (QListWidget* box = list_box_of(ctx, member)) {
        const QSignalBlocker blocker(box);
        box->clearSelection();
    }
}

// Each row of a list box of entries with an identity carries it, so that a redraw finds the chosen
// entry again wherever the change put it.
constexpr int ENTRY_ID_ROLE = Qt::UserRole + 1;

void changed(EditorContext& ctx, const ListMember& member) {
    if (member.after_change) member.after_change(ctx);
}

// The form bound to the row: the row's entry shown in it, every value the entry fills starting its
// controls' history afresh, so that no Ctrl+Z brings back what another row (or no row) put there.
// `keep_text`: the form keeps what it holds, only its history starts afresh.
void bind_form_to_row(EditorContext& ctx, const ListMember& member, int row, bool keep_text) {
    const FreshHistory fresh(ctx.steps);
    if (!keep_text) {
        member.ops.show(ctx, row);
        return;
    }
    QHash<QString, QString> held;
    for (const QString& name : ctx.form.var_names()) held.insert(name, ctx.form.value(name));
    member.ops.show(ctx, row);
    for (const QString& name : ctx.form.var_names()) {
        const QString before = held.value(name);
        if (ctx.form.value(name) != before) ctx.form.set(name, before);
    }
}

void register_member(EditorContext& ctx, const ListMember& member) {
    const ListMember* m = &member;  // the tables live as long as the program
    EditorContext* c = &ctx;
    const std::pair<QString, std::function<void()>> handlers[] = {
        {member.names.redraw, [c, m] { list_redraw(*c, *m); }},
        {member.names.select, [c, m] { list_select(*c, *m); }},
        {member.names.add, [c, m] { list_add(*c, *m); }},
        {member.names.update, [c, m] { list_update(*c, *m); }},
        {member.names.remove, [c, m] { list_remove(*c, *m); }},
        {member.names.clear, [c, m] { list_clear_form(*c, *m); }},
    };
    for (const auto& [name, handler] : handlers) {
        if (!name.isEmpty()) set_guarded_handler(ctx, name, handler);
    }
    // The list box follows its entries whoever changes them (the load, the rebuild, the
    // verifications, the buttons).
    if (!member.list_name.isEmpty()) {
        QObject::connect(&ctx.form, &EditorForm::list_changed, &ctx.form, [c, m](const QString& name) {
            if (name == m->list_name) list_redraw(*c, *m);
        });
    }
    keep_choice_through_deselection(list_box_of(ctx, member));
    if (member.extras) member.extras(ctx, member);
}

template <class F>
void for_each_member(F&& f) {
    for (const auto* members : {&entry_list_members(), &heading_list_members(), &series_list_members()}) {
        for (const ListMember& member : *members) f(member);
    }
}

}  // namespace

std::optional<int> _selected_index(const QListWidget* list_box) {
    if (!list_box) return std::nullopt;
    int first = -1;
    for (int row = 0; row < list_box->count(); ++row) {
        if (list_box->item(row)->isSelected()) {
            first = row;
            break;
        }
    }
    if (first < 0) return std::nullopt;
    return first;
}

void set_guarded_handler(EditorContext& ctx, const QString& name, std::function<void()> handler) {
    EditorContext* c = &ctx;
    ctx.handlers.set(name, [c, handler = std::move(handler)] {
        try {
            handler();
        } catch (const UserError& e) {
            show_error(c->window, QStringLiteral("Błąd"), e.message());
        }
    });
}

QString rstrip_chars(const QString& text, const QString& chars) {
    const bool blanks = chars.contains(QLatin1Char(' '));
    qsizetype end = text.size();
    while (end > 0 && ((blanks && text.at(end - 1).isSpace()) || chars.contains(text.at(end - 1)))) --end;
    return text.left(end);
}

QString close_value(const QString& text) { return _isbd_terminal(text) ? text : text + QLatin1Char('.'); }

const ListMember* find_list_member(const QString& tag) {
    const ListMember* found = nullptr;
    for_each_member([&](const ListMember& member) {
        if (!found && member.tag == tag) found = &member;
    });
    return found;
}

void list_add(EditorContext& ctx, const ListMember& member) {
    std::optional<ListEntry> entry = member.ops.make(ctx);
    if (!entry || !member.ops.has_data(*entry) || !member.ops.addable(ctx, *entry)) return;
    member.ops.append(ctx, std::move(*entry));
    changed(ctx, member);
    if (member.rules.select_added) {
        const int added = member.ops.count(ctx) - 1;
        select_quietly(ctx, member, added, true);
        if (!member.rules.clear_after_add) bind_form_to_row(ctx, member, added, true);
    } else {
        // The form made the new entry: it no longer stands for the row chosen before.
        deselect_quietly(ctx, member);
    }
    if (member.rules.clear_after_add) list_clear_form(ctx, member);
}

void list_update(EditorContext& ctx, const ListMember& member) {
    const std::optional<int> row = selected_entry(ctx, member);
    if (!row) return;
    std::optional<ListEntry> entry = member.ops.make(ctx);
    if (!entry) return;
    if (!member.ops.has_data(*entry) && !member.rules.update_takes_empty) return;
    member.ops.replace(ctx, *row, std::move(*entry));
    changed(ctx, member);
    // The form stays bound to the row it updated (the new entry may have a new identity).
    select_quietly(ctx, member, *row, false);
    if (member.rules.show_after_update) member.ops.show(ctx, *row);
}

void list_remove(EditorContext& ctx, const ListMember& member) {
    const std::optional<int> row = selected_entry(ctx, member);
    if (!row) return;
    member.ops.remove(ctx, *row);
    changed(ctx, member);
    // The chosen entry is gone; no other row takes its place.
    deselect_quietly(ctx, member);
    if (member.rules.clear_after_remove) list_clear_form(ctx, member);
}

void list_clear_form(EditorContext& ctx, const ListMember& member) {
    for (const FormReset& reset : member.cleared) ctx.form.set(reset.var, reset.value);
    if (!member.rules.clear_deselects) return;
    if (QListWidget* box = list_box_of(ctx, member)) {
        const QSignalBlocker blocker(box);
        box->clearSelection();
    }
}

// A selection emptied by the user (keep_choice_through_deselection gives it back at once) chooses
// nothing and leaves the form as it is.
void list_select(EditorContext& ctx, const ListMember& member) {
    if (const std::optional<int> row = selected_entry(ctx, member))
        bind_form_to_row(ctx, member, *row, false);
}

void list_redraw(EditorContext& ctx, const ListMember& member) {
    QListWidget* box = list_box_of(ctx, member);
    if (!box) return;
    const std::optional<int> chosen = _selected_index(box);
    const QVariant chosen_id = chosen ? box->item(*chosen)->data(ENTRY_ID_ROLE) : QVariant();
    const int scrolled = box->verticalScrollBar()->value();
    const int count = member.ops.count(ctx);
    const QSignalBlocker blocker(box);
    box->clear();
    std::optional<int> again;
    for (int row = 0; row < count; ++row) {
        auto* item = new QListWidgetItem(member.ops.line(ctx, row), box);
        if (!member.ops.id) continue;
        const FieldId id = member.ops.id(ctx, row);
        item->setData(ENTRY_ID_ROLE, QVariant::fromValue<quint64>(id));
        if (chosen_id.isValid() && chosen_id.value<quint64>() == id) again = row;
    }
    // Entries without an identity: the change that moved them says where (a removal, the series'
    // normalisation); every other keeps the chosen one at its position.
    if (!member.ops.id && chosen && *chosen < count) again = chosen;
    if (again) box->setCurrentRow(*again, QItemSelectionModel::ClearAndSelect);
    box->verticalScrollBar()->setValue(scrolled);
}

std::optional<int> list_chosen_row(EditorContext& ctx, const ListMember& member) {
    return selected_entry(ctx, member);
}

void list_choose_quietly(EditorContext& ctx, const ListMember& member, std::optional<int> row) {
    if (row && *row >= 0 && *row < member.ops.count(ctx))
        select_quietly(ctx, member, *row, false);
    else
        deselect_quietly(ctx, member);
}

void keep_choice_through_deselection(QListWidget* list_box) {
    if (!list_box) return;
    // The editor's own code changes the selection with the list box's signals blocked; what reaches
    // here unblocked comes from a click or a key. The list box's own selection event has run by
    // then (it reaches the handlers first and finds no row); the rows come back without it.
    QObject::connect(list_box->selectionModel(), &QItemSelectionModel::selectionChanged, list_box,
                     [list_box](const QItemSelection&, const QItemSelection& deselected) {
                         if (list_box->signalsBlocked() || deselected.isEmpty() ||
                             list_box->selectionModel()->hasSelection())
                             return;
                         const QSignalBlocker quiet(list_box);
                         list_box->selectionModel()->select(deselected, QItemSelectionModel::Select);
                     });
}

void register_list_handlers(EditorContext& ctx) {
    for_each_member([&](const ListMember& member) { register_member(ctx, member); });
    register_search_handlers(ctx);
}

void redraw_all_lists(EditorContext& ctx) {
    for_each_member([&](const ListMember& member) { list_redraw(ctx, member); });
}

}  // namespace orb::editor
