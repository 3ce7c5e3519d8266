#pragma once
// What each list editor's form makes and how its entries are listed: the builders and normalisers
// that turn a form into an entry, and the line formats of the list boxes. They read the form
// model only, so every rule is testable without a window.
#include <QString>

#include <optional>

#include "ui/editor/editor_form.h"

namespace orb::editor {

// 246: the field the form builds (punctuation included), nothing when all five values are empty.
std::optional<MarcField> _246_make_field_from_ui(EditorForm& form);
QString _246_format_item(const MarcField& field);

// 380: blank indicators and the trimmed $a; nothing when it is empty.
std::optional<MarcField> _mk_380_field(EditorForm& form);
QString _380_format_item(const MarcField& field);

Marc490Item _current_490_item(EditorForm& form);
QString _490_format_item(const Marc490Item& item);

Marc910Item _current_910_item(EditorForm& form);
QString _910_format_item(const Marc910Item& item);

// 045: the subfield the "Podpole" choice stands for ("b" or "c").
QString _045_get_sf(EditorForm& form);
// The trimmed year when it is 1 to 4 decimal digits; otherwise an InputError with the message of
// the year check.
QString _045_validate_year(const QString& year);
QString _045_format_item(const Marc045Item& item);
// The "Podpole" choice of a subfield code.
QString _045_sf_choice(const QString& code);

Marc700Item _current_700_item(EditorForm& form);
QString _700_format_item(const Marc700Item& item);

// 080: the form's entry through _normalized_080_item (the indicator "0" or "1", the texts trimmed).
Marc080Item _080_current_item(EditorForm& form);
Marc080Item _normalized_080_item(const Marc080Item& item);
bool _has_any_080_data(const Marc080Item& item);
QString _080_format_item(const Marc080Item& item);

Marc710Item _current_710_item(EditorForm& form);
QString _710_format_item(const Marc710Item& item);

Marc711Item _current_711_item(EditorForm& form);
bool _has_any_711_data(const Marc711Item& item);
QString _711_format_item(const Marc711Item& item);

Marc730Item _current_730_item(EditorForm& form);
bool _has_any_730_data(const Marc730Item& item);
QString _730_format_item(const Marc730Item& item);

// Subject headings: the heading the tag's form builds with the form-wide indicators, $1 and then
// $2 "DBN" last; nothing when the form holds no value.
std::optional<MarcField> _mk_600_field(EditorForm& form);
std::optional<MarcField> _mk_648_field(const QString& a, const QString& x, const QString& z, const QString& v,
                                       EditorForm& form);
std::optional<MarcField> _mk_650_field(EditorForm& form);
std::optional<MarcField> _mk_651_field(EditorForm& form);
std::optional<MarcField> _mk_655_field(EditorForm& form);
// The builder of a heading tag over its form.
std::optional<MarcField> make_heading_from_form(const QString& tag, EditorForm& form);
// Every subfield but $2, "$a value" joined by blanks; "(puste 650)" for a heading without one.
QString _6xx_format_item(const MarcField& heading);
// Shows a heading in its tag's form (indicators untouched).
void show_heading_in_form(EditorForm& form, const MarcField& heading);

}  // namespace orb::editor
