#pragma once
// The series added entries (800, 810, 811, 830): each tag's entries are a list of the form model,
// each entry the field it stands for, shown as a subfield line in the tag's list box and made and
// edited by the tag's form.
#include <QChar>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

#include "ui/editor/editor_context.h"

namespace orb::editor {

// The subfield codes the tag's form has, in form order (a, t and v for a tag without a form).
QString _series_allowed_codes(const QString& tag);
// The entries' lines, as the list box shows them.
QStringList _series_get_lines(EditorForm& form, const QString& tag);
// Replaces the entries by one entry a line, each read from its text; the list box follows.
void _series_set_lines(EditorForm& form, const QString& tag, const QStringList& lines);
// An entry's line: with its indicator prefix when it shows one.
QString _series_entry_line(const SeriesEntry& entry);
// The entry a line stands for: its pairs, and its prefix's indicators when it has one.
SeriesEntry _series_entry_of_line(const QString& line);
// The entry the form makes (a line with the form's indicator prefix), or nothing when it makes none.
std::optional<SeriesEntry> _series_form_entry(EditorForm& form, const QString& tag);
// The line the form makes ("1# $a Lis, Adam $t Seria"), or empty text when it makes none.
QString _series_form_to_line(EditorForm& form, const QString& tag);
// Shows a line in the form; a line with indicators of its own also sets the tag's indicators.
void _series_fill_form_from_line(EditorForm& form, const QString& tag, const QString& line);
void _series_fill_form(EditorForm& form, const QString& tag, const SubfieldLine& line);
bool _series_first_indicator_only(const QString& tag);
std::pair<QChar, QChar> _series_normalize_indicators(const QString& tag, QChar ind1, QChar ind2);
// One entry with only the tag's codes and non-empty values; an entry that shows its prefix gets
// its indicators normalised, a loaded one keeps its field's. Nothing when no subfield is left.
std::optional<SeriesEntry> _series_sanitized(const QString& tag, const SeriesEntry& entry);
// _series_sanitized over a line read with the line syntax.
std::optional<QString> _series_sanitize_line(const QString& tag, const QString& line);
// "Normalizuj linie": every entry of the tag through _series_sanitized, dropped ones left out. The
// rebuild calls it for each series tag before it writes the fields; works without a window.
void _sanitize_series_text_widget(EditorContext& ctx, const QString& tag);
// Every field of the tag replaced by one field an entry; an entry without indicators of its own
// takes the tag's "Wskaźnik 1" and a blank second indicator.
void _apply_series_entries(MarcRecord& record, EditorForm& form, const QString& tag);
// "Szablon 800 z 490".
void _490_to_800_template(EditorContext& ctx);

}  // namespace orb::editor
