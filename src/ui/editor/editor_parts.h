#pragma once
// The pieces the editor window is made of, each in its own file, all working on one EditorContext.
// The constructor runs them in this order: init_form, build_ui, _load_from_record,
// register_*_handlers, connect_handlers, redraw_all_lists, refresh_preview.
#include <QString>
#include <QStringList>

#include "ui/editor/editor_context.h"

namespace orb::editor {

// editor_layout.cpp: the notebook of eleven tabs and the bottom bar, every control bound to its
// variable and registered by name.
void build_ui(EditorContext& ctx);
// editor_layout.cpp: connects every registered button and list box to its handler; a button
// without a handler is disabled.
void connect_handlers(EditorContext& ctx);

// editor_load.cpp: the initial values that come from the record (the getters, the prefill) and
// _700_items.
void init_form(EditorContext& ctx, const QString& isbn_prefill);
// editor_load.cpp: fills the forms and lists from the working record.
void _load_from_record(EditorContext& ctx);
// editor_load.cpp: the 008 controls and the copy buttons.
void register_load_handlers(EditorContext& ctx);

// editor_checks.cpp: the tracked rows.
struct TrackedRow {
    QString label;
    QString value;
    bool required = false;
    QString description;
};
void _sync_record_tracked_subfields(EditorContext& ctx);
QList<TrackedRow> _tracked_rows(EditorContext& ctx);
QList<TrackedRow> _get_missing_tracked_subfields(EditorContext& ctx);
QList<TrackedRow> _get_missing_required_subfields(EditorContext& ctx);
// What the 008 entry shows once the preview is refreshed.
enum class Entry008 {
    // The record's 008: after "Odśwież podgląd", whose rebuild read the entry, an entry it did not
    // apply (not 40 characters) gives way to the record's 008 once its warning is written.
    Record,
    // What it holds: after a refused save and the description dialog's rebuild, which leave the
    // cataloguer's text for them to mend, and after a change of the record that read no entry,
    // which says itself what the entry shows (the clean-up tab's).
    AsItStands,
};
// editor_checks.cpp: the completeness list, the mnemonic text and the "Kontrolne" values.
void _refresh_preview(EditorContext& ctx, Entry008 entry = Entry008::Record);
// editor_checks.cpp: the 008 entry shows an 008 of the working record, and remembers it as the
// record's.
void _show_008_in_entry(EditorContext& ctx, const QString& data_008);
// editor_checks.cpp: whether the cataloguer has typed into the 008 entry since it last showed the
// record's 008.
bool _008_entry_typed(const EditorContext& ctx);
// editor_checks.cpp: whether the 008 entry refuses a save, after its rebuild: it holds an 008 the
// cataloguer typed or pasted that is not 40 characters long, which the save would otherwise drop
// for the record's. An entry that shows the 008 an emptied entry saves (brought back by Ctrl+Z, say)
// saves that one.
bool _008_entry_refuses_save(const EditorContext& ctx);
// editor_checks.cpp: the preview's warning of an 008 entry that is not 40 characters long, which a
// save it refuses repeats.
QString _008_length_warning();

// editor_apply.cpp: writes the forms into the working record; on failure the record stays as it
// was and the error's message is thrown as an InputError or ServiceError.
void _apply_to_record(EditorContext& ctx);
// editor_apply.cpp / editor_cleanup.cpp: "Odśwież podgląd", "Zapisz (zamknij)", the 385 buttons,
// the description hook and the clean-up tab.
void register_apply_handlers(EditorContext& ctx);

// editor_lists.cpp: the list editors, headings, series and authority searches.
void register_list_handlers(EditorContext& ctx);
// editor_lists.cpp: every list box shows its list.
void redraw_all_lists(EditorContext& ctx);

}  // namespace orb::editor
