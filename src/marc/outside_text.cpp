#include "marc/outside_text.h"

namespace orb {

bool is_outside_line_break(char32_t c) {
    return c == U'\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool is_untypable(char32_t c) {
    if (c < 0x20) return c != U'\t' && c != U'\n' && c != U'\r';
    if (c >= 0x7F && c <= 0x9F) return true;
    if (c == 0x00AD || c == 0x180E || c == 0x200B || c == 0xFEFF) return true;
    // The word joiner and the invisible operators.
    if (c >= 0x2060 && c <= 0x2064) return true;
    // The direction embeddings, overrides and isolates: a program's wrapping of what it copies
    // (Windows puts U+202A ... U+202C around a copied text), which no cataloguer sees in the entry.
    if ((c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)) return true;
    // The interlinear annotation characters, and the object replacement character after them.
    if (c >= 0xFFF9 && c <= 0xFFFC) return true;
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

QString without_line_ends(const QString& text) {
    auto line_end_or_tab = [](QChar c) {
        return c == QLatin1Char('\n') || c == QLatin1Char('\t') || is_outside_line_break(c.unicode());
    };
    auto white = [&](QChar c) { return line_end_or_tab(c) || c == QLatin1Char(' '); };
    qsizetype begin = 0;
    while (begin < text.size() && white(text.at(begin))) ++begin;
    qsizetype end = text.size();
    while (end > begin && white(text.at(end - 1))) --end;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < begin; ++i) {
        if (!line_end_or_tab(text.at(i))) out.append(text.at(i));
    }
    out.append(QStringView(text).sliced(begin, end - begin));
    for (qsizetype i = end; i < text.size(); ++i) {
        if (!line_end_or_tab(text.at(i))) out.append(text.at(i));
    }
    return out;
}

QString typed_line(const QString& text) {
    // The ends first: an 008 copied with its line end keeps the blanks it ends in.
    const QString line = without_line_ends(filtered(text, Breaks::LineFeed, Tabs::Kept));
    auto white = [](QChar c) {
        return c == QLatin1Char('\n') || c == QLatin1Char('\t') || c == QLatin1Char(' ');
    };
    QString out;
    out.reserve(line.size());
    // Inside, a run of line breaks with the white space beside it parts two words as one blank,
    // so two paragraphs read as one line; any other tab is one blank.
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (!white(line.at(i))) {
            out.append(line.at(i));
            continue;
        }
        qsizetype j = i;
        bool line_break = false;
        for (; j < line.size() && white(line.at(j)); ++j) {
            if (line.at(j) == QLatin1Char('\n')) line_break = true;
        }
        out.append(QString(line_break ? 1 : j - i, QLatin1Char(' ')));
        i = j - 1;
    }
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
