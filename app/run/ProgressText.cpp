/*
 * Turns the counters of a running job into the one line shown beside the state text. ProgressText
 * picks the form for scales served at once or for one scale after another; the second is built
 * from left to right and returned early at the first part that has nothing to show yet.
 */
#include "app/run/ProgressText.h"

#include <QCoreApplication>

namespace tarvonix {

QString SizeText(qint64 bytes) {
    constexpr qint64 Kilobyte = 1024;
    constexpr qint64 Megabyte = 1024 * Kilobyte;
    if (bytes < Kilobyte)
        return QCoreApplication::translate("Progress", "%1 B").arg(bytes);
    if (bytes < Megabyte)
        return QCoreApplication::translate("Progress", "%1 KB").arg(bytes / Kilobyte);
    // The decimal separator is the language's, so it is part of the text.
    const qint64 tenths = bytes * 10 / Megabyte;
    // The tenths are cut, not rounded: 1670000 bytes give 15 tenths and show as "1.5 MB", though
    // 1.6 is nearer.
    return QCoreApplication::translate("Progress", "%1.%2 MB").arg(tenths / 10).arg(tenths % 10);
}

QString ProgressText(const TransferProgress& progress) {
    if (progress.atOnce)
        return QCoreApplication::translate("Progress", "scales: %1 of %2 done, %3 under way")
            .arg(progress.scalesDone)
            .arg(progress.scaleCount)
            .arg(progress.scalesRunning);
    if (progress.scale <= 0)
        return {};
    const QString separator = QStringLiteral(" · ");
    QString text = QCoreApplication::translate("Progress", "scale %1 of %2")
                       .arg(progress.scale)
                       .arg(progress.scaleCount) +
                   separator + progress.item;
    if (progress.kind <= 0)
        return text;
    text += separator + QCoreApplication::translate("Progress", "file %1").arg(progress.kind) +
            QStringLiteral(": ");
    const QString done = SizeText(progress.bytes);
    // A negative percent means there is no share to show, so the line ends with the bytes moved so
    // far.
    if (progress.percent < 0)
        return text + done;
    const QString size = progress.totalBytes >= 0
                             ? QCoreApplication::translate("Progress", "%1 of %2")
                                   .arg(done, SizeText(progress.totalBytes))
                             : done;
    return text + QStringLiteral("%1 % (%2)").arg(progress.percent).arg(size);
}

}  // namespace tarvonix
