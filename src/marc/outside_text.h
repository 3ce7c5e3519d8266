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
// the characters that show nothing and yet part a word for a search: the soft hyphen U+00AD, the
// zero-width space U+200B, the word joiner U+2060 and U+FEFF. That list is closed: the no-break
// spaces, the joiners U+200C and U+200D and the direction marks show or shape what is read, and stay.
bool is_untypable(char32_t c);

// Text for the editor's boxes: every outside line break first becomes one line feed (CR LF one), so
// a word processor's manual line break parts two words as a typed Enter does; then what
// is_untypable names is dropped and every tab is one blank, as it shows. It reads whole code points.
QString typed_text(const QString& text);
// The same for a single-line entry and for every outside value that becomes a subfield through an
// entry, a list or a correction: each line break, the line feed included, one blank.
QString typed_line(const QString& text);
// The same for a box of subfield lines (the 385 box), the text going in at `column` (from 0) of a
// line of the box. The line syntax reads a line's first two characters as its indicators, where a
// blank is a blank indicator and a tab is none, so a tab that lands there stays a tab and the line
// reads as it always did; every other tab is one blank, in a value as in the white space before the
// first subfield, which the syntax reads alike.
QString typed_lines_text(const QString& text, qsizetype column);
// What typed_text keeps of the characters, each line break left as it came: for a reader of the
// lines that tells the breaks apart (the reflow of Gemini's answer parts paragraphs at a paragraph
// separator).
QString typed_characters(const QString& text);

}  // namespace orb
