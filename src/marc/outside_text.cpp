#include "marc/outside_text.h"

namespace orb {

bool is_outside_line_break(char32_t c) {
    return c == U'\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool is_untypable(char32_t c) {
    if (c < 0x20) return c != U'\t' && c != U'\n' && c != U'\r';
    if (c >= 0x7F && c <= 0x9F) return true;
    if (c == 0x00AD || c == 0x200B || c == 0x2060 || c == 0xFEFF) return true;
    if (c == 0xFFFC) return true;
    // A surrogate is a code point only as half of a pair, and the filter reads pairs whole.
    if (c >= 0xD800 && c <= 0xDFFF) return true;
    if (c >= 0xFDD0 && c <= 0xFDEF) return true;
    return (c & 0xFFFE) == 0xFFFE;
}

namespace {

enum class Breaks { LineFeed, AsTheyCame };
enum class Tabs { Blank, Kept };

QString filtered(const QString& text, Breaks breaks, Tabs tabs) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n') || is_outside_line_break(c.unicode())) {
            if (breaks == Breaks::AsTheyCame) {
                out.append(c);
                continue;
            }
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) ++i;
            out.append(QLatin1Char('\n'));
            continue;
        }
        if (c == QLatin1Char('\t')) {
            out.append(tabs == Tabs::Kept ? c : QLatin1Char(' '));
            continue;
        }
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            if (!is_untypable(QChar::surrogateToUcs4(c, text.at(i + 1)))) out.append(text.mid(i, 2));
            ++i;
            continue;
        }
        if (!is_untypable(c.unicode())) out.append(c);
    }
    return out;
}

}  // namespace

QString typed_text(const QString& text) { return filtered(text, Breaks::LineFeed, Tabs::Blank); }

QString typed_line(const QString& text) {
    QString out = typed_text(text);
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out;
}

QString typed_lines_text(const QString& text, qsizetype column) {
    QString out = filtered(text, Breaks::LineFeed, Tabs::Kept);
    for (QChar& c : out) {
        if (c == QLatin1Char('\n')) {
            column = 0;
            continue;
        }
        if (c == QLatin1Char('\t') && column >= 2) c = QLatin1Char(' ');
        ++column;
    }
    return out;
}

QString typed_characters(const QString& text) { return filtered(text, Breaks::AsTheyCame, Tabs::Blank); }

}  // namespace orb
