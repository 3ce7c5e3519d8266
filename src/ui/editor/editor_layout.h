#pragma once
// The editor's tabs as data. Each tab is a list of sections, each section a title, a hint and blocks
// of rows; a row is a line of items (a labelled control, a button, a label). One builder turns the
// tables into widgets, so a label, a width or a handler name is written in one place only.
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace orb::editor::layout {

enum class Kind {
    Entry,          // single-line entry bound to `name`
    ReadOnlyEntry,  // an entry the user cannot change (the "Kontrolne" displays)
    Combo,          // read-only combo box: only `values`
    EditCombo,      // editable combo box: `values` are suggestions, any text is taken
    Autocomplete,   // entry that keeps only `values` (the chronological period)
    Radio,          // one radio button of the group sharing `name`; sets it to `value`
    Label,          // plain text
    VarLabel,       // a label that shows the variable `name`
    Text,           // multi-line text box bound to `name`, `lines` high, word wrap
    View,           // read-only rich text box `name` written by the preview
    List,           // list box `name`, `lines` high; selecting calls `handler`
    Button,         // push button calling the handler `name`
    Separator,      // a horizontal line
    Spring,         // the spare width of a row: what follows stands at its right edge
};

enum Flag : unsigned {
    ABOVE = 1u << 0,     // the label stands on its own line above the control
    STRETCH = 1u << 1,   // the control takes the spare width (a list: the spare height too)
    EXTENDED = 1u << 2,  // a list box selecting ranges and several items
    MONO = 1u << 3,      // monospaced font
    GROW = 1u << 4,      // a text box or a section takes the spare height
    LINES = 1u << 5,     // a text box of subfield lines: a tab where a line's indicators stand stays
};

struct Item {
    Kind kind = Kind::Label;
    QString text;   // the label beside or above the control, a button's or a label's text
    QString name;   // form variable, handler or widget name
    int width = 0;  // characters; 0: the control's natural width
    unsigned flags = 0;
    QStringList values;   // combo box values
    QString value;        // a radio button's value
    int lines = 0;        // list and text box height
    QString handler;      // a list box's select handler
    int label_width = 0;  // characters; 0: as wide as the text
    int wrap = 0;         // a label wrapped at this many pixels
};

// Items left to right.
struct Row {
    std::vector<Item> items;
};
// Rows top to bottom.
using Column = std::vector<Row>;

// Columns side by side (one column: rows under each other). In a grid the labelled items of all
// rows share their columns, so labels and controls line up.
struct Block {
    std::vector<Column> columns;
    bool grid = false;
};

struct Section {
    QString title;  // empty: the rows stand directly on the tab, without a frame
    QString hint;
    std::vector<Block> blocks;
    // A list section: the list box at the left, the blocks in a column at its right.
    std::optional<Item> list;
    // A list section's rows that stand across the section, between the hint and the list with its
    // form (the series sections' "Wskaźnik 1").
    std::vector<Block> head;
    unsigned flags = 0;  // GROW
    int hint_wrap = 0;   // pixels; 0: wrapped to the section's width
    int hint_gap = 0;    // pixels above the hint
};

struct Tab {
    QString title;
    bool scrolls = true;
    std::vector<Section> sections;
};

// Items of the tables.
Item entry(const QString& label, const QString& var, int width = 0, unsigned flags = 0);
Item read_only_entry(const QString& label, const QString& var, int width = 0, unsigned flags = 0);
Item combo(const QString& label, const QString& var, const QStringList& values, int width = 0,
           unsigned flags = 0);
Item edit_combo(const QString& label, const QString& var, const QStringList& values, int width = 0,
                unsigned flags = 0);
Item autocomplete(const QString& label, const QString& var, const QStringList& values, int width = 0);
Item radio(const QString& text, const QString& var, const QString& value);
// A label `width` characters wide at least, wrapped at `wrap` pixels when given.
Item label(const QString& text, int width = 0, int wrap = 0);
Item var_label(const QString& var);
Item text_box(const QString& name, int lines, unsigned flags = 0);
Item view(const QString& name, int lines, unsigned flags = 0);
Item list_box(const QString& name, int lines, const QString& on_select, unsigned flags = 0);
Item button(const QString& text, const QString& handler);
Item separator();
Item spring();
// The same item with its label in a box of `chars` characters.
Item with_label_width(Item item, int chars);

// A first-indicator entry or combo box ("Wskaźnik 1").
Item ind1_entry(const QString& var, int width);
Item ind2_entry(const QString& var, int width);
Item ind1_combo(const QString& var, const QStringList& values, int width = 4);
Item ind2_combo(const QString& var, const QStringList& values, int width = 4);

// "0" .. "n".
QStringList digits(int last);
// "Dodaj", "Aktualizuj", "Usuń" of one list, then any further buttons.
Row edit_buttons(const QString& tag, std::vector<Item> more = {});

// The eleven tabs in order; tabs 1-4 and 5-11 live in their own files.
const std::vector<Tab>& editor_tabs();
std::vector<Tab> tabs_description_to_rda();
std::vector<Tab> tabs_subjects_to_cleanup();

// The tab titles, in order.
inline const QString TAB_CLEANUP = QStringLiteral("Czyszczenie");

}  // namespace orb::editor::layout
