#pragma once
// Qt's own texts in the program's language: the buttons and labels of the file dialogs, the
// context menus of entries and text boxes, the standard buttons of message boxes. Without a
// translation Qt shows them in English whatever the rest of the window says.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTranslator>

namespace orb {

// Where Qt's translation is looked for, in order: a `translations` folder beside the program (where
// an installation on Windows ships it) and then Qt's own translations folder (on Debian the
// qt6-translations-l10n package fills it).
QStringList qt_translation_dirs();

// The translation files looked for in each folder, in order: the Qt base module's own file, then the
// catalogue that gathers every module's.
inline const QStringList QT_TRANSLATION_FILES = {QStringLiteral("qtbase_pl.qm"), QStringLiteral("qt_pl.qm")};

// Installs Qt's Polish translation of its own texts into the running application, whatever the
// system's locale: the first file of QT_TRANSLATION_FILES that loads, folder by folder in the order
// of qt_translation_dirs. Gives the installed translator (a child of the application; remove it
// with QCoreApplication::removeTranslator and delete it to take it back), or nullptr when no file
// was found: the program then runs with Qt's English texts and says nothing. The start-up
// (launcher::start) calls it once, before its first box.
QTranslator* install_qt_translation();
// The same over the given folders, in order.
QTranslator* install_qt_translation(const QStringList& dirs);

// An installed translation held for as long as the value lives: when it goes, the translator goes
// and is taken back out of the application (nothing is left to do when the application went first).
class HeldQtTranslation {
  public:
    HeldQtTranslation() = default;
    explicit HeldQtTranslation(QTranslator* translator) : translator_(translator) {}
    HeldQtTranslation(HeldQtTranslation&& other) noexcept : translator_(other.translator_) {
        other.translator_.clear();
    }
    HeldQtTranslation& operator=(HeldQtTranslation&& other) noexcept {
        if (this != &other) {
            delete translator_.data();
            translator_ = other.translator_;
            other.translator_.clear();
        }
        return *this;
    }
    HeldQtTranslation(const HeldQtTranslation&) = delete;
    HeldQtTranslation& operator=(const HeldQtTranslation&) = delete;
    // A translator removes itself from the application when it is deleted.
    ~HeldQtTranslation() { delete translator_.data(); }

    QTranslator* get() const { return translator_.data(); }

  private:
    QPointer<QTranslator> translator_;
};

}  // namespace orb
