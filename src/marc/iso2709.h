#pragma once
// Our ISO 2709 (MARC 21 exchange format) reader and writer.
//
// Reading takes the first record of the bytes only, decodes all data as UTF-8 whatever leader
// position 09 says, and turns invalid sequences into U+FFFD. Writing computes the record length
// and base address and refuses anything that would not read back (over-long fields or records,
// delimiter bytes inside values) with an InputError instead of producing a corrupt record.
#include <QByteArray>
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

// The record as one ISO 2709 record. Throws InputError when the record cannot be written exactly.
QByteArray write(const MarcRecord& record);

}  // namespace orb::iso2709
