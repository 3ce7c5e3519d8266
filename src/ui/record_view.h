#pragma once
// What the main window shows of a record: one row per field in the field list, the detail of one
// field, and the raw view of the bytes. Plain text only; the window puts it into its widgets.
#include <QByteArray>
#include <QString>

#include "marc/marc_record.h"

namespace orb {

// Field-list summaries longer than this are cut to PREVIEW_CUT_CHARS characters and "...".
inline constexpr int PREVIEW_MAX_CHARS = 120;
inline constexpr int PREVIEW_CUT_CHARS = 117;
// The raw view shows at most this many bytes of a record, so very long records render quickly.
inline constexpr int RAW_VIEW_MAX_BYTES = 50000;

struct FieldRow {
    QString tag;
    QString ind;      // "--" for a control field, else both indicators as stored
    QString preview;  // the summary shown in the "Podgląd" column
};

// The "Ind" text of a field: "--" for a control field, else the two indicators (a blank stays).
QString field_indicators(const MarcField& field);

// The field-list row of a field.
FieldRow field_row(const MarcField& field);

// The detail box text of a field.
QString field_detail_text(const MarcField& field);

// The raw view text: the first RAW_VIEW_MAX_BYTES bytes as UTF-8, every undecodable sequence (a
// character cut at the boundary included) shown as the replacement character.
QString raw_view_text(const QByteArray& bytes);

}  // namespace orb
