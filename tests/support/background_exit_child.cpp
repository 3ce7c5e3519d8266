// A small application for the exit tests of the background helper: it starts one background job of
// the kind named on its command line against the services at the addresses given, and ends like
// the application does (main.cpp) when it reads "quit" on its standard input: every window is
// closed, the event loop quits, and the background work is abandoned.
//
//   background_exit_child search|authority|verification|gemini <address> [<address>] [<photo>]
//
// It prints, one line each and flushed at once:
//   "STATUS {text}"   a status line of the job (the Gemini reading's waits)
//   "APPLIED {kind}"  the job's outcome reached its window (must not happen after "quit")
//   "UNWOUND"         at the end, every background job had stopped in its moment to unwind
//   "LEFT-RUNNING"    at the end, some job still ran and the process ended without it
#include <QApplication>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "marc/marc_record.h"
#include "services/gemini_vision.h"
#include "services/service_endpoints.h"
#include "services/verify/heading_verify.h"
#include "ui/background.h"
#include "ui/lookup/dbn_lookups.h"
#include "ui/lookup/heading_verify_dialog.h"
#include "ui/record_search.h"

using namespace orb;

namespace {

void say(const QString& line) {
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    abandon_background_work_on_quit(app);  // as main.cpp
    const QStringList args = QApplication::arguments();
    if (args.size() < 3) {
        say(QStringLiteral("usage: background_exit_child KIND ADDRESS [ADDRESS] [PHOTO]"));
        return 2;
    }
    const QString kind = args[1];
    const QString address = args[2];
    const QString second = args.value(3);

    // The main window stands in for the window that started the job; it receives the outcome.
    QWidget window;
    window.setWindowTitle(kind);
    window.show();
    QPointer<QWidget> lookup;  // the real dialog, for the kinds that have one
    auto applied = [kind](auto&&) { say(QStringLiteral("APPLIED ") + kind); };

    if (kind == QLatin1String("search")) {
        SearchRequest request;
        request.isbn = QStringLiteral("9788324012345");
        request.bn_base_url = address;
        request.fostra_api_url = address + QStringLiteral("/api.php");
        run_in_background(
            &window, nullptr, [request] { return run_record_search(request); }, applied);
    } else if (kind == QLatin1String("authority")) {
        ServiceEndpoints endpoints = ServiceEndpoints::defaults();
        endpoints.bn_base_url = address;
        // A prefilled person lookup searches by itself a moment after it opens.
        auto* dialog = new Dbn600PersonLookupDialog(nullptr, endpoints, QStringLiteral("Prus"));
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        dialog->show();
        lookup = dialog;
    } else if (kind == QLatin1String("verification")) {
        VerifyServices services;
        services.authority_base_url = address;
        services.suggest_base_url = second;
        const QList<MarcField> items = {
            MarcField::data_field(QStringLiteral("650"), QLatin1Char(' '), QLatin1Char('7'),
                                  {{QLatin1Char('a'), QStringLiteral("Zamki")}}),
            MarcField::data_field(QStringLiteral("650"), QLatin1Char(' '), QLatin1Char('7'),
                                  {{QLatin1Char('a'), QStringLiteral("Pałace")}}),
        };
        auto* dialog = new Dbn650VerifyDialog(
            nullptr, items, services, [kind](const auto&) { say(QStringLiteral("APPLIED ") + kind); });
        dialog->show();
        lookup = dialog;
    } else if (kind == QLatin1String("gemini")) {
        GeminiConfig config;
        config.api_key = QStringLiteral("AIzaTEST-fake-key-123");
        config.base_url = address;
        const QString photo = second;
        QObject* post_to = background_pool();
        GeminiStatusCallback status = [post_to](const QString& line) {
            QMetaObject::invokeMethod(post_to, [line] { say(QStringLiteral("STATUS ") + line); });
        };
        run_in_background(
            &window, nullptr,
            [photo, config, status] { return extract_backcover_text(photo, config, status); }, applied);
    } else {
        say(QStringLiteral("unknown kind ") + kind);
        return 2;
    }

    // "quit" on the standard input ends the application as a cataloguer does: by closing its windows.
    std::thread([&window] {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (line == "quit") {
                QMetaObject::invokeMethod(&window, [] { QApplication::closeAllWindows(); });
                return;
            }
        }
    }).detach();

    const int exit_code = QApplication::exec();
    // What a real window would have shown, had the outcome reached it.
    if (auto* person = qobject_cast<AuthorityLookupDialog*>(lookup.data());
        person && person->search_button()->isEnabled())
        say(QStringLiteral("APPLIED ") + kind);
    if (auto* check = qobject_cast<HeadingVerifyDialog*>(lookup.data()); check && check->check_ended())
        say(QStringLiteral("APPLIED ") + kind);
    delete lookup.data();

    // As main.cpp ends the application.
    const bool unwound = end_background_work();
    say(unwound ? QStringLiteral("UNWOUND") : QStringLiteral("LEFT-RUNNING"));
    if (!unwound) end_process_now(exit_code);
    return exit_code;
}
