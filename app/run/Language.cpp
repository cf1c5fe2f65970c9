#include "app/run/Language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tarvonix {

void InstallTranslations() {
    QCoreApplication* app = QCoreApplication::instance();
    const bool russian = QLocale::system().language() == QLocale::Russian;
    // The sources hold both languages, so each locale has a translation of the other one's texts.
    auto* ours = new QTranslator(app);
    if (ours->load(russian ? QStringLiteral(":/i18n/tarvonix_ru.qm")
                           : QStringLiteral(":/i18n/tarvonix_en.qm")))
        QCoreApplication::installTranslator(ours);
    if (!russian)
        return;
    // Qt's own buttons and messages; a system without them shows those in English.
    auto* qt = new QTranslator(app);
    if (qt->load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
}

}  // namespace tarvonix
