#pragma once
// The tracked subfields behind the completeness list and the save's refusal: one table of 99 rows,
// each backed by a form variable or by a value read from the working record.
#include <QList>
#include <QString>

#include <optional>
#include <span>
#include <string_view>

#include "marc/marc_record.h"
#include "ui/editor/editor_parts.h"
#include "ui/editor/text_var.h"

namespace orb::editor {

// What a row reads: a form variable by name, or the record value of a tag and code (no code: the
// presence of a field with the tag counts).
struct TrackedBacking {
    std::u16string_view form_var{};
    std::u16string_view record_tag{};
    char16_t record_code = 0;

    bool is_form() const { return !form_var.empty(); }
};

struct TrackedRowDef {
    std::u16string_view label;
    TrackedBacking backing;
    bool required;
    std::u16string_view description;
};

// _tracked_subfields, in the order the preview lists them.
extern const std::span<const TrackedRowDef> TRACKED_ROWS;

// The record value of a tag and code: empty without a field of the tag; "1" for a presence row
// (no code) with one; otherwise every value of the code in every field of the tag, trimmed, the
// empty ones left out, joined with " | ".
QString _record_tracked_value(const MarcRecord& record, const QString& tag, std::optional<QChar> code);

// A value read from the working record, never bound to a control. It keeps what the last sync read,
// so an evaluation sees the record as it stood at that sync.
class _RecordBackedStringVar : public TextVar {
  public:
    _RecordBackedStringVar(QObject* owner, const QString& tag, std::optional<QChar> code,
                           const QString& initial);

    const QString& record_tag() const { return record_tag_; }
    const std::optional<QChar>& record_code() const { return record_code_; }
    // Reads the value again from the record.
    void sync(const MarcRecord& record) { set(_record_tracked_value(record, record_tag_, record_code_)); }

  private:
    QString record_tag_;
    std::optional<QChar> record_code_;
};

// The record-backed variable of a row (created, owned by the form, with the record's current value
// the first time it is asked for); nullptr for a form-backed row.
_RecordBackedStringVar* _record_backed_var(EditorContext& ctx, const TrackedRowDef& row);

// The completeness text of the preview: the missing rows and the warnings, as plain text, and the
// lines among them to underline (the missing required rows).
struct CompletenessText {
    QString text;
    QStringList underlined;
};
CompletenessText _completeness_text(EditorContext& ctx);

// The read-only values of the "Kontrolne" tab (leader, first 001, 005, 008) from the working record,
// and the 008 entry as `entry` says.
void _show_control_fields(EditorContext& ctx, Entry008 entry = Entry008::Record);

}  // namespace orb::editor
