#pragma once
// The series added entries (800, 810, 811, 830): each tag's fields are subfield lines in a hidden
// text (form.extra_text(tag)), one line a field, shown in the tag's list box and made and edited
// by the tag's form.
#include <QChar>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

#include "ui/editor/editor_context.h"

namespace orb::editor {

// The subfield codes the tag's form has, in form order (a, t and v for a tag without a form).
QString _series_allowed_codes(const QString& tag);
// The entries: the text's lines, trimmed, empty ones left out.
QStringList _series_get_lines(EditorForm& form, const QString& tag);
// Replaces the text by the lines; the list box follows the text.
void _series_set_lines(EditorForm& form, const QString& tag, const QStringList& lines);
// The line the form makes ("1# $a Lis, Adam $t Seria"), or empty text when it makes none.
QString _series_form_to_line(EditorForm& form, const QString& tag);
// Shows a line in the form; a line with indicators of its own also sets the tag's indicators.
void _series_fill_form_from_line(EditorForm& form, const QString& tag, const QString& line);
void _series_fill_form(EditorForm& form, const QString& tag, const SubfieldLine& line);
bool _series_first_indicator_only(const QString& tag);
std::pair<QChar, QChar> _series_normalize_indicators(const QString& tag, QChar ind1, QChar ind2);
// One line with only the tag's codes and non-empty values, its own indicators normalised; nothing
// when no subfield is left.
std::optional<SubfieldLine> _series_sanitized(const QString& tag, const SubfieldLine& line);
// A series line's text: with the form's indicator prefix when it has indicators of its own.
QString _series_line_text(const SubfieldLine& line);
// _series_sanitized over a line read with the line syntax.
std::optional<QString> _series_sanitize_line(const QString& tag, const QString& line);
// Every line of the tag's text through _series_sanitize_line, dropped ones left out. The rebuild
// calls it for each series tag before it writes the fields; works without a window.
void _sanitize_series_text_widget(EditorContext& ctx, const QString& tag);
// "Szablon 800 z 490".
void _490_to_800_template(EditorContext& ctx);

}  // namespace orb::editor
