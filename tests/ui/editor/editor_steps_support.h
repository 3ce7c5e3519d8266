#pragma once
// Steps of the editor tests that drive the real window by keys and clicks, and the fields of a
// record told line by line for a failure's message.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QString>
#include <QTest>
#include <QWidget>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "marc/marc_record.h"
#include "ui/editor/editor_test_support.h"

namespace orb::editor::testing {

// The keys pressed in turn in the widget, which has the focus first.
inline void press_keys(QWidget* widget,
                       std::initializer_list<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys) {
    widget->setFocus();
    for (const auto& [key, modifiers] : keys) QTest::keyClick(widget, key, modifiers);
}

// A click on the enabled button of the handler.
inline Step click(const char* handler) {
    return [=](MarcEditorDialog& dialog) {
        auto* button = dialog.context().widgets.get<QPushButton>(QString::fromLatin1(handler));
        ASSERT_TRUE(button) << "no button " << handler;
        ASSERT_TRUE(button->isEnabled()) << handler;
        QTest::mouseClick(button, Qt::LeftButton);
    };
}

// The steps one after the other, as one step.
inline Step then(std::vector<Step> steps) {
    return [=](MarcEditorDialog& dialog) {
        for (const Step& step : steps) step(dialog);
    };
}

// The fields a line each: tag, indicators, the control data or each subfield.
inline std::string described(const QList<MarcField>& fields) {
    std::string out;
    for (const MarcField& f : fields) {
        out += f.tag().toStdString() + " [" + QString(f.indicator1()).toStdString() +
               QString(f.indicator2()).toStdString() + "]";
        if (f.is_control()) out += " " + f.data().toStdString();
        for (const SubfieldPair& p : f.subfields())
            out += " $" + QString(p.code).toStdString() + "{" + p.value.toStdString() + "}";
        out += "\n";
    }
    return out;
}

}  // namespace orb::editor::testing
