/*
 * Turns one MARC field, or a record's raw bytes, into the texts the main window displays.
 * field_row builds a short one-line preview cut by code points; field_detail_text lists every
 * subfield on its own line; raw_view_text decodes at most RAW_VIEW_MAX_BYTES bytes as UTF-8.
 */
#include "ui/record_view.h"

#include <QList>
#include <QStringList>

namespace orb {

namespace {

const QString NO_SUBFIELDS = QStringLiteral("(brak subpól)");

QString subfield_text(const SubfieldPair& pair) {
    return QStringLiteral("$") + pair.code + QLatin1Char(' ') + pair.value;
}

// Cuts by characters as the user sees them (code points), so a letter outside the basic plane is
// never split into half a surrogate pair.
QString cut_preview(const QString& text) {
    const QList<uint> chars = text.toUcs4();
    // Exactly 120 code points are kept whole; 121 become the first 117 plus "...", which is 120
    // again.
    if (chars.size() <= PREVIEW_MAX_CHARS) return text;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), PREVIEW_CUT_CHARS) +
           QStringLiteral("...");
}

}  // namespace

QString field_indicators(const MarcField& field) {
    if (field.is_control()) return QStringLiteral("--");
    // The indicators are joined as stored, so a blank indicator stays a space.
    return QString(field.indicator1()) + field.indicator2();
}

FieldRow field_row(const MarcField& field) {
    QString preview;
    if (field.is_control()) {
        preview = field.data().trimmed();
    } else {
        QStringList parts;
        for (const SubfieldPair& pair : field.subfields()) {
            // Subfields with empty values are left out of the preview but still listed in the
            // detail text.
            if (!pair.value.isEmpty()) parts.append(subfield_text(pair));
        }
        preview = parts.join(QLatin1Char(' ')).trimmed();
        // A field whose subfields are all empty shows NO_SUBFIELDS rather than a blank cell.
        if (preview.isEmpty()) preview = NO_SUBFIELDS;
    }
    return FieldRow{field.tag(), field_indicators(field), cut_preview(preview)};
}

QString field_detail_text(const MarcField& field) {
    if (field.is_control()) {
        return QStringLiteral("Tag %1 (control field)\n\n").arg(field.tag()) + field.data();
    }
    QStringList lines;
    lines.append(QStringLiteral("Tag %1  Ind: %2").arg(field.tag(), field_indicators(field)));
    lines.append(QString());
    if (field.subfields().isEmpty()) {
        lines.append(NO_SUBFIELDS);
    } else {
        for (const SubfieldPair& pair : field.subfields()) lines.append(subfield_text(pair));
    }
    return lines.join(QLatin1Char('\n'));
}

// The byte cut happens before decoding, which is why a character split at the limit decodes as a
// replacement character.
QString raw_view_text(const QByteArray& bytes) { return QString::fromUtf8(bytes.left(RAW_VIEW_MAX_BYTES)); }

}  // namespace orb
