#pragma once
// The 008 controls of the "Kontrolne" tab and the copy buttons of "Opis", "Uwagi" and "Lokalne".
// The handlers of register_load_handlers, callable without a window.
#include <array>
#include <string_view>

#include "ui/editor/editor_context.h"

namespace orb::editor {

// One 008 position control: its variable, the first position it shows and how many.
struct Control008Def {
    std::u16string_view var;
    int position;
    int length;
};
// In position order. One-character controls show a blank as "@"; in them and in 24-27 an "@"
// stands for a blank when a 008 is built.
inline constexpr std::array<Control008Def, 16> CONTROLS_008{{
    {u"_008_type_date", 6, 1},
    {u"_008_date1", 7, 4},
    {u"_008_date2", 11, 4},
    {u"_008_place", 15, 3},
    {u"_008_illus", 18, 1},
    {u"_008_audience", 22, 1},
    {u"_008_form_item", 23, 1},
    {u"_008_nature", 24, 4},
    {u"_008_conf", 29, 1},
    {u"_008_fest", 30, 1},
    {u"_008_index", 31, 1},
    {u"_008_lit", 33, 1},
    {u"_008_bio", 34, 1},
    {u"_008_lang", 35, 3},
    {u"_008_translit", 38, 1},
    {u"_008_source", 39, 1},
}};

// Fills the controls from the 008 entry when it holds exactly 40 characters; otherwise they keep
// their values.
void _load_008_controls_from_full(EditorContext& ctx);
// "Zbuduj 008 z kontrolek": the 008 entry gets the 008 the controls describe (today's date at
// 00-05, "|" at 28). The record does not change.
void _build_008_from_controls(EditorContext& ctx);
// "Zastosuj 008 (pełne)": the record's 008 becomes the entry's text. Throws the setter's
// InputError for a text that is not 40 characters long; the record then keeps its 008.
void _apply_full_008(EditorContext& ctx);

// The copy buttons; each replaces the whole content of its target and shows no message.
void _copy_020_to_920(EditorContext& ctx);
void _copy_clipboard_to_520(EditorContext& ctx);
void _copy_clipboard_to_970(EditorContext& ctx);
void _copy_520_to_970(EditorContext& ctx);
void _copy_clipboard_to_970b(EditorContext& ctx);

}  // namespace orb::editor
