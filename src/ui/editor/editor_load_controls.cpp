// The 008 controls ("@" stands for a blank), the two 008 buttons and the copy buttons.
#include <QClipboard>
#include <QGuiApplication>

#include "marc/marc_editor_shared.h"
#include "platform/errors.h"
#include "ui/editor/editor_load.h"
#include "ui/editor/editor_parts.h"
#include "ui/message_boxes.h"

namespace orb::editor {

namespace {

const QChar BLANK(u' ');
const QChar AT(u'@');

// Controls whose "@" stands for a blank: every one-character control and 24-27.
bool at_means_blank(const Control008Def& def) { return def.length == 1 || def.position == 24; }

// The clipboard's text, cleaned as a paste is; nothing when it holds none (or only blanks, which
// would merely empty the box the user filled).
std::optional<QString> clipboard_text() {
    if (!qGuiApp) return std::nullopt;
    const QString text = typed_text(QGuiApplication::clipboard()->text()).trimmed();
    if (text.isEmpty()) return std::nullopt;
    return text;
}

void copy_clipboard_into(EditorContext& ctx, std::u16string_view target) {
    if (const std::optional<QString> text = clipboard_text()) ctx.form.set(target, *text);
}

}  // namespace

void _load_008_controls_from_full(EditorContext& ctx) {
    // 008 positions count characters, as the 008 setter does (a character outside the BMP is one).
    const QList<uint> chars = ctx.form.value(u"_008_full_var").toUcs4();
    if (chars.size() != 40) return;
    for (const Control008Def& def : CONTROLS_008) {
        QString value = QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData() + def.position),
                                          def.length);
        if (def.length == 1 && value == BLANK) value = AT;
        ctx.form.set(def.var, value);
    }
}

void _build_008_from_controls(EditorContext& ctx) {
    auto value = [&](int position) {
        for (const Control008Def& def : CONTROLS_008) {
            if (def.position != position) continue;
            QString text = ctx.form.value(def.var);
            if (at_means_blank(def)) text.replace(AT, BLANK);
            return text;
        }
        return QString();
    };
    Book008Args args;
    args.type_date_06 = value(6);
    args.date1_07_10 = value(7);
    args.date2_11_14 = value(11);
    args.place_15_17 = value(15);
    args.illus_18 = value(18);
    args.audience_22 = value(22);
    args.form_item_23 = value(23);
    args.nature_24_27 = value(24);
    args.govpub_28 = QStringLiteral("|");
    args.conf_29 = value(29);
    args.fest_30 = value(30);
    args.index_31 = value(31);
    args.litform_33 = value(33);
    args.bio_34 = value(34);
    args.lang_35_37 = value(35);
    args.translit_38 = value(38);
    args.source_39 = value(39);
    ctx.form.set(u"_008_full_var", ctx.thinker.build_008_book_norm(args));
}

void _apply_full_008(EditorContext& ctx) {
    ctx.thinker.set_008(ctx.rec, ctx.form.value(u"_008_full_var"));
    // The 008 an emptied or shortened entry saves from now on.
    if (ctx.entry_bound.fields_008) ctx.entry_bound.fields_008 = ctx.rec.fields_of(QStringLiteral("008"));
    const QString data_008 = _get_control(ctx.rec, QStringLiteral("008"));
    ctx.form.set(u"auto_008", data_008);
    // The entry shows the record's 008 now, so a field the clean-up tab moves to 008 shows there.
    ctx.form._008_from_record = data_008;
}

void _copy_020_to_920(EditorContext& ctx) {
    const QString isbn = ctx.form.value(u"isbn_var").trimmed();
    if (!isbn.isEmpty()) ctx.form.set(u"isbn920_var", isbn);
}

void _copy_clipboard_to_520(EditorContext& ctx) { copy_clipboard_into(ctx, u"desc_text"); }

void _copy_clipboard_to_970(EditorContext& ctx) { copy_clipboard_into(ctx, u"_local_970_a_text"); }

void _copy_520_to_970(EditorContext& ctx) {
    ctx.form.set(u"_local_970_a_text", ctx.form.value(u"desc_text").trimmed());
}

void _copy_clipboard_to_970b(EditorContext& ctx) { copy_clipboard_into(ctx, u"_local_970_b_text"); }

void register_load_handlers(EditorContext& ctx) {
    EditorContext* c = &ctx;
    struct Simple {
        const char* name;
        void (*run)(EditorContext&);
    };
    const Simple simple[] = {
        {"_build_008_from_controls", _build_008_from_controls},
        {"_copy_020_to_920", _copy_020_to_920},
        {"_copy_clipboard_to_520", _copy_clipboard_to_520},
        {"_copy_clipboard_to_970", _copy_clipboard_to_970},
        {"_copy_520_to_970", _copy_520_to_970},
        {"_copy_clipboard_to_970b", _copy_clipboard_to_970b},
    };
    for (const Simple& h : simple)
        ctx.handlers.set(QString::fromLatin1(h.name), [c, run = h.run] { run(*c); });
    ctx.handlers.set(QStringLiteral("_apply_full_008"), [c] {
        try {
            _apply_full_008(*c);
        } catch (const UserError& e) {
            show_error(c->window, QStringLiteral("008"), e.message());
        }
    });
}

}  // namespace orb::editor
