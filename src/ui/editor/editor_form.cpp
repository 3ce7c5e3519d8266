/*
 * Builds the editor's form model: one named text variable per control, plus records of loaded line
 * boxes and picked indicators. The constructor creates variables in a fixed order: the FORM_VARS
 * table first, then one per series subfield code, two per indicator-default tag, and one per
 * extra-text tag. It keeps each name once in the map and once in order_, so var_names returns
 * creation order. The accessors ind_default, series_var and extra_text rebuild the same ":" names
 * the constructor made, so both must use one format; an unknown name throws std::logic_error.
 */
#include "ui/editor/editor_form.h"

#include <algorithm>
#include <stdexcept>

namespace orb::editor {

namespace {

// clang-format off
constexpr FormVarDef FORM_VAR_TABLE[] = {
    // "Opis"
    {u"isbn_var", u""}, {u"isbn920_var", u""},
    {u"lang_a_var", u""}, {u"lang_h_var", u""}, {u"ind041_1_var", u"0"},
    {u"_044_var", u""},
    {u"title_var", u""}, {u"medium_245_h_var", u""}, {u"subtitle_var", u""}, {u"part_245_n_var", u""},
    {u"part_245_p_var", u""}, {u"resp_var", u""}, {u"subtitle_sep_245_var", u":"},
    {u"ind245_1_var", u"0"}, {u"ind245_2_var", u"0"},
    {u"t240_a", u""}, {u"t240_l", u""}, {u"t240_n", u""}, {u"t240_p", u""}, {u"t240_k", u""},
    {u"t240_s", u""}, {u"t240_f", u""}, {u"ind240_1_var", u"0"}, {u"ind240_2_var", u""},
    {u"_246_ind1_var", u"1"}, {u"_246_ind2_var", u"0"},
    {u"_246_a_var", u""}, {u"_246_b_var", u""}, {u"_246_n_var", u""}, {u"_246_p_var", u""}, {u"_246_i_var", u""},
    {u"ed250_a", u""}, {u"ed250_b", u""},
    {u"place_var", u""}, {u"publisher_var", u""}, {u"year_var", u""},
    {u"phys300_a_var", u""}, {u"phys300_b_var", u""}, {u"phys300_c_var", u""}, {u"phys300_e_var", u""},
    {u"_710_ind1_var", u"2"}, {u"_710_ind2_var", u""},
    {u"_710_a_var", u""}, {u"_710_b_var", u""}, {u"_710_t_var", u""}, {u"_710_e_var", u""}, {u"_710_1_var", u""},
    {u"_710_4_var", u"pbl"},
    // "Autorzy"
    {u"author_100_a", u""}, {u"author_100_b", u""}, {u"author_100_c", u""}, {u"author_100_d", u""},
    {u"author_100_e", u""}, {u"author_100_1", u""}, {u"author_100_ind1", u"0"},
    {u"corp_110_ind1", u"2"}, {u"corp_110_a", u""}, {u"corp_110_b", u""}, {u"corp_110_n", u""},
    {u"corp_110_d", u""}, {u"corp_110_c", u""}, {u"corp_110_1", u""},
    {u"meet_111_ind1", u"2"}, {u"meet_111_a", u""}, {u"meet_111_n", u""}, {u"meet_111_d", u""},
    {u"meet_111_c", u""}, {u"meet_111_e", u""}, {u"meet_111_1", u""},
    {u"utitle_130_ind1", u"0"}, {u"utitle_130_a", u""}, {u"utitle_130_n", u""}, {u"utitle_130_p", u""},
    {u"utitle_130_k", u""}, {u"utitle_130_l", u""}, {u"utitle_130_f", u""}, {u"utitle_130_1", u""},
    {u"_700_a_var", u""}, {u"_700_b_var", u""}, {u"_700_c_var", u""}, {u"_700_d_var", u""}, {u"_700_e_var", u""},
    {u"_700_t_var", u""}, {u"_700_n_var", u""}, {u"_700_p_var", u""}, {u"_700_1_var", u""},
    {u"_700_ind1_var", u"1"}, {u"_700_ind2_var", u""},
    {u"_711_ind1_var", u"2"}, {u"_711_ind2_var", u""},
    {u"_711_a_var", u""}, {u"_711_n_var", u""}, {u"_711_d_var", u""}, {u"_711_c_var", u""}, {u"_711_e_var", u""},
    {u"_711_1_var", u""},
    {u"_730_ind1_var", u"0"}, {u"_730_ind2_var", u""},
    {u"_730_a_var", u""}, {u"_730_n_var", u""}, {u"_730_p_var", u""}, {u"_730_l_var", u""}, {u"_730_f_var", u""},
    {u"_730_k_var", u""}, {u"_730_1_var", u""},
    // "Serie" (the series forms come from SERIES_FORMS)
    {u"_490_a_var", u""}, {u"_490_v_var", u""}, {u"_490_ind1_var", u"1"},
    // "RDA"
    {u"_rda336_sel_var", u""}, {u"_rda336_label", u""}, {u"_rda337_label", u""}, {u"_rda338_label", u""},
    // "Hasła"
    {u"ind045_1_var", u"0"}, {u"_045_sf_var", u"b"}, {u"_045_b_var", u""},
    {u"ind600_1_var", u"1"}, {u"ind600_2_var", u"7"},
    {u"_600_a_var", u""}, {u"_600_b_var", u""}, {u"_600_c_var", u""}, {u"_600_d_var", u""}, {u"_600_1_var", u""},
    {u"_600_t_var", u""}, {u"_600_x_var", u""}, {u"_600_z_var", u""}, {u"_600_y_var", u""}, {u"_600_v_var", u""},
    {u"ind648_1_var", u""}, {u"ind648_2_var", u"7"},
    {u"_648_a_var", u""}, {u"_648_x_var", u""}, {u"_648_z_var", u""}, {u"_648_v_var", u""},
    {u"ind650_1_var", u""}, {u"ind650_2_var", u"7"},
    {u"_650_a_var", u""}, {u"_650_x_var", u""}, {u"_650_1_var", u""},
    {u"ind651_1_var", u""}, {u"ind651_2_var", u"7"},
    {u"_651_a_var", u""}, {u"_651_x_var", u""}, {u"_651_y_var", u""}, {u"_651_v_var", u""}, {u"_651_1_var", u""},
    {u"ind655_1_var", u""}, {u"ind655_2_var", u"7"},
    {u"_655_a_var", u""}, {u"_655_x_var", u""}, {u"_655_v_var", u""}, {u"_655_1_var", u""},
    {u"_910_a_var", u""}, {u"_910_a_pick_var", u""},
    // "Uwagi"
    {u"desc_var", u""},
    {u"desc_text", u""},
    {u"_note_500_text", u""}, {u"_note_501_text", u""}, {u"_note_504_text", u""}, {u"_note_505_text", u""},
    {u"_note_521_text", u""}, {u"_note_546_text", u""}, {u"_note_586_text", u""},
    // "Dodatkowe"
    {u"date046_k_var", u""},
    {u"ind388_1_var", u"0"}, {u"time388_a_var", u""}, {u"time388_2_var", u"DBN"},
    {u"_080_ind1_var", u"0"}, {u"_080_a_var", u""}, {u"_080_x_var", u""}, {u"_080_2_var", u""},
    {u"_380_kind_var", u"Książka"}, {u"_380_a_var", u""},
    {u"_385_group_var", u"Dzieci"}, {u"_385_age_var", u"6-8 lat"},
    {u"_386_country_var", u"Literatura polska"},
    {u"_658_domain_var", u""}, {u"_658_life_var", u""},
    // "Lokalne"
    {u"_local_970_a_text", u""}, {u"_local_970_b_text", u""},
    // "Kontrolne"
    {u"auto_ldr", u""}, {u"auto_001", u""}, {u"auto_005", u""}, {u"auto_008", u""},
    {u"_008_full_var", u""},
    {u"_008_type_date", u"s"}, {u"_008_date1", u"||||"}, {u"_008_date2", u"||||"}, {u"_008_place", u"xx "},
    {u"_008_illus", u"@"}, {u"_008_audience", u"@"}, {u"_008_form_item", u"@"}, {u"_008_nature", u"    "},
    {u"_008_conf", u"0"}, {u"_008_fest", u"0"}, {u"_008_index", u"0"}, {u"_008_lit", u"u"},
    {u"_008_bio", u"@"}, {u"_008_lang", u"|||"}, {u"_008_translit", u"@"}, {u"_008_source", u"c"},
    // "Czyszczenie"
    {u"_junk_count_var", u""}, {u"_junk_tag_var", u""}, {u"_junk_ind_var", u""}, {u"_junk_body_var", u""},
};
// clang-format on

}  // namespace

// The span's length is taken from the array, so rows added to the table are picked up here and by
// the constructor without a separate count.
const std::span<const FormVarDef> FORM_VARS{FORM_VAR_TABLE};

bool is_form_managed_tag(const QString& tag) {
    // A linear scan of the 56 tags, comparing each UTF-16 literal to the QString without
    // converting either into a new string.
    return std::any_of(_FORM_MANAGED_TAGS.begin(), _FORM_MANAGED_TAGS.end(),
                       [&](std::u16string_view t) { return QStringView(t) == tag; });
}

EditorForm::EditorForm(const NewRecordPolicy& policy, QObject* parent) : QObject(parent) {
    // Every variable is created through this lambda, which puts it in vars_ and appends its name
    // to order_ in the same step.
    auto add = [this](const QString& name, const QString& initial) {
        // A repeated name, from the table or from a generated ":" name, throws here rather than
        // replacing an existing variable.
        if (vars_.count(name)) throw std::logic_error("duplicate form variable " + name.toStdString());
        vars_.emplace(name, std::make_unique<TextVar>(initial, this));
        order_.append(name);
    };
    for (const FormVarDef& def : FORM_VARS) add(to_qstring(def.name), to_qstring(def.initial));
    for (const SeriesFormDef& series : SERIES_FORMS) {
        // For example, the 800 codes "abcdtnpv1" give nine variables, "_series_form_vars:800:a"
        // through "_series_form_vars:800:1". The four series forms give 9 + 7 + 4 + 7 = 27
        // variables, all starting empty.
        for (char16_t code : series.codes)
            add(QStringLiteral("_series_form_vars:%1:%2").arg(to_qstring(series.tag), QChar(code)),
                QString());
    }
    // Each of the nine tags gets a first and a second indicator variable, 18 in all. For example,
    // "_ind_defaults:800:1" starts as "1".
    for (const IndDefaultDef& ind : IND_DEFAULTS) {
        add(QStringLiteral("_ind_defaults:%1:1").arg(to_qstring(ind.tag)), to_qstring(ind.first));
        add(QStringLiteral("_ind_defaults:%1:2").arg(to_qstring(ind.tag)), to_qstring(ind.second));
    }
    // With the single tag 385, this creates "_extra_text:385", which starts empty.
    for (std::u16string_view t : EXTRA_TEXT_TAGS)
        add(QStringLiteral("_extra_text:%1").arg(to_qstring(t)), QString());
    // This runs after every add, so _008_source already exists. It replaces the table's initial
    // "c" with the policy's code.
    var(u"_008_source").set(policy.cataloging_source_008_39);
}

EditorForm::~EditorForm() = default;

TextVar& EditorForm::var(QStringView name) {
    // An unknown name fails loudly here; has_var is the check that does not throw.
    auto it = vars_.find(name.toString());
    if (it == vars_.end()) throw std::logic_error("unknown form variable " + name.toString().toStdString());
    return *it->second;
}

// The const overload reuses the non-const lookup, which only finds an entry and changes nothing.
const TextVar& EditorForm::var(QStringView name) const { return const_cast<EditorForm*>(this)->var(name); }

bool EditorForm::has_var(QStringView name) const { return vars_.count(name.toString()) != 0; }

// Returns a copy, so callers cannot reorder or change the model's own list.
QStringList EditorForm::var_names() const { return order_; }

TextVar& EditorForm::ind_default(const QString& tag, int which) {
    // which is formatted as a number, so ind_default("505", 1) reads "_ind_defaults:505:1". A
    // value other than 1 or 2 names no variable and throws.
    return var(QStringLiteral("_ind_defaults:%1:%2").arg(tag).arg(which));
}

TextVar& EditorForm::series_var(const QString& tag, QChar code) {
    // The format must match the constructor's exactly; a code missing from the tag's SERIES_FORMS
    // codes throws.
    return var(QStringLiteral("_series_form_vars:%1:%2").arg(tag, code));
}

// Only tags listed in EXTRA_TEXT_TAGS have such a variable; any other tag throws.
TextVar& EditorForm::extra_text(const QString& tag) { return var(QStringLiteral("_extra_text:%1").arg(tag)); }

// The returned pointer refers to a member of this form and stays valid as long as the form does.
// Callers must check for nullptr before using it.
QList<MarcField>* EditorForm::heading_list(const QString& tag) {
    if (tag == u"600") return &_600_items;
    if (tag == u"648") return &_648_items;
    if (tag == u"650") return &_650_items;
    if (tag == u"651") return &_651_items;
    if (tag == u"655") return &_655_items;
    return nullptr;
}

// Like heading_list, this returns the address of the form's own series member, or nullptr for any
// tag other than the four series tags.
QList<SeriesEntry>* EditorForm::series_list(const QString& tag) {
    if (tag == u"800") return &_800_items;
    if (tag == u"810") return &_810_items;
    if (tag == u"811") return &_811_items;
    if (tag == u"830") return &_830_items;
    return nullptr;
}

// A later load of the same tag replaces the stored pair. Writing the text into the box right after
// means the box and the stored text start out equal.
void EditorForm::set_loaded_lines(const QString& tag, const QString& text, const QList<MarcField>& fields) {
    loaded_lines_.insert(tag, LoadedLines{text, fields});
    extra_text(tag).set(text);
}

std::optional<QList<MarcField>> EditorForm::fields_as_loaded(const QString& tag, const QString& text) const {
    const auto it = loaded_lines_.constFind(tag);
    // The comparison is exact. If a trailing blank is typed, this returns nullopt; deleting it
    // brings the fields back, because the stored entry is never cleared here.
    if (it == loaded_lines_.constEnd() || text != it->text) return std::nullopt;
    return it->fields;
}

// Inserting an already picked tag or removing an unpicked one has no effect, so repeated calls are
// harmless.
void EditorForm::set_indicator_picked(const QString& tag, bool picked) {
    if (picked) {
        picked_indicators_.insert(tag);
    } else {
        picked_indicators_.remove(tag);
    }
}

}  // namespace orb::editor
