#pragma once
// Two independent MARC 21 implementations that read what we write: yaz-marcdump (YAZ, Debian
// package yaz) and MARC::Record (Perl, Debian package libmarc-record-perl). A test that needs one
// fails, naming the package to install, when it is missing.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include "marc/marc_record.h"

namespace orb::testing {

// Generous bound for one run of a peer: a few thousand records take yaz and perl some seconds.
inline constexpr int PEER_TIMEOUT_MS = 60000;

// The program's full path, or a test failure naming the Debian package that provides it.
inline QString require_program(const QString& program, const char* package) {
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        ADD_FAILURE() << program.toStdString() << " not found: install the Debian package " << package;
    return path;
}

// Runs a program with a fixed argument list (no shell) and gives its standard output; a program
// that does not start, does not finish in time or does not exit with 0 fails the test.
inline QByteArray run_peer(const QString& program, const QStringList& args,
                           int timeout_ms = PEER_TIMEOUT_MS) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(timeout_ms)) {
        ADD_FAILURE() << program.toStdString() << " did not start";
        return {};
    }
    p.closeWriteChannel();
    if (!p.waitForFinished(timeout_ms)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << program.toStdString() << " did not finish";
        return {};
    }
    const QByteArray err = p.readAllStandardError();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << " " << args.join(' ').toStdString() << ": "
                               << err.toStdString();
    return p.readAllStandardOutput();
}

inline bool write_file(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Prints what MARC::Record reads, one line a field: the tag, then the data of a control field or the
// two indicators and "code=value" for each pair, tab-separated; the record's warnings; END.
// Run as: perl dump.pl records.mrc
inline constexpr const char* PERL_DUMP = R"PERL(
use strict; use warnings;
use MARC::File::USMARC; use Encode ();
binmode STDOUT, ':raw';
sub b { my $v = shift; return Encode::is_utf8($v) ? Encode::encode('UTF-8', $v) : $v; }
my $file = MARC::File::USMARC->in($ARGV[0]) or die "cannot open $ARGV[0]\n";
while (my $r = $file->next()) {
    print "LDR\t", b($r->leader()), "\n";
    for my $f ($r->fields()) {
        if ($f->is_control_field()) { print b($f->tag()), "\t", b($f->data()), "\n"; next; }
        print b($f->tag()), "\t", b($f->indicator(1)), b($f->indicator(2));
        print "\t", b($_->[0]), "=", b($_->[1]) for $f->subfields();
        print "\n";
    }
    print "WARN\t", b($_), "\n" for $r->warnings();
    print "END\n";
}
$file->close();
)PERL";

// A record as MARC::Record read it, with the warnings it gave while reading.
struct PerlRecord {
    MarcRecord record;
    QStringList warnings;
};

// The records in the output of PERL_DUMP.
inline QList<PerlRecord> from_perl_dump(const QByteArray& out) {
    QList<PerlRecord> records;
    PerlRecord current;
    QList<MarcField> fields;
    for (const QByteArray& raw : out.split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line.isEmpty()) continue;
        const QStringList parts = line.split('\t');
        if (parts[0] == "LDR") {
            current = PerlRecord();
            fields.clear();
            current.record.set_leader(parts.value(1));
        } else if (parts[0] == "WARN") {
            current.warnings.append(parts.value(1));
        } else if (parts[0] == "END") {
            current.record.set_fields(fields);
            records.append(current);
        } else if (MarcField::is_control_tag(parts[0])) {
            fields.append(MarcField::control(parts[0], parts.value(1)));
        } else {
            const QString ind = parts.value(1);
            MarcField f = MarcField::data_field(parts[0], ind.at(0), ind.at(1));
            for (qsizetype i = 2; i < parts.size(); ++i) f.append_subfield(parts[i].at(0), parts[i].mid(2));
            fields.append(f);
        }
    }
    return records;
}

}  // namespace orb::testing
