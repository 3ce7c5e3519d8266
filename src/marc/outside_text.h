#pragma once
// Text from outside the record: what the cataloguer types, pastes or drops into the editor, and
// what a service answers (a lookup, the dictionary, a heading correction, Gemini's reading of a
// back cover). One rule says which of its characters are line breaks and which no record should
// get, for the editor's controls and for the services that hand text to them alike: a value is
// saved as it shows.
#include <QString>

namespace orb {

// The line breaks other programs write besides the line feed: a carriage return (with or without a
// line feed after it), a word processor's manual line break (VT), a page break (FF), NEL and the
// Unicode line and paragraph separators.
bool is_outside_line_break(char32_t c);

// What no record should get from a keyboard, a clipboard or a service: the C0 and C1 control
// characters but the tab, the line feed and the carriage return (VT, FF and NEL are line breaks
// before they are controls), the object replacement character U+FFFC, the Unicode noncharacters
// (U+FDD0 to U+FDEF and the last two code points of every plane), a half of a surrogate pair, and
// the characters that show nothing and yet part a word for a search or reorder what a search
// reads: the soft hyphen U+00AD, the Mongolian vowel separator U+180E, the zero-width space U+200B,
// the word joiner U+2060 and the invisible operators U+2061 to U+2064, U+FEFF, the direction
// embeddings and overrides U+202A to U+202E and isolates U+2066 to U+2069 (what a program wraps a
// copied text in), and the annotation characters U+FFF9 to U+FFFB. That list is closed: the
// no-break and narrow spaces, the joiners U+200C and U+200D, the variation selectors and the
// direction marks U+200E, U+200F and U+061C show or shape what is read, and stay.
bool is_untypable(char32_t c);

// Text for the editor's boxes: every outside line break first becomes one line feed (CR LF one), so
// a word processor's manual line break parts two words as a typed Enter does; then what
// is_untypable names is dropped and every tab is one blank, as it shows. It reads whole code points.
QString typed_text(const QString& text);
// The same for a single-line entry and for every outside value that becomes a subfield through an
// entry, a list or a correction, a line of it: at each end of the text the line breaks and tabs go
// and the blanks among them stay (a line copied with its line end is the line, an 008 with the
// blanks it ends in); inside, a run of line breaks with the blanks and tabs beside it is one blank
// (two paragraphs, one line), and every other tab one blank. The ends are those of the text itself,
// wherever it goes in.
QString typed_line(const QString& text);
// The text without the line breaks and tabs at its ends, the blanks among them kept: the ends rule
// of typed_line, also for a value that is data to its last blank (a control field's body).
QString without_line_ends(const QString& text);
// The same for a box of subfield lines (the 385 box), the text going in at `column` (from 0) of a
// line of the box. The line syntax reads a line's first two characters as its indicators, where a
// blank is a blank indicator and a tab is none, so a tab that lands there stays a tab and the line
// reads as it always did (a line without "$", which has no indicators, reads it as a blank); every
// other tab is one blank, in a value as in the white space before the first subfield, which the
// syntax reads alike.
QString typed_lines_text(const QString& text, qsizetype column);
// What typed_text keeps of the characters, each line break left as it came: for a reader of the
// lines that tells the breaks apart (the reflow of Gemini's answer parts paragraphs at a paragraph
// separator).
QString typed_characters(const QString& text);

}  // namespace orb
