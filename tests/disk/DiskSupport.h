#pragma once

// What the disk tests share: running the real program with its working folder on a small disk,
// and judging what a run left there.

#include <gtest/gtest.h>
#include <locale.h>
#include <string.h>
#include <QDir>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "../app/ProgramSupport.h"
#include "data/FileIO.h"
#include "support/NetworkNamespace.h"

namespace tarvonix::test {

// The system's text for `error` as the program prints it. The program runs in the locale that
// ProgramEnvironment() names for its messages, not in the test's own (ctest may run under any),
// and in "C" when that locale is not installed, as setlocale leaves it then.
inline QString ProgramSystemText(int error) {
    const QByteArray name = ProgramEnvironment().value(QStringLiteral("LC_MESSAGES")).toLocal8Bit();
    locale_t locale = newlocale(LC_ALL_MASK, name.constData(), locale_t(nullptr));
    if (!locale)
        locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const QString text = QString::fromLocal8Bit(strerror_l(error, locale));
    freelocale(locale);
    return text;
}

// A working folder on a tmpfs of `size` bytes, mounted for one run of the program in a user and
// mount namespace of its own. The network is the machine's, so the simulators on loopback are
// reached. The tmpfs goes with the namespace; what the run left on it is copied to Left().
class SmallDisk {
public:
    // Empty when such a disk can be made here, else why not.
    static QString Unavailable() {
        const QString unshare = FindTool("unshare");
        if (unshare.isEmpty())
            return QStringLiteral("no unshare");
        QTemporaryDir mountPoint;
        const ToolRun probe = RunTool(
            unshare, {QStringLiteral("-rm"), QStringLiteral("mount"), QStringLiteral("-t"),
                      QStringLiteral("tmpfs"), QStringLiteral("-o"), QStringLiteral("size=64k"),
                      QStringLiteral("tmpfs"), mountPoint.path()});
        return probe.ok ? QString()
                        : QStringLiteral("cannot mount a tmpfs in a user namespace: ") +
                              QString::fromLocal8Bit(probe.output);
    }

    explicit SmallDisk(qint64 bytes) : bytes_(bytes) {}

    // The folder of the run, as the program sees it.
    QString Path() const { return mountPoint_.path(); }
    // What the run left in its folder.
    QString Left() const { return left_.path(); }

    // Copies `folder`'s files onto the disk and runs tarvonix in the console there.
    ProgramResult Run(const ProgramFolder& folder, const QStringList& arguments) {
        static const char script[] =
            "size=$1 disk=$2 from=$3 left=$4; shift 4\n"
            "mount -t tmpfs -o size=\"$size\" tmpfs \"$disk\" || exit 125\n"
            "cp -a \"$from\"/. \"$disk\"/ || exit 125\n"
            "\"$@\"\n"
            "code=$?\n"
            "cp -a \"$disk\"/. \"$left\"/ || exit 125\n"
            "exit $code\n";
        EnsureApplication();
        QProcess process;
        process.setWorkingDirectory(folder.Path());
        process.setStandardInputFile(QProcess::nullDevice());
        process.setProcessEnvironment(ProgramEnvironment());
        process.start(
            FindTool("unshare"),
            QStringList{QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                        QString::fromLatin1(script), QStringLiteral("sh"), QString::number(bytes_),
                        Path(), folder.Path(), Left(), ProgramPath(), QStringLiteral("--console"),
                        QStringLiteral("--dir"), Path()} +
                arguments);
        return FinishProgram(process, 300000);
    }

private:
    qint64 bytes_;
    QTemporaryDir mountPoint_;
    QTemporaryDir left_;
};

// Files of a working folder that are not made for others: the settings, the scale list and the
// logs, which are appended to line by line.
inline bool IsOwnFile(const QString& name) {
    for (const char* own : {"Scales.txt", "Tarvonix.ini", "Tv.log", "Tvt.log"}) {
        if (name.compare(QLatin1String(own), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Every file that `folder` holds under a final name is one of `complete`, whole; no temporary
// file is left, and nothing else was made.
inline void ExpectNothingPartial(const QString& folder, const QMap<QString, QByteArray>& complete) {
    const QMap<QString, QByteArray> files = FolderFiles(folder);
    for (auto file = files.begin(); file != files.end(); ++file) {
        const QString& name = file.key();
        if (IsOwnFile(name))
            continue;
        if (!complete.contains(name)) {
            ADD_FAILURE() << "left behind: " << name.toStdString() << ", " << file.value().size()
                          << " bytes";
            continue;
        }
        EXPECT_TRUE(file.value() == complete[name])
            << name.toStdString() << " is partial: " << file.value().size() << " of "
            << complete[name].size() << " bytes";
    }
}

}  // namespace tarvonix::test
