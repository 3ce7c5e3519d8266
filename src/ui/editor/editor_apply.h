#pragma once
// The rebuild's own rules, beside _apply_to_record (editor_parts.h): the punctuation of the fields
// the editor builds itself, the text boxes of subfield lines and the final sort. QtCore only, so the
// rules are testable on a form model without a window.
#include <QList>
#include <QString>
#include <optional>

#include "marc/marc_record.h"
#include "ui/editor/editor_context.h"
#include "ui/editor/editor_form.h"
#include "ui/editor/editor_parts.h"

namespace orb::editor {

// The meeting rule of 111 and 711 over $a, $n, $d, $c, $e and $1. A 111 trims every finished value;
// a 711 keeps the blank that ends $a before the parenthesised group or $e. Values of blanks only are
// never written.
struct MeetingValues {
    QString a, n, d, c, e, k1;
};
QList<SubfieldPair> _meeting_subfields(const MeetingValues& values, bool trim_finished);

// The uniform-title rule of 130, 240 and 730: the non-empty pairs in the given order, each closed with
// a period but "," before a $p, then $1 when given.
QList<SubfieldPair> _isbd_uniform_title(const QList<SubfieldPair>& pairs,
                                        const QString& authority_number = {});

// Every field of the tag becomes one field per non-empty line of the text, read as a subfield line
// with optional indicators: a line's indicators are what its text says, its prefix's ("##" two
// blanks) or two blanks without one. The tag's own box (385) that reads exactly as the load wrote
// it gives the loaded fields instead. A line the reader refuses, or an indicator no record can
// hold, throws InputError naming the line (its number, empty lines counted, and its text) and what
// to write; the record is then left as it was.
void _apply_repeatable_from_text(MarcRecord& record, EditorForm& form, const QString& tag,
                                 const QString& text);

// Numeric tags first, in numeric order, then the others; equal tags keep their order.
void _sort_record_fields_numeric(MarcRecord& record);

}  // namespace orb::editor

namespace orb::editor {

// --- editor_save.cpp: the handlers around the rebuild ---

// "Odśwież podgląd": rebuild, then the preview; a failed rebuild shows its box and leaves the preview.
// The description dialog's rebuild keeps the 008 entry as it stands.
void _apply_and_refresh(EditorContext& ctx, Entry008 entry = Entry008::Record);
// "Zapisz (zamknij)": rebuild, the required rows, the ISO 2709 bytes, the result, close.
void _on_save(EditorContext& ctx);
// The trimmed line at the end of the text box, on a line of its own when the box holds any text.
void _append_line(TextVar& text_box, const QString& line);
// "Dodaj grupę" and "Dodaj wiek": one 385 line for the chosen audience.
void _extra_add_385_group(EditorContext& ctx);
void _extra_add_385_age(EditorContext& ctx);
// "Edytuj opis (Gemini)": the description dialog over the description box, then the rebuild.
void _on_edit_description_dialog(EditorContext& ctx);

// --- editor_cleanup.cpp: the "Czyszczenie" tab ---

inline constexpr const char* JUNK_TAB_TITLE = "Czyszczenie";

// What a row shows of a field: a control field's data, else the indicators ("#" for a blank), a
// blank and the subfield tokens.
QString _junk_field_body(const MarcField& field);
// The whole row: the tag ("???" without one), two blanks and the body.
QString _junk_row_text(const MarcField& field);
bool _junk_is_control_tag(const QString& tag);
// The field the edit row makes, or nothing. With `written_pairs` (the edited field's own subfields,
// for a body left as the row showed it) a data field takes those pairs instead of reading the body.
// A body the line reader refuses throws InputError naming the field and what to write.
std::optional<MarcField> _junk_build_field(const QString& tag, const QString& indicators, const QString& body,
                                           const std::optional<QList<SubfieldPair>>& written_pairs = {});

void _junk_refresh_list(EditorContext& ctx);
void _junk_on_select(EditorContext& ctx);
void _junk_select_all(EditorContext& ctx);
void _junk_delete_selected(EditorContext& ctx);
void _junk_clear_edit(EditorContext& ctx);
void _junk_save_edit(EditorContext& ctx);
// The notebook's tab change: the clean-up list is listed again when its tab is chosen.
void _on_nb_tab_changed(EditorContext& ctx, int index);
void register_cleanup_handlers(EditorContext& ctx);

}  // namespace orb::editor
