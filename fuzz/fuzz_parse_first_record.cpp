// Arbitrary bytes into the first-record reader and the reader of all the records of a file.
// Whatever the first reads must be writable, and the written bytes must read back as the same
// record and write again to the same bytes. Any other failure than the readers' own InputError
// escapes and counts as a crash.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "marc/iso2709.h"
#include "marc/marc_rules.h"
#include "platform/errors.h"

namespace {

// Invalid UTF-8 is read as U+FFFD, three bytes in place of one: a record read near the format's
// size limits may then be too long to write, and only then may the writer refuse it.
bool holds_replacement(const orb::MarcRecord& r) {
    const QChar fffd(0xFFFD);
    for (const orb::MarcField& f : r.fields()) {
        if (f.data().contains(fffd)) return true;
        for (const orb::SubfieldPair& p : f.subfields()) {
            if (p.code == fffd || p.value.contains(fffd)) return true;
        }
    }
    return false;
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "round trip broken: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    orb::MarcRecord parsed;
    try {
        parsed = orb::parse_first_record(bytes).record;
    } catch (const orb::InputError&) {
        return 0;
    }

    QByteArray written;
    try {
        written = orb::iso2709::write(parsed);
    } catch (const orb::InputError& e) {
        if (!holds_replacement(parsed)) {
            std::fprintf(stderr, "%s\n", e.what());
            fail("a record we read cannot be written");
        }
        return 0;
    }

    orb::MarcRecord again;
    try {
        again = orb::parse_first_record(written).record;
    } catch (const orb::InputError&) {
        fail("our own bytes do not parse");
    }
    if (again.fields() != parsed.fields()) fail("fields differ after parse-write-parse");
    if (again.leader().mid(5, 7) != parsed.leader().mid(5, 7) ||
        again.leader().mid(17) != parsed.leader().mid(17)) {
        fail("leader differs after parse-write-parse");
    }
    if (orb::iso2709::write(again) != written) fail("write-parse-write gives other bytes");

    // The records of a file in turn: the first is the first record, each one's bytes are its own
    // record where they stand, only bytes below 0x21 stand between two records, and the rest (or,
    // without one, bytes below 0x21 alone) follows the last.
    const orb::iso2709::RecordsRead all = orb::iso2709::read_records(bytes);
    if (all.records.isEmpty() || all.records.first().record.fields() != parsed.fields())
        fail("the records of a file do not start with its first record");
    const auto filler_only = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            if (!orb::iso2709::is_filler_byte(bytes.at(i))) return false;
        }
        return true;
    };
    qsizetype end = 0;
    for (const orb::iso2709::RecordRead& r : all.records) {
        if (orb::iso2709::read_first(r.bytes).fields() != r.record.fields())
            fail("a record's own bytes read otherwise");
        if (r.at < end || bytes.mid(r.at, r.bytes.size()) != r.bytes) fail("a record is not where it stands");
        if (!filler_only(end, r.at)) fail("bytes other than filler between two records");
        end = r.at + r.bytes.size();
    }
    if (all.records.first().at != 0) fail("the first record does not start the bytes");
    if (!all.rest.isEmpty()) {
        if (bytes.mid(end) != all.rest) fail("the rest is not what follows the last record");
        if (filler_only(end, bytes.size())) fail("filler alone after the last record taken for a rest");
    } else if (!filler_only(end, bytes.size())) {
        fail("bytes after the records left out");
    }
    return 0;
}
