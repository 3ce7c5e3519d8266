#pragma once
// The editor's form model: every single-valued control's text variable by its name, the text boxes'
// texts, the indicator defaults, the series forms and the lists of repeatable items. The model draws
// nothing, so the load, the rebuild and the checks run on it without a window; the layout binds
// controls to it by name.
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "marc/marc_editor_shared.h"
#include "marc/marc_record.h"
#include "marc/marc_thinker.h"
#include "ui/editor/text_var.h"

namespace orb::editor {

// One variable of the model and the value the constructor gives it. Values that come from the
// record through MarcThinker's getters start empty here and are set by the initial fill.
struct FormVarDef {
    std::u16string_view name;
    std::u16string_view initial;
};

// Every named variable: single-valued controls, read-only displays, the 008 position controls, the
// clean-up tab's entries, and the text boxes (held as text so that the rebuild needs no window).
// Names with a ":" are made from a table: "_series_form_vars:800:a", "_ind_defaults:505:1",
// "_extra_text:385".
extern const std::span<const FormVarDef> FORM_VARS;

// The tags whose indicators no list item carries, with their default first and second indicator
// ("" is a blank).
struct IndDefaultDef {
    std::u16string_view tag;
    std::u16string_view first;
    std::u16string_view second;
};
inline constexpr std::array<IndDefaultDef, 9> IND_DEFAULTS{{
    {u"386", u"", u""},
    {u"505", u"", u""},
    {u"520", u"", u""},
    {u"521", u"", u""},
    {u"586", u"", u""},
    {u"800", u"1", u""},
    {u"810", u"0", u""},
    {u"811", u"1", u""},
    {u"830", u"0", u""},
}};

// The series added entries and the subfield codes of their forms, in form order.
struct SeriesFormDef {
    std::u16string_view tag;
    std::u16string_view codes;
};
inline constexpr std::array<SeriesFormDef, 4> SERIES_FORMS{{
    {u"800", u"abcdtnpv1"},
    {u"810", u"abtnpv1"},
    {u"811", u"atv1"},
    {u"830", u"anpklf1"},
}};

// Tags held as subfield lines in a text box of _extra_text, one field a line: the 385.
inline constexpr std::array<std::u16string_view, 1> EXTRA_TEXT_TAGS{u"385"};

// The note text boxes (one note field a line) by tag.
struct NoteBoxDef {
    std::u16string_view tag;
    std::u16string_view text_name;
};
inline constexpr std::array<NoteBoxDef, 7> NOTE_BOXES{{
    {u"500", u"_note_500_text"},
    {u"501", u"_note_501_text"},
    {u"504", u"_note_504_text"},
    {u"505", u"_note_505_text"},
    {u"521", u"_note_521_text"},
    {u"546", u"_note_546_text"},
    {u"586", u"_note_586_text"},
}};

// The tags the editor's forms and lists manage; the clean-up tab lists every other field.
inline constexpr std::array<std::u16string_view, 56> _FORM_MANAGED_TAGS{
    u"001", u"003", u"005", u"006", u"007", u"008", u"020", u"041", u"044", u"045", u"046", u"080",
    u"100", u"110", u"111", u"130", u"240", u"245", u"246", u"250", u"260", u"300", u"336", u"337",
    u"338", u"380", u"385", u"386", u"388", u"490", u"500", u"501", u"504", u"505", u"520", u"521",
    u"546", u"586", u"600", u"648", u"650", u"651", u"655", u"658", u"700", u"710", u"711", u"730",
    u"800", u"810", u"811", u"830", u"910", u"920", u"970", u"980",
};
bool is_form_managed_tag(const QString& tag);

// The era shown beside a 045 year, and the letter written before the year in 045 $b and $c.
inline constexpr std::array<std::pair<char16_t, std::u16string_view>, 2> _045_SF_LABEL{
    {{u'b', u"n.e."}, {u'c', u"p.n.e."}}};
inline constexpr std::array<std::pair<char16_t, std::u16string_view>, 2> _045_SF_PREFIX{
    {{u'b', u"d"}, {u'c', u"b"}}};

// One 080 item: first indicator, $a, $x, $2.
struct Marc080Item {
    QString ind1{}, a{}, x{}, k2{};

    bool operator==(const Marc080Item&) const = default;
};

// One 045 item: the subfield code ("b" or "c") and a year of one to four digits.
struct Marc045Item {
    QString code{}, year{};

    bool operator==(const Marc045Item&) const = default;
};

// What a series entry's line shows, and so what its first indicator is (a series has no second).
enum class SeriesLine {
    // The subfields alone ("$a Lis, Adam $t Seria"): the first indicator is the field's own, kept
    // as it is, in a field as the load found it and in one the form updated without a 0 or 1 of
    // its own.
    Subfields,
    // The indicator prefix before them ("1# $a …"): the first indicator is the form's 0 or 1, in an
    // entry the form made and in one it updated with a 0 or 1.
    WithIndicator,
};

// One series added entry (800, 810, 811, 830) and the field it stands for. The list's operations
// replace, remove or add whole entries, so an entry the cataloguer leaves alone is saved as it was
// loaded, whatever happens to the others.
struct SeriesEntry {
    QList<SubfieldPair> pairs;
    QChar ind1 = QLatin1Char(' ');  // the first indicator the entry saves
    SeriesLine line = SeriesLine::Subfields;

    bool operator==(const SeriesEntry&) const = default;
};

// Names of the lists, as list_changed reports them.
inline constexpr std::array<std::u16string_view, 21> FORM_LISTS{
    u"_246_items", u"_700_items", u"_710_items", u"_711_items",    u"_730_items",   u"_490_items",
    u"_080_items", u"_910_items", u"_045_items", u"_600_items",    u"_648_items",   u"_650_items",
    u"_651_items", u"_655_items", u"_380_items", u"_rda336_items", u"_junk_fields", u"_800_items",
    u"_810_items", u"_811_items", u"_830_items",
};

class EditorForm : public QObject {
    Q_OBJECT

  public:
    // Every variable of FORM_VARS with its initial value; _008_source takes the policy's code.
    explicit EditorForm(const NewRecordPolicy& policy = {}, QObject* parent = nullptr);
    ~EditorForm() override;

    // The variable of that name; an unknown name is a programming error (std::logic_error).
    TextVar& var(QStringView name);
    const TextVar& var(QStringView name) const;
    bool has_var(QStringView name) const;
    QString value(QStringView name) const { return var(name).get(); }
    void set(QStringView name, const QString& value) { var(name).set(value); }
    // Every name, in table order.
    QStringList var_names() const;

    // _ind_defaults: which is 1 or 2.
    TextVar& ind_default(const QString& tag, int which);
    // _series_form_vars of a series tag and code.
    TextVar& series_var(const QString& tag, QChar code);
    // _extra_text of 385.
    TextVar& extra_text(const QString& tag);

    // The lists of repeatable items; each is the truth for its fields while the editor is open.
    // Heading items (600 to 655) are identified by MarcField::id(), which stays with a heading as
    // long as it is in its list; a heading put into a list gets a fresh id (with_new_id()).
    QList<MarcField> _246_items;
    QList<Marc700Item> _700_items;
    QList<Marc710Item> _710_items;
    QList<Marc711Item> _711_items;
    QList<Marc730Item> _730_items;
    QList<Marc490Item> _490_items;
    QList<Marc080Item> _080_items;
    QList<Marc910Item> _910_items;
    QList<Marc045Item> _045_items;
    QList<MarcField> _600_items;
    QList<MarcField> _648_items;
    QList<MarcField> _650_items;
    QList<MarcField> _651_items;
    QList<MarcField> _655_items;
    QList<MarcField> _380_items;
    QStringList _rda336_items;
    QList<SeriesEntry> _800_items;
    QList<SeriesEntry> _810_items;
    QList<SeriesEntry> _811_items;
    QList<SeriesEntry> _830_items;
    // The clean-up tab's listed fields and the one being edited (-1: none).
    QList<MarcField> _junk_fields;
    int _junk_edit_index = -1;
    // The 008 the editor last showed in the 008 entry from the working record (the load, a preview
    // after a rebuild, "Zastosuj 008 (pełne)", a clean-up change the entry followed). While the
    // entry holds it, the cataloguer has not typed into it since.
    QString _008_from_record;

    // The heading list of a subject tag (600, 648, 650, 651, 655); nullptr for any other tag.
    QList<MarcField>* heading_list(const QString& tag);

    // The entries of a series tag (800, 810, 811, 830); nullptr for any other tag.
    QList<SeriesEntry>* series_list(const QString& tag);

    // The text of a tag held as lines (385) as the load wrote it, and the fields it stands for as
    // an untouched save writes them: what its lines cannot show included (untrimmed values, empty
    // subfields, control characters). Writes the text.
    void set_loaded_lines(const QString& tag, const QString& text, const QList<MarcField>& fields);
    // Those fields while `text`, the box's text now, reads exactly as the load wrote it (the one
    // comparison of the whole text, however it came back); nothing once it reads otherwise.
    std::optional<QList<MarcField>> fields_as_loaded(const QString& tag, const QString& text) const;

    // Whether the user picked the series tag's "Wskaźnik 1" since a row was last shown in its form:
    // "Aktualizuj" then writes the picked value, else the row's own indicator. Loaded lines the
    // user leaves alone keep their fields' indicators whatever is picked.
    void set_indicator_picked(const QString& tag, bool picked);
    bool indicator_picked(const QString& tag) const { return picked_indicators_.contains(tag); }

    // Whoever changes a list says so; the list editors redraw the list box of that name.
    void notify_list_changed(const QString& list_name) { Q_EMIT list_changed(list_name); }

  Q_SIGNALS:
    void list_changed(const QString& list_name);

  private:
    std::map<QString, std::unique_ptr<TextVar>, std::less<>> vars_;
    QStringList order_;
    struct LoadedLines {
        QString text;
        QList<MarcField> fields;
    };
    QHash<QString, LoadedLines> loaded_lines_;
    QSet<QString> picked_indicators_;
};

}  // namespace orb::editor
