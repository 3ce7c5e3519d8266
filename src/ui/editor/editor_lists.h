#pragma once
// The list editors: one engine for every repeatable field the editor edits an entry at a time
// (246, 380, 490, 910, 336, 045, 700, 080, 710, 711, 730), the subject heading lists (600 to 655)
// and the series added entries (800 to 830). A member is a definition: where its entries live,
// how its form makes an entry and shows one, its line, the names of its handlers and its rules;
// the engine runs "Dodaj", "Aktualizuj", "Usuń", clearing, selecting and redrawing for all.
#include <QList>
#include <QString>
#include <QStringList>

#include <any>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "ui/editor/editor_context.h"

class QListWidget;

namespace orb::editor {

// The handlers a member registers, by the names its buttons and list box call; an empty name
// registers nothing (336 has no select, 246 no clear).
struct ListHandlerNames {
    QString redraw{}, select{}, add{}, update{}, remove{}, clear{};
};

// Where the members differ in behaviour.
struct ListRules {
    bool clear_after_add = true;
    bool clear_after_remove = true;
    // "Aktualizuj" with a form the emptiness test finds empty still replaces the entry (the
    // rebuild skips it later); otherwise it does nothing.
    bool update_takes_empty = false;
    // "Aktualizuj" (which keeps its row chosen in every list) then shows the new entry in the form.
    bool show_after_update = false;
    // "Dodaj" selects the new row and scrolls it into view; otherwise it leaves no row chosen.
    bool select_added = false;
    // Clearing the form also clears the list selection.
    bool clear_deselects = false;
};

// A form value and what clearing the form leaves in it.
struct FormReset {
    QString var{};
    QString value{};
};

// The made entry, of the member's own item type.
using ListEntry = std::any;

// What the engine asks of a member's entries, whatever they are held as.
struct ListOps {
    std::function<int(EditorContext&)> count;
    // The identity of the entry at the row, for entries that have one (fields: 246, 380, the
    // headings); empty for the others, whose rows are found again by their position.
    std::function<FieldId(EditorContext&, int row)> id;
    std::function<QString(EditorContext&, int row)> line;
    // Shows the entry at the row in the form.
    std::function<void(EditorContext&, int row)> show;
    // The entry the form makes; nothing when it makes none. May throw InputError (its message is
    // shown in a box titled "Błąd" and nothing changes).
    std::function<std::optional<ListEntry>(EditorContext&)> make;
    // The emptiness test: false for an entry that "Dodaj" ignores.
    std::function<bool(const ListEntry&)> has_data;
    // A further refusal of "Dodaj" (the 380 duplicate).
    std::function<bool(EditorContext&, const ListEntry&)> addable;
    std::function<void(EditorContext&, ListEntry)> append;
    std::function<void(EditorContext&, int row, ListEntry)> replace;
    std::function<void(EditorContext&, int row)> remove;
};

struct ListMember {
    QString tag{};
    // The list's name as EditorForm::list_changed reports it.
    QString list_name{};
    QString list_box{};  // the QListWidget's name in ctx.widgets
    ListHandlerNames names{};
    ListRules rules{};
    std::vector<FormReset> cleared{};
    ListOps ops{};
    // Runs after every change the engine makes to the entries (336 keeps its label in step).
    std::function<void(EditorContext&)> after_change{};
    // Registers what the member has beyond the common operations.
    std::function<void(EditorContext&, const ListMember&)> extras{};
};

// Ops over a QList<T> of the form model; every change is announced with the list's name.
template <class T>
struct ListItems {
    QList<T> EditorForm::*list = nullptr;
    std::function<std::optional<T>(EditorContext&)> make{};
    std::function<void(EditorContext&, const T&)> show{};
    std::function<QString(const T&)> line{};
    std::function<bool(const T&)> has_data = {};                                // empty: every made entry
    std::function<bool(EditorContext&, const T&)> addable = {};                 // empty: every entry
    std::function<T(const T&)> into_list = [](const T& item) { return item; };  // headings: a new identity
};

template <class T>
ListOps list_ops(const QString& list_name, ListItems<T> items) {
    auto entries = [list = items.list](EditorContext& ctx) -> QList<T>& { return ctx.form.*list; };
    auto changed = [list_name](EditorContext& ctx) { ctx.form.notify_list_changed(list_name); };
    ListOps ops;
    ops.count = [entries](EditorContext& ctx) { return int(entries(ctx).size()); };
    if constexpr (std::is_same_v<T, MarcField>)
        ops.id = [entries](EditorContext& ctx, int row) { return entries(ctx).at(row).id(); };
    ops.line = [entries, line = items.line](EditorContext& ctx, int row) {
        return line(entries(ctx).at(row));
    };
    ops.show = [entries, show = items.show](EditorContext& ctx, int row) { show(ctx, entries(ctx).at(row)); };
    ops.make = [make = items.make](EditorContext& ctx) -> std::optional<ListEntry> {
        std::optional<T> item = make(ctx);
        if (!item) return std::nullopt;
        return ListEntry(std::move(*item));
    };
    ops.has_data = [has = items.has_data](const ListEntry& e) {
        return !has || has(std::any_cast<const T&>(e));
    };
    ops.addable = [ok = items.addable](EditorContext& ctx, const ListEntry& e) {
        return !ok || ok(ctx, std::any_cast<const T&>(e));
    };
    ops.append = [entries, changed, into = items.into_list](EditorContext& ctx, ListEntry e) {
        entries(ctx).append(into(std::any_cast<const T&>(e)));
        changed(ctx);
    };
    ops.replace = [entries, changed, into = items.into_list](EditorContext& ctx, int row, ListEntry e) {
        entries(ctx)[row] = into(std::any_cast<const T&>(e));
        changed(ctx);
    };
    ops.remove = [entries, changed](EditorContext& ctx, int row) {
        entries(ctx).removeAt(row);
        changed(ctx);
    };
    return ops;
}

// The members of each piece.
const std::vector<ListMember>& entry_list_members();    // 246 ... 730
const std::vector<ListMember>& heading_list_members();  // 600, 648, 650, 651, 655
const std::vector<ListMember>& series_list_members();   // 800, 810, 811, 830
// The member of a tag ("246", "650", "800"), or nullptr.
const ListMember* find_list_member(const QString& tag);

// The engine's operations, as the buttons run them.
void list_add(EditorContext& ctx, const ListMember& member);
void list_update(EditorContext& ctx, const ListMember& member);
void list_remove(EditorContext& ctx, const ListMember& member);
void list_clear_form(EditorContext& ctx, const ListMember& member);
void list_select(EditorContext& ctx, const ListMember& member);
// Redraws the list box from the entries; the row chosen before stays chosen while its entry is still
// listed (found by its identity, or else at its position), without being shown in the form afresh.
void list_redraw(EditorContext& ctx, const ListMember& member);

// The chosen row, when it stands for an entry.
std::optional<int> list_chosen_row(EditorContext& ctx, const ListMember& member);
// Chooses the row (nothing: no row) without raising the selection event, so the form stays as it
// is; one that changes a list's entries itself says this way which row its form now stands for.
void list_choose_quietly(EditorContext& ctx, const ListMember& member, std::optional<int> row);
// A list box whose choice only another row changes: whatever empties its selection from outside the
// editor's own code (a click in the empty area below the rows, a Ctrl+click or Ctrl+Space on the
// chosen row) is taken back at once, quietly, so the chosen row and its form stay as they were.
void keep_choice_through_deselection(QListWidget* list_box);

// The first selected row of a list box, or nothing (also when there is no list box).
std::optional<int> _selected_index(const QListWidget* list_box);
// Registers the handler under the name; a UserError it throws is shown in a box titled "Błąd".
void set_guarded_handler(EditorContext& ctx, const QString& name, std::function<void()> handler);

// Text helpers of the builders: every trailing character of `chars` removed (" " stands for any
// white space); closing appends "." unless the value is terminal (_isbd_terminal).
QString rstrip_chars(const QString& text, const QString& chars);
QString close_value(const QString& text);

}  // namespace orb::editor
