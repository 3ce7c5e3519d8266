// The one builder of the editor's tabs: it turns the layout tables into widgets, binds every control
// to its form variable and registers it by name; then connects buttons and list boxes to the
// handlers the other parts of the editor registered.
#include "ui/editor/editor_layout.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <stdexcept>

#include "platform/errors.h"
#include "ui/editor/autocomplete_entry.h"
#include "ui/editor/editor_parts.h"
#include "ui/editor/scrollable_tab.h"
#include "ui/message_boxes.h"

// The tables name only the members that differ from their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace orb::editor {

namespace layout {

// ---------------------------------------------------------------------------------------------
// Items of the tables

Item entry(const QString& label, const QString& var, int width, unsigned flags) {
    // Each item maker fills in only the members its kind reads and leaves the rest at the Item
    // defaults; for an entry, width counts characters, and 0 or less falls back to 17 in
    // size_line.
    return Item{.kind = Kind::Entry, .text = label, .name = var, .width = width, .flags = flags};
}

// Differs from entry only in its kind: make_control makes the box read-only but still binds it to
// its variable, so the form can fill it while the user cannot type into it.
Item read_only_entry(const QString& label, const QString& var, int width, unsigned flags) {
    return Item{.kind = Kind::ReadOnlyEntry, .text = label, .name = var, .width = width, .flags = flags};
}

// The values become the box's items in the given order; the box's width comes from width, not from
// the longest value.
Item combo(const QString& label, const QString& var, const QStringList& values, int width, unsigned flags) {
    return Item{
        .kind = Kind::Combo, .text = label, .name = var, .width = width, .flags = flags, .values = values};
}

// An editable combo whose values are suggestions only: make_control turns off both inserting typed
// text into the list and completing it.
Item edit_combo(const QString& label, const QString& var, const QStringList& values, int width,
                unsigned flags) {
    return Item{.kind = Kind::EditCombo,
                .text = label,
                .name = var,
                .width = width,
                .flags = flags,
                .values = values};
}

// Takes no flags, so its flags keep the Item default; the values go to _setup_autocomplete_entry
// after the entry is bound to its variable.
Item autocomplete(const QString& label, const QString& var, const QStringList& values, int width) {
    return Item{.kind = Kind::Autocomplete, .text = label, .name = var, .width = width, .values = values};
}

// Several radio items share one var: bind_radio_groups gathers them into one group, and value is
// what the variable holds when this button is chosen.
Item radio(const QString& text, const QString& var, const QString& value) {
    return Item{.kind = Kind::Radio, .text = text, .name = var, .value = value};
}

// width is the label's minimum width in characters, but wrap is its maximum width in pixels,
// passed to setMaximumWidth as it stands; a wrap above 0 also makes the label stretch in a row.
Item label(const QString& text, int width, int wrap) {
    return Item{.kind = Kind::Label, .text = text, .width = width, .wrap = wrap};
}

// The label starts with the variable's current text and follows its changed signal, and it is
// registered under the variable's name.
Item var_label(const QString& var) { return Item{.kind = Kind::VarLabel, .name = var}; }

Item text_box(const QString& name, int lines, unsigned flags) {
    return Item{.kind = Kind::Text, .name = name, .flags = flags, .lines = lines};
}

// Unlike text_box it is bound to no form variable; it is only registered by name, read-only and
// always shows its vertical scroll bar.
Item view(const QString& name, int lines, unsigned flags) {
    return Item{.kind = Kind::View, .name = name, .flags = flags, .lines = lines};
}

// on_select names the handler run when the selection changes; connect_handlers wires it only if a
// handler of that name is registered.
Item list_box(const QString& name, int lines, const QString& on_select, unsigned flags) {
    return Item{.kind = Kind::List, .name = name, .flags = flags, .lines = lines, .handler = on_select};
}

// The handler name is also the registry name, so, since Builder::add throws on a second control
// with the same name, each handler can have only one button in the tables.
Item button(const QString& text, const QString& handler) {
    return Item{.kind = Kind::Button, .text = text, .name = handler};
}

// STRETCH makes the line take the row's spare width instead of keeping a natural width.
Item separator() { return Item{.kind = Kind::Separator, .flags = STRETCH}; }

// Makes no widget: in a row it becomes a stretch of factor 1, in a grid it is skipped, although it
// still uses up its index, so the next item lands two grid columns further along.
Item spring() { return Item{.kind = Kind::Spring}; }

// A label_width above 0 gives the label a minimum width and forces a label even when the text is
// empty, so with_label_width(entry("", v), 12) gets an empty 12-character label that lines it up
// with labelled rows.
Item with_label_width(Item item, int chars) {
    item.label_width = chars;
    return item;
}

// The indicator helpers only fix the label text; everything else follows entry and combo.
Item ind1_entry(const QString& var, int width) { return entry(QStringLiteral("Wskaźnik 1"), var, width); }
Item ind2_entry(const QString& var, int width) { return entry(QStringLiteral("Wskaźnik 2"), var, width); }
Item ind1_combo(const QString& var, const QStringList& values, int width) {
    return combo(QStringLiteral("Wskaźnik 1"), var, values, width);
}
Item ind2_combo(const QString& var, const QStringList& values, int width) {
    return combo(QStringLiteral("Wskaźnik 2"), var, values, width);
}

// digits(3) gives "0", "1", "2", "3"; a negative last gives an empty list.
QStringList digits(int last) {
    QStringList out;
    for (int i = 0; i <= last; ++i) out.append(QString::number(i));
    return out;
}

// For tag "650" the handlers are "_650_add", "_650_update" and "_650_remove", followed by the
// extra items, which are moved from the by-value vector in order.
Row edit_buttons(const QString& tag, std::vector<Item> more) {
    Row row{{button(QStringLiteral("Dodaj"), QStringLiteral("_%1_add").arg(tag)),
             button(QStringLiteral("Aktualizuj"), QStringLiteral("_%1_update").arg(tag)),
             button(QStringLiteral("Usuń"), QStringLiteral("_%1_remove").arg(tag))}};
    for (Item& item : more) row.items.push_back(std::move(item));
    return row;
}

// The static is built on the first call only; the description-to-RDA tabs come first, and this
// order is the order of the notebook's tabs.
const std::vector<Tab>& editor_tabs() {
    static const std::vector<Tab> tabs = [] {
        std::vector<Tab> all = tabs_description_to_rda();
        for (Tab& tab : tabs_subjects_to_cleanup()) all.push_back(std::move(tab));
        return all;
    }();
    return tabs;
}

}  // namespace layout

namespace {

using namespace layout;

// Whether the item takes the spare width of its row: list and text boxes always do.
bool stretches(const Item& item) {
    // Used only for rows laid out as boxes; in a grid only the STRETCH flag decides whether a
    // column stretches.
    return (item.flags & STRETCH) || item.kind == Kind::List || item.kind == Kind::Text ||
           item.kind == Kind::View || (item.kind == Kind::Label && item.wrap > 0);
}

// A row of buttons only: in a grid it stands as one line under the cells, not spread over them.
bool only_buttons(const Row& row) {
    // An empty row also counts as buttons only, so in a grid it becomes an empty line spanning
    // every column.
    return std::all_of(row.items.begin(), row.items.end(), [](const Item& item) {
        return item.kind == Kind::Button || item.kind == Kind::Spring;
    });
}

// Where a button and a list box keep the name of the handler they call.
constexpr const char* HANDLER_PROPERTY = "orb_handler";
// Both names are Qt dynamic properties set on the widget by make_control and read back by
// connect_handlers.
constexpr const char* SELECT_HANDLER_PROPERTY = "orb_select_handler";

// Pixel distances: the window's margin and the spacing of its parts, a tab's padding, a group
// box's margin, and the gap between a label set above its control and that control.
constexpr int FRAME_MARGIN = 10;
constexpr int TAB_PADDING = 12;
constexpr int SECTION_MARGIN = 8;
constexpr int ABOVE_SPACING = 2;

// A control whose size the builder gives it from the table (characters and lines), so that the
// toolkit never measures its content: a combo box with 200 values costs no more than an empty one.
template <class W>
class Sized : public W {
  public:
    using W::W;
    // updateGeometry makes the layout ask again for the hints returned below; until set_hints
    // runs, both hints are invalid default QSize values.
    void set_hints(QSize hint, QSize minimum) {
        hint_ = hint;
        minimum_ = minimum;
        this->updateGeometry();
    }
    QSize sizeHint() const override { return hint_; }
    QSize minimumSizeHint() const override { return minimum_; }

  private:
    QSize hint_;
    QSize minimum_;
};

// Sizes in pixels of the things the tables count in characters and lines, measured once per
// window.
struct Metrics {
    // The constructor overwrites every one of these values from the window's font and style.
    int char_width = 8;
    int line_height = 16;
    int entry_pad = 8;
    int entry_height = 24;
    int combo_pad = 24;
    int combo_height = 24;
    int scroll_pad = 8;  // frame and margins of a list or text box
    int list_row = 18;

    // The sample widgets are children of the window, but as stack objects they are destroyed, and
    // so removed from it, when the constructor returns; char_width is at least 1, so chars()
    // scales by a positive width.
    explicit Metrics(QWidget* window) {
        const QFontMetrics fm(window->font());
        char_width = std::max(1, fm.horizontalAdvance(QLatin1Char('0')));
        line_height = fm.lineSpacing();
        QLineEdit sample_entry(window);
        // QLineEdit's own size hint is built for 17 "x" characters; what is left is its frame.
        const QSize entry_hint = sample_entry.sizeHint();
        // Example: a hint 150 pixels wide and an 'x' 7 pixels wide give entry_pad = 150 − 119 =
        // 31.
        entry_pad = std::max(0, entry_hint.width() - 17 * fm.horizontalAdvance(QLatin1Char('x')));
        entry_height = entry_hint.height();
        QComboBox sample_combo(window);
        QStyleOptionComboBox option;
        option.initFrom(&sample_combo);
        // The style's size for a combo around empty content one text line high is just its frame
        // and arrow, which is the padding added to the text width; the height is raised to at
        // least an entry's, so entries and combos in one row line up.
        const QSize combo_size = sample_combo.style()->sizeFromContents(QStyle::CT_ComboBox, &option,
                                                                        QSize(0, fm.height()), &sample_combo);
        combo_pad = combo_size.width();
        combo_height = std::max(combo_size.height(), entry_height);
        const int frame = window->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
        // Two frame widths plus 8 pixels for the inner margins of a list or text box.
        scroll_pad = 2 * frame + 8;
        list_row = fm.height() + 2;
    }

    // Converts a count of characters into pixels using the width of '0'.
    int chars(int n) const { return n * char_width; }
};

// One builder serves every tab of a window; radio groups gather across all tabs, so
// bind_radio_groups must run only after the last build_tab.
class Builder {
  public:
    // m_ is initialized after ctx_, matching the order of the declarations, and measures the
    // window once for all tabs.
    explicit Builder(EditorContext& ctx) : ctx_(ctx), m_(ctx.window) {}

    QWidget* build_tab(const Tab& tab, QWidget* parent);
    void bind_radio_groups();

  private:
    void add_section(QVBoxLayout* into, QWidget* parent, const Section& section);
    void add_blocks(QVBoxLayout* into, QWidget* parent, const std::vector<Block>& blocks);
    QLayout* column_layout(QWidget* parent, const Column& column, bool grid);
    void add_row(QBoxLayout* into, QWidget* parent, const Row& row);
    QHBoxLayout* row_layout(QWidget* parent, const Row& row, bool& grows);
    // The label of a labelled item, or nothing.
    QLabel* item_label(QWidget* parent, const Item& item);
    QWidget* make_control(QWidget* parent, const Item& item);
    QLabel* make_label(QWidget* parent, const QString& text, int width_chars, int wrap);
    void size_line(QWidget* control, int width_chars, bool stretch, int pad, int height);
    template <class W>
    void size_box(Sized<W>* box, int lines, int row_height, bool stretch_height);
    void add(const QString& name, QWidget* widget);

    EditorContext& ctx_;
    Metrics m_;
    // Keyed by variable name; each vector holds the buttons in table order with the value each one
    // stands for.
    std::map<QString, std::vector<std::pair<QRadioButton*, QString>>> radio_groups_;
};

// Nameless controls go unregistered; a second control with the same name throws logic_error, so
// the build fails instead of letting one name reach two widgets.
void Builder::add(const QString& name, QWidget* widget) {
    if (name.isEmpty()) return;
    if (ctx_.widgets.has(name)) throw std::logic_error("two controls named " + name.toStdString());
    ctx_.widgets.add(name, widget);
}

// Plain text, so characters such as < or & in the tables appear literally; the minimum width
// counts characters, the wrap width pixels.
QLabel* Builder::make_label(QWidget* parent, const QString& text, int width_chars, int wrap) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    if (width_chars > 0) label->setMinimumWidth(m_.chars(width_chars));
    if (wrap > 0) {
        label->setWordWrap(true);
        label->setMaximumWidth(wrap);
    }
    return label;
}

void Builder::size_line(QWidget* control, int width_chars, bool stretch, int pad, int height) {
    // Example with char_width 8 and pad 8: width 10 gives natural 88, and stretching lowers the
    // minimum to min(88, 32 + 8) = 40; a fixed control keeps 88 as both hint and minimum.
    const int natural = width_chars > 0 ? m_.chars(width_chars) + pad : m_.chars(17) + pad;
    const int minimum = stretch ? std::min(natural, m_.chars(4) + pad) : natural;
    // The height is always fixed; only Sized line edits and combos take the hints, while other
    // widgets get just the policy.
    control->setSizePolicy(stretch ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (auto* entry = dynamic_cast<Sized<QLineEdit>*>(control)) {
        entry->set_hints({natural, height}, {minimum, height});
    } else if (auto* box = dynamic_cast<Sized<QComboBox>*>(control)) {
        box->set_hints({natural, height}, {minimum, height});
    }
}

template <class W>
void Builder::size_box(Sized<W>* box, int lines, int row_height, bool stretch_height) {
    const int height = (lines > 0 ? lines : 4) * row_height + m_.scroll_pad;
    box->set_hints({m_.chars(40), height}, {m_.chars(10), lines > 0 ? height : row_height + m_.scroll_pad});
    box->setSizePolicy(QSizePolicy::Expanding, stretch_height ? QSizePolicy::Expanding : QSizePolicy::Fixed);
}

// Creates the widget for one item, sizes it from the tables, binds it to its form variable and
// registers it by name; labels and separators stay unregistered, and a spring yields null.
QWidget* Builder::make_control(QWidget* parent, const Item& item) {
    // Only the STRETCH flag counts here; stretches() also lets list and text boxes take width,
    // through the row's stretch factor.
    const bool stretch = item.flags & STRETCH;
    EditorForm& form = ctx_.form;
    switch (item.kind) {
        case Kind::Entry:
        case Kind::ReadOnlyEntry:
        case Kind::Autocomplete: {
            auto* entry = new Sized<QLineEdit>(parent);
            size_line(entry, item.width, stretch, m_.entry_pad, m_.entry_height);
            if (item.kind == Kind::ReadOnlyEntry) entry->setReadOnly(true);
            editor::bind(form.var(item.name), entry, ctx_.steps);
            if (item.kind == Kind::Autocomplete) _setup_autocomplete_entry(entry, item.values);
            add(item.name, entry);
            return entry;
        }
        case Kind::Combo:
        case Kind::EditCombo: {
            auto* box = new Sized<QComboBox>(parent);
            if (item.kind == Kind::EditCombo) {
                box->setEditable(true);
                box->setInsertPolicy(QComboBox::NoInsert);
                // Suggestions only: typed text stays as typed, never completed to a value.
                box->setCompleter(nullptr);
            }
            box->addItems(item.values);
            // The width comes from the table, not from the values, so the number of items does not
            // change the box's size.
            size_line(box, item.width, stretch, m_.combo_pad, m_.combo_height);
            editor::bind(form.var(item.name), box, ctx_.steps);
            add(item.name, box);
            return box;
        }
        case Kind::Radio: {
            auto* button = new QRadioButton(item.text, parent);
            // The first button of a group is also registered under the bare variable name, and
            // every button under "var:value"; two buttons with one value in a group make add
            // throw.
            auto& group = radio_groups_[item.name];
            if (group.empty()) add(item.name, button);
            add(item.name + QLatin1Char(':') + item.value, button);
            group.emplace_back(button, item.value);
            return button;
        }
        case Kind::Label:
            return make_label(parent, item.text, item.width, item.wrap);
        case Kind::VarLabel: {
            TextVar& var = form.var(item.name);
            QLabel* shown = make_label(parent, var.get(), 0, 0);
            // The label is the connection's context, so the link ends when the label is destroyed.
            QObject::connect(&var, &TextVar::changed, shown, &QLabel::setText);
            add(item.name, shown);
            return shown;
        }
        case Kind::Text: {
            auto* text = new Sized<EditorTextBox>(parent);
            text->set_subfield_lines(item.flags & LINES);
            text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
            // Only GROW lets a text box take spare height; a list also grows with STRETCH.
            size_box(text, item.lines, m_.line_height, item.flags & GROW);
            editor::bind(form.var(item.name), text, ctx_.steps);
            add(item.name, text);
            return text;
        }
        case Kind::View: {
            auto* text = new Sized<QTextEdit>(parent);
            text->setReadOnly(true);
            text->setLineWrapMode(QTextEdit::WidgetWidth);
            text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            size_box(text, item.lines, m_.line_height, item.flags & GROW);
            add(item.name, text);
            return text;
        }
        case Kind::List: {
            auto* list = new Sized<QListWidget>(parent);
            // EXTENDED allows several rows to be selected and keeps the scroll bar always shown.
            list->setSelectionMode(item.flags & EXTENDED ? QAbstractItemView::ExtendedSelection
                                                         : QAbstractItemView::SingleSelection);
            list->setVerticalScrollBarPolicy(item.flags & EXTENDED ? Qt::ScrollBarAlwaysOn
                                                                   : Qt::ScrollBarAsNeeded);
            if (item.flags & MONO) {
                QFont mono(QStringLiteral("Consolas"), 10);
                // The Monospace hint lets Qt pick another fixed-width font when Consolas is not
                // installed.
                mono.setStyleHint(QFont::Monospace);
                list->setFont(mono);
            }
            size_box(list, item.lines, m_.list_row, item.flags & (STRETCH | GROW));
            // Only the handler's name is stored; connect_handlers wires it later and skips names
            // that have no registered handler.
            list->setProperty(SELECT_HANDLER_PROPERTY, item.handler);
            add(item.name, list);
            return list;
        }
        case Kind::Button: {
            auto* button = new QPushButton(item.text, parent);
            // The window binds no keys: Return in an entry never presses a button.
            button->setAutoDefault(false);
            button->setDefault(false);
            // The handler name equals the registry name given by add below, which is the match
            // connect_handlers checks before wiring the button.
            button->setProperty(HANDLER_PROPERTY, item.name);
            add(item.name, button);
            return button;
        }
        case Kind::Separator: {
            auto* line = new QFrame(parent);
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Sunken);
            return line;
        }
        case Kind::Spring:
            // Both layout paths skip springs before calling make_control, so this null is never
            // put into a layout.
            return nullptr;
    }
    // Reached only for a kind value outside the enumeration.
    return nullptr;
}

// Only entries and combos get a separate label: radio buttons and buttons show their own text, and
// labels are controls themselves.
QLabel* Builder::item_label(QWidget* parent, const Item& item) {
    switch (item.kind) {
        case Kind::Entry:
        case Kind::ReadOnlyEntry:
        case Kind::Autocomplete:
        case Kind::Combo:
        case Kind::EditCombo:
            if (item.text.isEmpty() && item.label_width == 0) return nullptr;
            return make_label(parent, item.text, item.label_width, 0);
        default:
            return nullptr;
    }
}

void Builder::add_row(QBoxLayout* into, QWidget* parent, const Row& row) {
    bool grows = false;
    QHBoxLayout* line = row_layout(parent, row, grows);
    // A row holding a GROW item gets stretch factor 1, so the column's spare height goes to it.
    into->addLayout(line, grows ? 1 : 0);
}

// Sets grows when any item has GROW; when nothing in the row stretches, a trailing stretch keeps
// the items at their natural widths against the left edge.
QHBoxLayout* Builder::row_layout(QWidget* parent, const Row& row, bool& grows) {
    auto* line = new QHBoxLayout;
    bool any_stretch = false;
    grows = false;
    for (const Item& item : row.items) {
        if (item.kind == Kind::Spring) {
            line->addStretch(1);
            any_stretch = true;
            continue;
        }
        const bool stretch = stretches(item);
        any_stretch = any_stretch || stretch;
        grows = grows || (item.flags & GROW);
        QLabel* label = item_label(parent, item);
        QWidget* control = make_control(parent, item);
        // ABOVE matters only when the item has a label; it stacks the label over the control, 2
        // pixels apart.
        if (label && (item.flags & ABOVE)) {
            auto* stack = new QVBoxLayout;
            stack->setSpacing(ABOVE_SPACING);
            stack->addWidget(label);
            stack->addWidget(control);
            line->addLayout(stack, stretch ? 1 : 0);
            continue;
        }
        if (label) line->addWidget(label);
        line->addWidget(control, stretch ? 1 : 0);
        // A wrapped label fills the row up to its wrap width, from the left edge.
        if (item.kind == Kind::Label && item.wrap > 0) line->addStretch(0);
    }
    if (!any_stretch) line->addStretch(1);
    return line;
}

// Example in grid mode: a row of entries A and B puts A's label in column 0, A in 1, B's label in
// 2 and B in 3; the ABOVE and GROW flags play no part in a grid.
QLayout* Builder::column_layout(QWidget* parent, const Column& column, bool grid) {
    if (!grid) {
        auto* rows = new QVBoxLayout;
        for (const Row& row : column) add_row(rows, parent, row);
        return rows;
    }
    // Labels in even grid columns, controls in odd ones; a column stretches when a control in it does.
    auto* cells = new QGridLayout;
    int last_column = 0;
    for (int r = 0; r < int(column.size()); ++r) {
        const Row& row = column[r];
        if (only_buttons(row)) {
            bool grows = false;
            // A column span of -1 stretches the buttons' line to the grid's right edge.
            cells->addLayout(row_layout(parent, row, grows), r, 0, 1, -1);
            continue;
        }
        for (int i = 0; i < int(row.items.size()); ++i) {
            const Item& item = row.items[i];
            if (item.kind == Kind::Spring) continue;
            if (item.kind == Kind::Label || item.kind == Kind::VarLabel) {
                // A label item has no label of its own, so it goes into the even column where
                // labels stand.
                cells->addWidget(make_control(parent, item), r, 2 * i);
                continue;
            }
            if (QLabel* label = item_label(parent, item)) cells->addWidget(label, r, 2 * i);
            QWidget* control = make_control(parent, item);
            const bool stretch = item.flags & STRETCH;
            // A control that does not stretch is aligned left, so a wider cell above or below does
            // not widen it.
            cells->addWidget(control, r, 2 * i + 1, stretch ? Qt::Alignment() : Qt::AlignLeft);
            if (stretch) cells->setColumnStretch(2 * i + 1, 1);
            last_column = std::max(last_column, 2 * i + 1);
        }
    }
    // Without a stretching control the cells keep their natural widths and the spare width is
    // left at the right.
    bool any_stretch = false;
    // Only control columns update last_column, so with controls up to column 3 and none
    // stretching, an empty column 4 takes all the spare width.
    for (int c = 0; c <= last_column; ++c) any_stretch = any_stretch || cells->columnStretch(c) > 0;
    if (!any_stretch) cells->setColumnStretch(last_column + 1, 1);
    return cells;
}

// Each block is one column or several side by side; side by side, each column gets an equal share
// of the width and a trailing stretch that keeps a shorter column at the top.
void Builder::add_blocks(QVBoxLayout* into, QWidget* parent, const std::vector<Block>& blocks) {
    for (const Block& block : blocks) {
        if (block.columns.size() == 1) {
            QLayout* column = column_layout(parent, block.columns.front(), block.grid);
            // A column that holds a growing row grows with it.
            const bool grows =
                std::any_of(block.columns.front().begin(), block.columns.front().end(), [](const Row& row) {
                    return std::any_of(row.items.begin(), row.items.end(),
                                       [](const Item& item) { return item.flags & GROW; });
                });
            into->addLayout(column, grows ? 1 : 0);
            continue;
        }
        auto* side_by_side = new QHBoxLayout;
        for (const Column& column : block.columns) {
            auto* holder = new QVBoxLayout;
            holder->addLayout(column_layout(parent, column, block.grid));
            holder->addStretch(1);
            side_by_side->addLayout(holder, 1);
        }
        // Columns laid side by side are added with stretch factor 0, so they never take spare
        // height.
        into->addLayout(side_by_side);
    }
}

// A titled section gets a group box; an untitled one puts its content straight into the tab's
// layout. With a list, the head blocks go above, and the list stands left of a column holding the
// other blocks.
void Builder::add_section(QVBoxLayout* into, QWidget* parent, const Section& section) {
    const bool grows = section.flags & GROW;
    QWidget* holder = parent;
    QVBoxLayout* content = into;
    if (!section.title.isEmpty()) {
        auto* frame = new QGroupBox(section.title, parent);
        content = new QVBoxLayout(frame);
        content->setContentsMargins(SECTION_MARGIN, SECTION_MARGIN, SECTION_MARGIN, SECTION_MARGIN);
        into->addWidget(frame, grows ? 1 : 0);
        holder = frame;
    }
    if (!section.hint.isEmpty()) {
        if (section.hint_gap > 0) content->addSpacing(section.hint_gap);
        QLabel* hint = make_label(holder, section.hint, 0, section.hint_wrap);
        // Word wrap is turned on even when hint_wrap is 0, in which case the hint has no maximum
        // width.
        hint->setWordWrap(true);
        content->addWidget(hint);
    }
    if (!section.list) {
        add_blocks(content, holder, section.blocks);
        return;
    }
    add_blocks(content, holder, section.head);
    auto* split = new QHBoxLayout;
    const bool list_grows = section.list->flags & (STRETCH | GROW);
    // A list that does not grow is aligned to the top, so it keeps its hinted height instead of
    // filling the split's height.
    split->addWidget(make_control(holder, *section.list), 1, list_grows ? Qt::Alignment() : Qt::AlignTop);
    auto* right = new QVBoxLayout;
    add_blocks(right, holder, section.blocks);
    right->addStretch(1);
    split->addLayout(right, 0);
    content->addLayout(split, grows ? 1 : 0);
}

// A scrolling tab pads inside ScrollableTab, so its body layout has no margins; otherwise the
// plain frame takes the padding. A trailing stretch is added unless some section grows.
QWidget* Builder::build_tab(const Tab& tab, QWidget* parent) {
    QWidget* page = nullptr;
    QWidget* body = nullptr;
    QVBoxLayout* content = nullptr;
    if (tab.scrolls) {
        auto* scrolling = new ScrollableTab(parent, TAB_PADDING);
        page = scrolling;
        body = scrolling->body();
        content = new QVBoxLayout(body);
        content->setContentsMargins(0, 0, 0, 0);
    } else {
        auto* frame = new QFrame(parent);
        page = body = frame;
        content = new QVBoxLayout(frame);
        content->setContentsMargins(TAB_PADDING, TAB_PADDING, TAB_PADDING, TAB_PADDING);
    }
    bool grows = false;
    for (const Section& section : tab.sections) {
        add_section(content, body, section);
        grows = grows || (section.flags & GROW);
    }
    if (!grows) content->addStretch(1);
    return page;
}

void Builder::bind_radio_groups() {
    // One bind per variable receives all its buttons at once, even when they lie on different
    // tabs.
    for (auto& [name, buttons] : radio_groups_) editor::bind(ctx_.form.var(name), buttons);
}

// Runs a handler at the window's edge: a failure the handler did not report itself is shown, never
// lost and never allowed to end the application.
void call_handler(EditorContext& ctx, const QString& name) {
    // UserError is tested first and its text is shown as it stands; any other std::exception is
    // shown with a prefix, and exceptions of other types are not caught here.
    try {
        ctx.handlers.call(name);
    } catch (const UserError& error) {
        show_error(ctx.window, QStringLiteral("Błąd"), QString::fromUtf8(error.what()));
    } catch (const std::exception& error) {
        show_error(ctx.window, QStringLiteral("Błąd"),
                   QStringLiteral("Nieoczekiwany błąd: %1").arg(QString::fromUtf8(error.what())));
    }
}

// Both strings are UTF-8 literals, converted with fromUtf8 where they are used.
struct BarButton {
    const char* text;
    const char* handler;
};
// The bottom bar: the first at the left edge, the others at the right.
const BarButton BOTTOM_BAR[] = {
    {"Odśwież podgląd", "_apply_and_refresh"},
    {"Anuluj", "_on_cancel"},
    {"Zapisz (zamknij)", "_on_save"},
};

}  // namespace

// Radio groups are bound only after every tab has been built. The bottom bar buttons are
// registered directly under their handler names, bypassing the builder's duplicate check, and are
// wired later by connect_handlers like the table buttons.
void build_ui(EditorContext& ctx) {
    QWidget* window = ctx.window;
    auto* frame = new QVBoxLayout(window);
    frame->setContentsMargins(FRAME_MARGIN, FRAME_MARGIN, FRAME_MARGIN, FRAME_MARGIN);
    frame->setSpacing(FRAME_MARGIN);

    auto* notebook = new QTabWidget(window);
    ctx.widgets.add(QStringLiteral("notebook"), notebook);
    Builder builder(ctx);
    for (const Tab& tab : editor_tabs()) {
        QWidget* page = builder.build_tab(tab, notebook);
        notebook->addTab(page, tab.title);
        if (tab.title == TAB_CLEANUP) ctx.widgets.add(QStringLiteral("_clean_tab_id"), page);
    }
    builder.bind_radio_groups();
    frame->addWidget(notebook, 1);

    auto* bar = new QHBoxLayout;
    for (std::size_t i = 0; i < std::size(BOTTOM_BAR); ++i) {
        auto* button = new QPushButton(QString::fromUtf8(BOTTOM_BAR[i].text), window);
        button->setAutoDefault(false);
        button->setDefault(false);
        const QString handler = QString::fromUtf8(BOTTOM_BAR[i].handler);
        button->setProperty(HANDLER_PROPERTY, handler);
        ctx.widgets.add(handler, button);
        bar->addWidget(button);
        // The stretch after the first button pushes the others to the right edge.
        if (i == 0) bar->addStretch(1);
    }
    frame->addLayout(bar);

    // "Wyczyść 920" only empties the 920 entry: the layout gives it its handler itself.
    ctx.handlers.set(QStringLiteral("_clear_isbn920"), [&ctx] { ctx.form.set(u"isbn920_var", QString()); });

    // The 910 picker's text, chosen or typed, is the descriptor.
    TextVar& descriptor = ctx.form.var(u"_910_a_var");
    // The link updates the descriptor only when the picker's variable changes; the descriptor is
    // the connection's context.
    QObject::connect(&ctx.form.var(u"_910_a_pick_var"), &TextVar::changed, &descriptor,
                     [&descriptor](const QString& text) { descriptor.set(text.trimmed()); });

    // The tab-change hook; the clean-up tab's handler decides what a change of tab means.
    QObject::connect(notebook, &QTabWidget::currentChanged, notebook, [&ctx](int) {
        // The test is made on each change, so a handler registered after build_ui is still found.
        if (ctx.handlers.has(QStringLiteral("_on_nb_tab_changed")))
            call_handler(ctx, QStringLiteral("_on_nb_tab_changed"));
    });
}

// Must run after all handlers are registered and only once, since each call adds another
// connection. A button whose handler is missing is disabled, while a list with no handler is only
// left unconnected; the call to _junk_refresh_list at the end fills the clean-up list for the
// first time.
void connect_handlers(EditorContext& ctx) {
    for (const QString& name : ctx.widgets.names()) {
        QWidget* widget = ctx.widgets.widget(name);
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            const QString handler = button->property(HANDLER_PROPERTY).toString();
            if (handler.isEmpty() || handler != name) continue;
            const bool known = ctx.handlers.has(handler);
            button->setEnabled(known);
            if (known)
                QObject::connect(button, &QPushButton::clicked, button,
                                 [&ctx, handler] { call_handler(ctx, handler); });
        } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
            const QString handler = list->property(SELECT_HANDLER_PROPERTY).toString();
            if (handler.isEmpty() || !ctx.handlers.has(handler)) continue;
            // A row is loaded when the selection changes (a click on another row, the arrow keys).
            // A click on the row already chosen changes nothing: its form keeps what was typed into
            // it, and its entries their undo history.
            QObject::connect(list, &QListWidget::itemSelectionChanged, list,
                             [&ctx, handler] { call_handler(ctx, handler); });
        }
    }
    // The clean-up list is filled once when the window is built, and again on each visit of its tab.
    if (ctx.handlers.has(QStringLiteral("_junk_refresh_list")))
        call_handler(ctx, QStringLiteral("_junk_refresh_list"));
}

}  // namespace orb::editor
