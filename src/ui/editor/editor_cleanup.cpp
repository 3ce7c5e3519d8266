// The "Czyszczenie" tab: the fields of the working record that no form manages, listed so that the
// cataloguer can delete them or edit one by hand. Its changes act on the record at once, without a
// rebuild; only cancelling the editor takes them back.
#include <QListWidget>
#include <QSignalBlocker>
#include <QStringList>
#include <QTabWidget>

#include <algorithm>

#include "marc/marc_editor_shared.h"
#include "marc/outside_text.h"
#include "platform/errors.h"
#include "ui/editor/editor_apply.h"
#include "ui/editor/editor_lists.h"
#include "ui/editor/editor_parts.h"
#include "ui/message_boxes.h"

namespace orb::editor {

namespace {

const QChar BLANK = QLatin1Char(' ');
const QString TITLE = QString::fromUtf8(JUNK_TAB_TITLE);
// How many selected rows the delete question shows before it only counts the rest.
constexpr int DELETE_QUESTION_ROWS = 12;

QListWidget* junk_list(EditorContext& ctx) {
    return ctx.widgets.get<QListWidget>(QStringLiteral("_junk_list"));
}

bool is_ascii_digit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

bool all_ascii_digits(const QString& text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), is_ascii_digit);
}

QChar shown_indicator(QChar c) { return c == BLANK ? QLatin1Char('#') : c; }

// The selected rows of the list, in list order, that still stand for a listed field.
QList<int> selected_rows(EditorContext& ctx) {
    QList<int> rows;
    QListWidget* list = junk_list(ctx);
    if (!list) return rows;
    for (QListWidgetItem* item : list->selectedItems()) {
        const int row = list->row(item);
        if (row >= 0 && row < ctx.form._junk_fields.size()) rows.append(row);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// After a change of the record made here the list and the preview show it. No rebuild read the 008
// entry: it shows the record's 008, or the 008 the change moved a field to (`moved_008`), only while
// the cataloguer has not typed into it since it last showed the record's; what they typed stays,
// whatever its length, for the save to write or, not 40 characters long, to refuse.
void refresh_after_change(EditorContext& ctx, const std::optional<QString>& moved_008 = std::nullopt) {
    if (!_008_entry_typed(ctx))
        _show_008_in_entry(ctx, moved_008 ? *moved_008 : _get_control(ctx.rec, QStringLiteral("008")));
    _junk_refresh_list(ctx);
    _refresh_preview(ctx, Entry008::AsItStands);
}

}  // namespace

QString _junk_field_body(const MarcField& field) {
    if (field.is_control()) return field.data();
    // The subfield-line form with its indicator prefix, one blank before the tokens, as the row
    // "852  ## $a Czytelnia" shows them; a field without subfields leaves no blank behind.
    const QString body =
        _format_subfield_line_with_ind(field.indicator1(), field.indicator2(), field.subfields());
    qsizetype end = body.size();
    while (end > 0 && body.at(end - 1).isSpace()) --end;
    return body.left(end);
}

QString _junk_row_text(const MarcField& field) {
    const QString tag = field.tag().trimmed().isEmpty() ? QStringLiteral("???") : field.tag();
    return tag + QStringLiteral("  ") + _junk_field_body(field);
}

bool _junk_is_control_tag(const QString& tag) { return all_ascii_digits(tag) && tag < QStringLiteral("010"); }

std::optional<MarcField> _junk_build_field(const QString& tag, const QString& indicators, const QString& body,
                                           const std::optional<QList<SubfieldPair>>& written_pairs) {
    if (_junk_is_control_tag(tag)) {
        // The blanks at a control field's ends are data (an 008 ends in them); only the line breaks
        // and tabs that came with a copied line go.
        if (body.trimmed().isEmpty()) return std::nullopt;
        return MarcField::control(tag, without_line_ends(body));
    }
    QString ind = indicators;
    ind.replace(QLatin1Char('#'), BLANK).replace(QLatin1Char('_'), BLANK);
    ind = ind.leftJustified(2, BLANK, true);
    QList<SubfieldPair> pairs;
    if (written_pairs) {
        pairs = *written_pairs;
    } else {
        // No prefix is read here: the indicators come from their own entry alone.
        const LineRead<QList<SubfieldPair>> read = _parse_subfield_line(body);
        if (const LineRefusal* refusal = read.refusal())
            throw InputError(_line_refusal_message(QStringLiteral("Treść pola %1").arg(tag), body, *refusal));
        pairs = *read;
    }
    if (pairs.isEmpty()) return std::nullopt;
    return MarcField::data_field(tag, ind.at(0), ind.at(1), pairs);
}

void _junk_clear_edit(EditorContext& ctx) {
    ctx.form.set(u"_junk_tag_var", QString());
    ctx.form.set(u"_junk_ind_var", QString());
    ctx.form.set(u"_junk_body_var", QString());
    ctx.form._junk_edit_index = -1;
}

void _junk_refresh_list(EditorContext& ctx) {
    QList<MarcField>& fields = ctx.form._junk_fields;
    fields.clear();
    for (const MarcField& field : ctx.rec.fields()) {
        if (!is_form_managed_tag(field.tag())) fields.append(field);
    }
    if (QListWidget* list = junk_list(ctx)) {
        const QSignalBlocker quiet(list);
        list->clear();
        for (const MarcField& field : fields) list->addItem(_junk_row_text(field));
    }
    ctx.form.set(u"_junk_count_var", fields.isEmpty()
                                         ? QStringLiteral("Brak pól spoza formularzy — rekord czysty.")
                                         : QStringLiteral("Pola spoza formularzy: %1").arg(fields.size()));
    _junk_clear_edit(ctx);
}

void _junk_on_select(EditorContext& ctx) {
    const QList<int> rows = selected_rows(ctx);
    // An emptied selection (a click below the rows, a Ctrl+click on the chosen row) is given back
    // at once (keep_choice_through_deselection): it changes no choice and no edit row.
    if (rows.isEmpty()) return;
    if (rows.size() != 1) {
        _junk_clear_edit(ctx);
        return;
    }
    const MarcField& field = ctx.form._junk_fields.at(rows.first());
    ctx.form._junk_edit_index = rows.first();
    // The entries now edit this row: their history starts afresh, so that no Ctrl+Z brings back
    // another row's text.
    const FreshHistory fresh(ctx.steps);
    ctx.form.set(u"_junk_tag_var", field.tag());
    if (field.is_control()) {
        ctx.form.set(u"_junk_ind_var", QString());
        ctx.form.set(u"_junk_body_var", field.data());
    } else {
        ctx.form.set(u"_junk_ind_var",
                     QString(shown_indicator(field.indicator1())) + shown_indicator(field.indicator2()));
        // The body shows the subfields as tokens; saved unchanged, it gives back these very pairs.
        ctx.form.set(u"_junk_body_var", _format_subfield_line(field.subfields()));
    }
}

void _junk_select_all(EditorContext& ctx) {
    if (QListWidget* list = junk_list(ctx)) {
        const QSignalBlocker quiet(list);
        list->selectAll();
    }
    _junk_clear_edit(ctx);
}

void _junk_delete_selected(EditorContext& ctx) {
    const QList<int> rows = selected_rows(ctx);
    if (rows.isEmpty()) {
        show_info(ctx.window, TITLE, QStringLiteral("Zaznacz pola do usunięcia."));
        return;
    }
    QStringList lines{QStringLiteral("Usunąć %1 pól z rekordu?").arg(rows.size()), QString()};
    for (int i = 0; i < rows.size() && i < DELETE_QUESTION_ROWS; ++i)
        lines.append(_junk_row_text(ctx.form._junk_fields.at(rows.at(i))));
    if (rows.size() > DELETE_QUESTION_ROWS)
        lines.append(QStringLiteral("… (+%1 więcej)").arg(rows.size() - DELETE_QUESTION_ROWS));
    if (!show_message_box(ctx.window, MessageKind::Question, QStringLiteral("Usunąć pola?"),
                          lines.join(QLatin1Char('\n'))))
        return;
    // A field a rebuild has removed since the listing is simply no longer there.
    for (int row : rows) ctx.rec.remove_field(ctx.form._junk_fields.at(row).id());
    refresh_after_change(ctx);
}

void _junk_save_edit(EditorContext& ctx) {
    const int row = ctx.form._junk_edit_index;
    if (row < 0 || row >= ctx.form._junk_fields.size()) {
        show_info(ctx.window, TITLE, QStringLiteral("Najpierw zaznacz jedno pole z listy."));
        return;
    }
    const QString tag = ctx.form.value(u"_junk_tag_var").trimmed();
    if (tag.size() != 3 || !all_ascii_digits(tag)) {
        show_error(ctx.window, TITLE, QStringLiteral("Tag musi mieć 3 cyfry (np. 856)."));
        return;
    }
    if (is_form_managed_tag(tag) &&
        !show_message_box(
            ctx.window, MessageKind::Question, QStringLiteral("Uwaga"),
            QStringLiteral("Tag %1 jest obsługiwany przez inne zakładki i przy zapisie rekordu zostanie "
                           "nadpisany przez odpowiedni formularz. Zapisać mimo to?")
                .arg(tag)))
        return;
    const MarcField& edited = ctx.form._junk_fields.at(row);
    const QString body = ctx.form.value(u"_junk_body_var");
    // A body left as the selection showed it stands for the edited field's own subfields, even when
    // another field prints the same tokens.
    std::optional<QList<SubfieldPair>> own;
    if (!edited.is_control() && body.trimmed() == _format_subfield_line(edited.subfields()))
        own = edited.subfields();
    std::optional<MarcField> field;
    try {
        field = _junk_build_field(tag, ctx.form.value(u"_junk_ind_var"), body, own);
    } catch (const UserError& error) {
        show_error(ctx.window, TITLE, error.message());
        return;
    }
    if (!field) {
        show_error(ctx.window, TITLE, QStringLiteral("Pole jest puste — brak danych do zapisania."));
        return;
    }
    const int index = ctx.rec.index_of(edited.id());
    FieldId id = field->id();
    if (index >= 0) {
        ctx.rec.replace_at(index, *field);
        id = ctx.rec.fields().at(index).id();
    } else {
        id = ctx.rec.append_field(*field);
    }
    // A field moved to 044 stays there beside the others while the 044 entry writes none.
    if (tag == QStringLiteral("044") && ctx.entry_bound.fields_044)
        ctx.entry_bound.fields_044->append(*ctx.rec.field_by_id(id));
    // A record has one 008: a field moved there replaces the record's at once, and is the 008 an
    // untouched or emptied entry saves.
    const bool moved_to_008 = tag == QStringLiteral("008");
    if (moved_to_008) {
        QList<FieldId> others;
        for (const MarcField& f : ctx.rec.fields()) {
            if (f.tag() == tag && f.id() != id) others.append(f.id());
        }
        for (const FieldId& other : others) ctx.rec.remove_field(other);
        ctx.entry_bound.fields_008 = QList<MarcField>{*ctx.rec.field_by_id(id)};
    }
    refresh_after_change(ctx,
                         moved_to_008 ? std::optional<QString>(_get_control(ctx.rec, tag)) : std::nullopt);
}

void _on_nb_tab_changed(EditorContext& ctx, int index) {
    auto* notebook = ctx.widgets.get<QTabWidget>(QStringLiteral("notebook"));
    QWidget* clean_tab = ctx.widgets.widget(QStringLiteral("_clean_tab_id"));
    if (notebook && index >= 0 && clean_tab && notebook->widget(index) == clean_tab) _junk_refresh_list(ctx);
}

void register_cleanup_handlers(EditorContext& ctx) {
    EditorContext* c = &ctx;
    ctx.handlers.set(QStringLiteral("_junk_refresh_list"), [c] { _junk_refresh_list(*c); });
    ctx.handlers.set(QStringLiteral("_junk_on_select"), [c] { _junk_on_select(*c); });
    ctx.handlers.set(QStringLiteral("_junk_select_all"), [c] { _junk_select_all(*c); });
    ctx.handlers.set(QStringLiteral("_junk_delete_selected"), [c] { _junk_delete_selected(*c); });
    // "Wyczyść" forgets the edited field, and so the row: the list shows none chosen, and a click on
    // that row chooses it again. A click on the row already chosen changes nothing.
    ctx.handlers.set(QStringLiteral("_junk_clear_edit"), [c] {
        _junk_clear_edit(*c);
        if (QListWidget* list = junk_list(*c)) {
            const QSignalBlocker quiet(list);
            list->clearSelection();
        }
    });
    ctx.handlers.set(QStringLiteral("_junk_save_edit"), [c] { _junk_save_edit(*c); });
    keep_choice_through_deselection(junk_list(ctx));
    ctx.handlers.set(QStringLiteral("_on_nb_tab_changed"), [c] {
        auto* notebook = c->widgets.get<QTabWidget>(QStringLiteral("notebook"));
        _on_nb_tab_changed(*c, notebook ? notebook->currentIndex() : -1);
    });
}

}  // namespace orb::editor
