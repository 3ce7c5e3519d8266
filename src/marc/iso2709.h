#pragma once
// Our ISO 2709 (MARC 21 exchange format) reader and writer.
//
// Reading takes the first record of the bytes only, decodes all data as UTF-8 whatever leader
// position 09 says, and turns invalid sequences into U+FFFD. The record's length, base address,
// directory and terminators must fit its bytes exactly, or reading fails. Odd bytes inside a sound
// record are read the one way the writer can give back (non-printable leader and indicator bytes
// as blanks, control characters as codes and delimiters in control fields as U+FFFD).
//
// Writing computes the record length and base address and refuses, with an InputError, anything
// that would not read back as written: a field over 9999 bytes, a record over 99999, a delimiter or
// terminator inside a value, a tag, indicator or leader outside printable ASCII, a subfield without
// a proper code, a field whose kind does not follow its tag.
#include <QByteArray>
#include <QList>
#include <QString>

#include "marc/marc_record.h"

namespace orb::iso2709 {

inline constexpr char FIELD_TERMINATOR = '\x1e';
inline constexpr char RECORD_TERMINATOR = '\x1d';
inline constexpr char SUBFIELD_DELIMITER = '\x1f';
inline constexpr int MAX_FIELD_BYTES = 9999;    // 4 digits of the directory's length of field
inline constexpr int MAX_RECORD_BYTES = 99999;  // 5 digits of the leader's record length

// The name our reader goes by in failure messages.
inline constexpr const char* READER_NAME = "czytnik ISO 2709 Orbisca";

// The first record of the bytes. Throws InputError when there is none or it cannot be read.
MarcRecord read_first(const QByteArray& bytes);

// One record of several, with its own bytes and where they stand in the bytes read.
struct RecordRead {
    MarcRecord record;
    QByteArray bytes;
    qsizetype at = 0;
};
// The records of the bytes, read in turn, each by its leader's length. Bytes below 0x21 (NUL, the
// control characters, a DOS end-of-file 0x1A, the separators 0x1D-0x1F, tabs, blanks, line breaks)
// that stand between two records or after the last are no record's: the reader goes on past them
// to the next record, and after the last they are no part of anything read.
struct RecordsRead {
    QList<RecordRead> records;  // the first one always, at the start of the bytes
    // The bytes from the end of the last record read, as they are, when what follows it is no
    // record and not only bytes below 0x21; else empty.
    QByteArray rest;
};

// Every record of the bytes in turn (a file of several records). Throws InputError, as read_first,
// when the first cannot be read; what cannot be read after the records is `rest`.
RecordsRead read_records(const QByteArray& bytes);

// Whether the byte is one that stands between or after records without being part of any: below
// 0x21.
inline bool is_filler_byte(char c) { return static_cast<unsigned char>(c) < 0x21; }

// The record as one ISO 2709 record. Throws InputError when the record cannot be written exactly.
QByteArray write(const MarcRecord& record);

}  // namespace orb::iso2709
