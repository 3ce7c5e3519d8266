// Records per second of our ISO 2709 reader and writer on a large file made of the real-world test
// records. The file is read record by record, each record found by the length in its leader, so
// memory stays the same whatever the file's size.
//
//   bench_iso2709 [google-benchmark options]   benchmarks on a file generated into a temporary folder
//   bench_iso2709 --make-file PATH [RECORDS]   writes such a file (default 100000 records) and stops
//   bench_iso2709 --pass PATH                  one pass: parse and write every record to /dev/null,
//                                              then prints records, seconds, records/s, peak memory
// The environment variable ORB_BENCH_FILE names a file to benchmark on instead of a generated one.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "marc/iso2709.h"
#include "marc/marc_rules.h"
#include "platform/errors.h"

using namespace orb;

namespace {

constexpr int DEFAULT_RECORDS = 100000;

// The records of the file, one after another, through a window of a fixed size: the longest record
// ISO 2709 can describe is 99999 bytes.
class RecordStream {
  public:
    explicit RecordStream(const QString& path) : file_(path) {
        if (!file_.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
            std::exit(2);
        }
        buffer_.resize(WINDOW);
    }

    // The next record's bytes (valid until the next call); false at the end of the file.
    bool next(QByteArray& record) {
        if (end_ - pos_ < iso2709::MAX_RECORD_BYTES) refill();
        if (end_ - pos_ < 5) return false;
        const int length = QByteArray::fromRawData(buffer_.constData() + pos_, 5).toInt();
        if (length <= 0 || length > end_ - pos_) return false;
        record = QByteArray::fromRawData(buffer_.constData() + pos_, length);
        pos_ += length;
        return true;
    }

  private:
    static constexpr qsizetype WINDOW = 4 * iso2709::MAX_RECORD_BYTES;

    void refill() {
        std::memmove(buffer_.data(), buffer_.constData() + pos_, static_cast<size_t>(end_ - pos_));
        end_ -= pos_;
        pos_ = 0;
        const qint64 got = file_.read(buffer_.data() + end_, WINDOW - end_);
        if (got > 0) end_ += got;
    }

    QFile file_;
    QByteArray buffer_;
    qsizetype pos_ = 0;
    qsizetype end_ = 0;
};

// Every record of the test records' ISO 2709 files that we read and write, as our writer's bytes: a
// well-formed record set.
QList<QByteArray> testdata_records() {
    const QString dir = qEnvironmentVariable("ORB_TESTDATA_DIR", QStringLiteral(ORB_TESTDATA_DIR)) + "/marc";
    QList<QByteArray> out;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext()) files.append(it.next());
    files.sort();
    for (const QString& path : files) {
        if (QRegularExpression(R"((\.(xml|json|mrk|mrk8|txt|md)|/LICENSE[^/]*)$)").match(path).hasMatch())
            continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QByteArray bytes = f.readAll();
        qsizetype offset = 0;
        while (offset < bytes.size()) {
            const QByteArray rest =
                QByteArray::fromRawData(bytes.constData() + offset, bytes.size() - offset);
            try {
                const QByteArray written = iso2709::write(parse_first_record(rest).record);
                out.append(written);
                offset += rest.left(5).toInt();
            } catch (const InputError&) {
                const qsizetype end = bytes.indexOf(iso2709::RECORD_TERMINATOR, offset);
                if (end < 0) break;
                offset = end + 1;
            }
        }
    }
    if (out.isEmpty()) {
        std::fprintf(stderr, "no records found under %s\n", qPrintable(dir));
        std::exit(2);
    }
    return out;
}

void make_file(const QString& path, int records) {
    const QList<QByteArray> set = testdata_records();
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(2);
    }
    for (int i = 0; i < records; ++i) f.write(set[i % set.size()]);
}

long peak_rss_kb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// One pass over the file as a command-line converter makes it: read, parse, write out.
int one_pass(const QString& path) {
    QElapsedTimer timer;
    timer.start();
    FILE* sink = std::fopen("/dev/null", "wb");
    RecordStream in(path);
    QByteArray record;
    long count = 0;
    while (in.next(record)) {
        const QByteArray out = iso2709::write(parse_first_record(record).record);
        std::fwrite(out.constData(), 1, static_cast<size_t>(out.size()), sink);
        ++count;
    }
    std::fclose(sink);
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    std::printf("records %ld seconds %.3f records_per_second %.0f peak_rss_kb %ld\n", count, seconds,
                count / seconds, peak_rss_kb());
    return 0;
}

QString bench_file;

void BM_Parse(benchmark::State& state) {
    long records = 0;
    for (auto _ : state) {
        RecordStream in(bench_file);
        QByteArray record;
        while (in.next(record)) {
            benchmark::DoNotOptimize(parse_first_record(record));
            ++records;
        }
    }
    state.SetItemsProcessed(records);
}

void BM_Write(benchmark::State& state) {
    QList<MarcRecord> parsed;
    {
        RecordStream in(bench_file);
        QByteArray record;
        while (parsed.size() < 20000 && in.next(record)) parsed.append(parse_first_record(record).record);
    }
    long records = 0;
    for (auto _ : state) {
        for (const MarcRecord& r : parsed) benchmark::DoNotOptimize(iso2709::write(r));
        records += parsed.size();
    }
    state.SetItemsProcessed(records);
}

void BM_ParseWrite(benchmark::State& state) {
    long records = 0;
    for (auto _ : state) {
        RecordStream in(bench_file);
        QByteArray record;
        while (in.next(record)) {
            benchmark::DoNotOptimize(iso2709::write(parse_first_record(record).record));
            ++records;
        }
    }
    state.SetItemsProcessed(records);
}

// A file loaded into the window whole and read as the records of one content: the time grows with
// the file, not with its square.
void BM_ReadRecords(benchmark::State& state) {
    QByteArray file;
    {
        RecordStream in(bench_file);
        QByteArray record;
        for (int i = 0; i < state.range(0) && in.next(record); ++i) file += record;
    }
    long records = 0;
    for (auto _ : state) {
        const iso2709::RecordsRead all = iso2709::read_records(file);
        benchmark::DoNotOptimize(all.records.size());
        records += all.records.size();
    }
    state.SetItemsProcessed(records);
}

BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRecords)->Arg(1000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseWrite)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "--make-file") {
        make_file(QString::fromLocal8Bit(argv[2]), argc >= 4 ? std::atoi(argv[3]) : DEFAULT_RECORDS);
        return 0;
    }
    if (argc >= 3 && std::string(argv[1]) == "--pass") return one_pass(QString::fromLocal8Bit(argv[2]));

    QTemporaryDir dir;
    bench_file = qEnvironmentVariable("ORB_BENCH_FILE");
    if (bench_file.isEmpty()) {
        if (!dir.isValid()) return 2;
        bench_file = dir.filePath("records.mrc");
        make_file(bench_file, DEFAULT_RECORDS / 5);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
