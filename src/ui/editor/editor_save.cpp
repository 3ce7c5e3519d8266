// The editor's outcome side around the rebuild: "Odśwież podgląd", "Zapisz (zamknij)" with its
// required rows, the two 385 buttons and the description hook.
#include <QStringList>

#include <algorithm>

#include "marc/iso2709.h"
#include "platform/errors.h"
#include "ui/editor/description.h"
#include "ui/editor/editor_apply.h"
#include "ui/editor/editor_parts.h"
#include "ui/message_boxes.h"

namespace orb::editor {

namespace {

// The rebuild, its failure's message in place of the exception: a handler shows it in its own box.
std::optional<QString> rebuild(EditorContext& ctx) {
    try {
        _apply_to_record(ctx);
        return std::nullopt;
    } catch (const UserError& error) {
        return error.message();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
}

// The line the button writes holds the two subfields as the line syntax writes them, so a "$" of
// the chosen value stays in it; a line break in the value is a blank, as the line is one field.
// In a box that shows prefixes the line shows its own ("## "), so every line shows what it saves.
void add_385_line(EditorContext& ctx, std::u16string_view value_name) {
    const QString value = _one_line(ctx.form.value(value_name)).trimmed();
    if (value.isEmpty()) return;
    TextVar& box = ctx.form.extra_text(QStringLiteral("385"));
    const QList<SubfieldPair> pairs{{QLatin1Char('a'), value},
                                    {QLatin1Char('m'), QStringLiteral("grupa wiekowa")}};
    const bool prefixes = std::ranges::any_of(_numbered_lines(box.get()), [](const NumberedLine& line) {
        return _has_indicator_prefix(line.text);
    });
    _append_line(box, prefixes ? _format_subfield_line_with_ind(QLatin1Char(' '), QLatin1Char(' '), pairs)
                               : _format_subfield_line(pairs));
}

}  // namespace

void _apply_and_refresh(EditorContext& ctx, Entry008 entry) {
    if (const auto failure = rebuild(ctx)) {
        show_error(ctx.window, QStringLiteral("Błąd"),
                   QStringLiteral("Nie udało się zastosować zmian:\n") + *failure);
        return;
    }
    _refresh_preview(ctx, entry);
}

void _on_save(EditorContext& ctx) {
    const QString failed = QStringLiteral("Nie udało się zapisać zmian:\n");
    if (const auto failure = rebuild(ctx)) {
        show_error(ctx.window, QStringLiteral("Błąd"), failed + *failure);
        return;
    }
    // A refused save leaves every entry as the cataloguer left it, the 008 entry too: what they
    // typed there is theirs to mend, not the record's 008 in its place.
    const QList<TrackedRow> missing = _get_missing_required_subfields(ctx);
    const bool short_008 = _008_entry_refuses_save(ctx);
    if (!missing.isEmpty()) {
        _refresh_preview(ctx, Entry008::AsItStands);
        QStringList lines{QStringLiteral("Nie można zapisać rekordu. Uzupełnij wymagane pola:")};
        for (const TrackedRow& row : missing) lines.append(QStringLiteral("- ") + row.label);
        if (short_008) lines << QString() << _008_length_warning();
        show_error(ctx.window, QStringLiteral("Brak wymaganych pól"), lines.join(QLatin1Char('\n')));
        return;
    }
    if (short_008) {
        _refresh_preview(ctx, Entry008::AsItStands);
        show_error(ctx.window, QStringLiteral("Błąd"),
                   QStringLiteral("Nie można zapisać rekordu.\n") + _008_length_warning());
        return;
    }
    // A record the writer refuses (a field or the record too long, a character a record cannot
    // hold) is not handed back: the cataloguer stays in the editor with the rebuilt record.
    QByteArray bytes;
    try {
        bytes = iso2709::write(ctx.rec);
    } catch (const UserError& error) {
        _refresh_preview(ctx, Entry008::AsItStands);
        show_error(ctx.window, QStringLiteral("Błąd"), failed + error.message());
        return;
    }
    ctx.result = EditorResult{ctx.rec, bytes};
    if (ctx.close) ctx.close();
}

void _append_line(TextVar& text_box, const QString& line) {
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty()) return;
    const QString text = text_box.get();
    // A line added at the end; a box of nothing but white space starts with the line.
    if (!text.isEmpty() && text.trimmed().isEmpty()) {
        text_box.set(trimmed);
    } else if (text.isEmpty() || text.endsWith(QLatin1Char('\n'))) {
        text_box.set(text + trimmed);
    } else {
        text_box.set(text + QLatin1Char('\n') + trimmed);
    }
}

void _extra_add_385_group(EditorContext& ctx) { add_385_line(ctx, u"_385_group_var"); }

void _extra_add_385_age(EditorContext& ctx) { add_385_line(ctx, u"_385_age_var"); }

void _on_edit_description_dialog(EditorContext& ctx) {
    TextVar& description = ctx.form.var(u"desc_text");
    const std::optional<QString> text =
        edit_description(ctx.window, description.get().trimmed(), ctx.services.description);
    if (!text) return;
    description.set(text->trimmed());
    // The dialog's "Zapisz" is about the description: an 008 typed into its entry stays as typed.
    _apply_and_refresh(ctx, Entry008::AsItStands);
}

void register_apply_handlers(EditorContext& ctx) {
    EditorContext* c = &ctx;
    ctx.handlers.set(QStringLiteral("_apply_and_refresh"), [c] { _apply_and_refresh(*c); });
    ctx.handlers.set(QStringLiteral("_on_save"), [c] { _on_save(*c); });
    ctx.handlers.set(QStringLiteral("_extra_add_385_group"), [c] { _extra_add_385_group(*c); });
    ctx.handlers.set(QStringLiteral("_extra_add_385_age"), [c] { _extra_add_385_age(*c); });
    ctx.handlers.set(QStringLiteral("_on_edit_description_dialog"), [c] { _on_edit_description_dialog(*c); });
    register_cleanup_handlers(ctx);
}

}  // namespace orb::editor
