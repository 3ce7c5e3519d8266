#pragma once
// Forms for the save tests: every required row filled.
#include "ui/editor/editor_form.h"
#include "ui/ui_test_support.h"

namespace orb::editor::testing {

// Every required row filled: the forms, and the lists behind the record-backed rows.
inline void fill_required(EditorForm& f) {
    using orb::testing::df;
    using orb::testing::sub;
    f.set(u"isbn_var", "9788324012345");
    f.set(u"author_100_a", "Lis, Adam");
    f.set(u"author_100_e", "autor");
    f.set(u"title_var", "Koty");
    f.set(u"resp_var", "Adam Lis");
    f.set(u"phys300_a_var", "216 s.");
    f.set(u"phys300_c_var", "24 cm");
    f._rda336_items = {"Tekst"};
    f.set(u"_rda336_label", "Tekst");
    f.set(u"_rda337_label", "Bez urządzenia pośredniczącego");
    f.set(u"_rda338_label", "Wolumin");
    f._380_items = {df("380", {sub('a', "Książki")})};
    f._650_items = {df("650", {sub('a', "Koty"), sub('2', "DBN")}, ' ', '7')};
    f._655_items = {df("655", {sub('a', "Powieść"), sub('2', "DBN")}, ' ', '7')};
    f._710_items = {Marc710Item{"2", "", "Wydawnictwo Kot", "", "", "pbl", "", ""}};
    f._080_items = {Marc080Item{"1", "821.162.1-3", "", ""}};
}

}  // namespace orb::editor::testing
