// How long the MARC editor takes to write its forms back: one rebuild of the working record (the
// forty steps, the completions and the sort) and one "Zapisz (zamknij)" (the rebuild, the required
// rows and the ISO 2709 bytes), on an editor opened over the largest Polish National Library record
// of the test records with every required row filled.
//
//   bench_editor_apply [RUNS]   medians of RUNS of each (default 200), after 5 warm-ups
//
// Run it in a Release build on the offscreen platform (scripts/bench does).
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench_support.h"
#include "marc/iso2709.h"
#include "marc/marc_rules.h"
#include "ui/editor/editor_parts.h"
#include "ui/editor/marc_editor.h"

using namespace orb;
using namespace orb::editor;

using orb::bench::largest_polish_record;
using orb::bench::median;

namespace {

constexpr int DEFAULT_RUNS = 200;
constexpr int WARM_UPS = 5;

// The rows a save asks for, so that it gets as far as the bytes.
void fill_required(EditorForm& f) {
    auto field = [](const char* tag, QChar ind2, const char* a) {
        return MarcField::data_field(QString::fromLatin1(tag), QLatin1Char(' '), ind2,
                                     {{QLatin1Char('a'), QString::fromUtf8(a)}});
    };
    for (auto [name, value] : {std::pair{u"isbn_var", "9788324012345"},
                               {u"author_100_a", "Austen, Jane"},
                               {u"author_100_e", "autor"},
                               {u"title_var", "Duma i uprzedzenie"},
                               {u"resp_var", "Jane Austen"},
                               {u"phys300_a_var", "400 s."},
                               {u"phys300_c_var", "21 cm"},
                               {u"_rda336_label", "Tekst"},
                               {u"_rda337_label", "Bez urządzenia pośredniczącego"},
                               {u"_rda338_label", "Wolumin"}}) {
        if (f.value(name).trimmed().isEmpty()) f.set(name, QString::fromUtf8(value));
    }
    if (f._rda336_items.isEmpty()) f._rda336_items = {QStringLiteral("Tekst")};
    if (f._380_items.isEmpty()) f._380_items = {field("380", ' ', "Książki")};
    if (f._650_items.isEmpty()) f._650_items = {field("650", '7', "Miłość")};
    if (f._655_items.isEmpty()) f._655_items = {field("655", '7', "Powieść")};
    if (f._710_items.isEmpty()) f._710_items = {Marc710Item{"2", "", "Wydawnictwo", "", "", "pbl", "", ""}};
    if (f._080_items.isEmpty()) f._080_items = {Marc080Item{"1", "821.111-31", "", ""}};
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : DEFAULT_RUNS;
    MarcEditorArgs args;
    args.record = iso2709::read_first(largest_polish_record());
    MarcEditorDialog dialog(nullptr, args);
    EditorContext& ctx = dialog.context();
    fill_required(ctx.form);
    ctx.close = [] {};  // the window stays for the next run

    std::vector<double> rebuild_ms, save_ms;
    for (int i = 0; i < WARM_UPS + runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        _apply_to_record(ctx);
        const double rebuild = timer.nsecsElapsed() / 1e6;

        ctx.result.reset();
        timer.restart();
        ctx.handlers.call(QStringLiteral("_on_save"));
        const double save = timer.nsecsElapsed() / 1e6;
        if (!ctx.result) {
            std::fprintf(stderr, "the save was refused\n");
            return 1;
        }
        if (i >= WARM_UPS) {
            rebuild_ms.push_back(rebuild);
            save_ms.push_back(save);
        }
    }
    std::printf("record: %d fields, %lld bytes\n", ctx.rec.field_count(),
                static_cast<long long>(ctx.result->bytes.size()));
    std::printf("%-44s %8.2f ms\n", "rebuild (median)", median(rebuild_ms));
    std::printf("%-44s %8.2f ms\n", "save: rebuild, checks, bytes (median)", median(save_ms));
    return 0;
}
