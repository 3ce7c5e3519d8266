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
// An entry's line, as the list box shows it: with its indicator prefix when its line shows one.
QString _series_entry_line(const SeriesEntry& entry);
// The entry the form makes (its line "1# $a Lis, Adam $t Seria"), or nothing when it makes none.
std::optional<SeriesEntry> _series_form_entry(EditorForm& form, const QString& tag);
// Shows pairs in the form; indicators that are not both blank also set the tag's indicators.
void _series_fill_form(EditorForm& form, const QString& tag, const SubfieldLine& line);
bool _series_first_indicator_only(const QString& tag);
std::pair<QChar, QChar> _series_normalize_indicators(const QString& tag, QChar ind1, QChar ind2);
// One entry with only the tag's codes and non-empty values; an entry whose line shows its
// indicator gets it normalised, one whose line shows only subfields keeps its field's. Nothing when no
// subfield is left.
std::optional<SeriesEntry> _series_sanitized(const QString& tag, const SeriesEntry& entry);
// "Normalizuj linie": every entry of the tag through _series_sanitized, dropped ones left out. The
// rebuild calls it for each series tag before it writes the fields; works without a window.
void _sanitize_series_text_widget(EditorContext& ctx, const QString& tag);
// Every field of the tag replaced by one field an entry, with the entry's first indicator and a
// blank second one.
void _apply_series_entries(MarcRecord& record, EditorForm& form, const QString& tag);
// "Szablon 800 z 490".
void _490_to_800_template(EditorContext& ctx);

}  // namespace orb::editor
