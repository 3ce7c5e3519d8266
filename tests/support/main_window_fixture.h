#pragma once
// The main window as the start-up builds it, for the tests that drive it: a configuration of the
// test's own, the fake National Library service and the fake catalogue on 127.0.0.1, and the
// window's controls and texts by name. A test derives its fixture from MainWindowFixture, points
// the addresses it wants at the fakes (use_fakes) and opens the window.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QTreeWidget>

#include <memory>
#include <vector>

#include "../ui/ui_config_sandbox.h"
#include "../ui/ui_test_support.h"
#include "fakes/fake_bn_service.h"
#include "fakes/fake_fostra_service.h"
#include "marc/iso2709.h"
#include "marc/marc_rules.h"
#include "ui/app.h"
#include "ui/background.h"

namespace orb::testing {

class MainWindowFixture : public ::testing::Test {
  public:
    void TearDown() override {
        // No search, download or list may outlive the fakes it talks to.
        EXPECT_TRUE(wait_until([] { return background_pool()->activeThreadCount() == 0; }));
    }

    // The National Library and the catalogue (script and web site) are the fakes from now on;
    // every other address stays closed.
    void use_fakes() {
        endpoints.bn_base_url = bn.base_url();
        endpoints.fostra_api_url = fostra.api_url();
        endpoints.fostra_base_url = fostra.web_url();
    }

    // Builds and shows the window as the start-up does, over `endpoints` and the configuration
    // written so far (none: no catalogue account, read mode). The boxes its constructor showed
    // are closed and kept in startup_boxes.
    void open_window(bool bn_lookup_ready = true) {
        window.reset();
        MessageBoxCatcher boxes;
        window = std::make_unique<App>(endpoints, bn_lookup_ready);
        boxes.stop();
        startup_boxes = boxes.seen();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // The same for the catalogue account `login` with `apikey`.
    void open_window_as(const QString& login, const QString& apikey) {
        config.write_fostra_account(login, apikey);
        open_window();
    }

    template <typename T>
    T* named(const char* name) const {
        return find_named<T>(window.get(), name);
    }
    QPushButton* button(Control control) const { return window->control_button(control); }
    void click(Control control) const { QTest::mouseClick(button(control), Qt::LeftButton); }
    bool enabled(Control control) const { return button(control)->isEnabled(); }
    QLineEdit* isbn_entry() const { return named<QLineEdit>("isbn_entry"); }
    QLineEdit* bn_id_entry() const { return named<QLineEdit>("bn_id_entry"); }
    QPushButton* search_button() const { return named<QPushButton>("search_button"); }
    QPushButton* search_bn_id_button() const { return named<QPushButton>("search_bn_id_button"); }
    QTreeWidget* field_list() const { return named<QTreeWidget>("field_list"); }
    QString detail() const { return named<QPlainTextEdit>("detail_box")->toPlainText(); }
    QString raw() const { return named<QPlainTextEdit>("raw_view")->toPlainText(); }
    QString status() const { return named<QLabel>("status_text")->text(); }
    QString cover_status() const { return named<QLabel>("cover_status")->text(); }

    // The record as a chosen search candidate loads it.
    void load_as_searched(const QByteArray& bytes, const QString& isbn, const QString& bn_id,
                          const QString& source = QStringLiteral("BN")) {
        window->_on_search_done(isbn, bn_id, bytes, parse_first_record(bytes), source);
    }
    // The record as the editor hands it back (it is rendered at once).
    void hold_edited(const QByteArray& bytes) {
        window->_accept_editor_result(iso2709::read_first(bytes), bytes);
    }
    void hold_edited(const QList<MarcField>& fields) { hold_edited(record_bytes(fields)); }

    ConfigSandbox config;
    fakes::FakeBnService bn;
    fakes::FakeFostraService fostra;
    ServiceEndpoints endpoints = no_services();
    std::vector<SeenBox> startup_boxes;
    std::unique_ptr<App> window;  // last: closed before the fakes it may still talk to
};

}  // namespace orb::testing
