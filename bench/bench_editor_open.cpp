// How long the MARC editor takes to open: construction, the eleven tabs, the load of the record and
// the first preview, until the window is shown and painted. Beside it, the time of showing an empty
// window of the same size, the floor any window pays on this platform.
//
//   bench_editor_open [RUNS]          medians of RUNS openings each (default 30), after 3 warm-ups
//   bench_editor_open --shots DIR     opens the editor once and writes a picture of every tab to DIR
//
// The record is the largest of the Polish National Library test records. Run it in a Release
// build on the offscreen platform (scripts/bench does).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench_support.h"
#include "marc/iso2709.h"
#include "ui/editor/marc_editor.h"

using namespace orb;

using orb::bench::largest_polish_record;
using orb::bench::median;

namespace {

constexpr int DEFAULT_RUNS = 30;
constexpr int WARM_UPS = 3;

// Shows the window and waits until it is exposed and its first paint is done.
void show_and_paint(QWidget& window) {
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) std::fprintf(stderr, "window not exposed\n");
    QCoreApplication::processEvents();
}

double ms(const QElapsedTimer& timer) { return timer.nsecsElapsed() / 1e6; }

editor::MarcEditorArgs args_for(const MarcRecord& record) {
    editor::MarcEditorArgs args;
    args.record = record;
    return args;
}

int write_shots(const MarcRecord& record, const QString& dir) {
    QDir().mkpath(dir);
    editor::MarcEditorDialog dialog(nullptr, args_for(record));
    show_and_paint(dialog);
    auto* notebook = dialog.context().widgets.get<QTabWidget>(QStringLiteral("notebook"));
    for (int i = 0; i < notebook->count(); ++i) {
        notebook->setCurrentIndex(i);
        QCoreApplication::processEvents();
        const QString file =
            QStringLiteral("%1/%2-%3.png").arg(dir).arg(i + 1, 2, 10, QLatin1Char('0')).arg(i);
        if (!dialog.grab().save(file)) std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const MarcRecord record = iso2709::read_first(largest_polish_record());
    if (argc > 2 && QByteArray(argv[1]) == "--shots")
        return write_shots(record, QString::fromLocal8Bit(argv[2]));
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : DEFAULT_RUNS;

    std::vector<double> open_ms, construct_ms, empty_ms;
    for (int i = 0; i < WARM_UPS + runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        {
            editor::MarcEditorDialog dialog(nullptr, args_for(record));
            const double constructed = ms(timer);
            show_and_paint(dialog);
            if (i >= WARM_UPS) {
                open_ms.push_back(ms(timer));
                construct_ms.push_back(constructed);
            }
        }
        QCoreApplication::processEvents();

        timer.restart();
        {
            QWidget empty;
            empty.resize(editor::EDITOR_WIDTH, editor::EDITOR_HEIGHT);
            show_and_paint(empty);
            if (i >= WARM_UPS) empty_ms.push_back(ms(timer));
        }
        QCoreApplication::processEvents();
    }
    const double open = median(open_ms);
    const double empty = median(empty_ms);
    std::printf("record: %d fields\n", record.field_count());
    std::printf("%-44s %8.1f ms  (of it construction, tabs, load, preview: %.1f ms)\n",
                "editor open (median)", open, median(construct_ms));
    std::printf("%-44s %8.1f ms\n", "empty window of the same size (median)", empty);
    std::printf("%-44s %8.1f x\n", "editor / empty window", empty > 0 ? open / empty : 0.0);
    return 0;
}
