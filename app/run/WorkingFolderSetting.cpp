/*
 * Takes one folder path from a small text file, checking existence, size, encoding and then the
 * first line that is not blank. An absent file returns both fields empty; every refusal goes
 * through one lambda that sets the error while the folder is still empty.
 */
#include "app/run/WorkingFolderSetting.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringDecoder>

namespace tarvonix {

namespace {

// A path, with room for any text editor's habits; a longer file is not this setting.
constexpr qint64 MaxSettingBytes = 64 * 1024;

QString Why(const char* text) {
    return QCoreApplication::translate("Start", text);
}

}  // namespace

WorkingFolderSetting ReadWorkingFolderSetting(const QString& programFolder) {
    WorkingFolderSetting setting;
    QFile file(QDir(programFolder).filePath(QLatin1String(WorkingFolderSettingName)));
    if (!file.exists())
        return setting;
    const auto refused = [&](const QString& why) {
        setting.error =
            QCoreApplication::translate("Start",
                                        "the installation's setting \"%1\" cannot be "
                                        "used: %2; name a working folder with --dir DIR")
                .arg(QDir::toNativeSeparators(file.fileName()), why);
        return setting;
    };
    if (!file.open(QIODevice::ReadOnly))
        return refused(file.errorString());
    // One byte past the limit is requested so that excess shows: 65536 bytes pass, 65537 are
    // refused.
    const QByteArray bytes = file.read(MaxSettingBytes + 1);
    // Checked before the content, since a failed read could pass for a short file.
    if (file.error() != QFileDevice::NoError)
        return refused(file.errorString());
    if (bytes.size() > MaxSettingBytes)
        return refused(Why(QT_TRANSLATE_NOOP("Start", "it is longer than a folder's name can be")));
    // Without a byte order mark UTF-8 is assumed. Stateless makes a sequence cut off at the end an
    // error.
    QStringDecoder decoder(
        QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8),
        QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return refused(Why(QT_TRANSLATE_NOOP("Start", "it is not UTF-8 or UTF-16 text")));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // Trimming also drops the carriage return of a CRLF ending.
        const QString path = line.trimmed();
        if (path.isEmpty())
            continue;
        // A relative path is refused at once; later lines are not tried.
        if (!QDir::isAbsolutePath(path))
            return refused(Why(QT_TRANSLATE_NOOP("Start", "it names no full path of a folder")));
        setting.folder = QDir::cleanPath(QDir::fromNativeSeparators(path));
        return setting;
    }
    return refused(Why(QT_TRANSLATE_NOOP("Start", "it names no folder")));
}

}  // namespace tarvonix
