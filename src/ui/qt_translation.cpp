#include "ui/qt_translation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace orb {

QStringList qt_translation_dirs() {
    return {QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}

QTranslator* install_qt_translation() { return install_qt_translation(qt_translation_dirs()); }

QTranslator* install_qt_translation(const QStringList& dirs) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) return nullptr;
    for (const QString& dir : dirs) {
        if (dir.isEmpty()) continue;
        for (const QString& name : QT_TRANSLATION_FILES) {
            const QString path = QDir(dir).filePath(name);
            if (!QFileInfo(path).isFile()) continue;
            auto translator = std::make_unique<QTranslator>();
            // A file that does not load (damaged, or a catalogue whose module files are missing)
            // is passed over for the next one.
            if (!translator->load(path) || !QCoreApplication::installTranslator(translator.get())) continue;
            translator->setParent(application);
            return translator.release();
        }
    }
    return nullptr;
}

}  // namespace orb
