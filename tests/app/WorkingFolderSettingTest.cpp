#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/run/WorkingFolderSetting.h"

using namespace tarvonix;

namespace {

QByteArray Utf16WithBom(const QString& text) {
    QByteArray bytes("\xff\xfe");
    for (const QChar c : text) {
        bytes += char(c.unicode() & 0xff);
        bytes += char(c.unicode() >> 8);
    }
    return bytes;
}

}  // namespace

// The installation's setting names the working folder as an administrator or a setup program
// writes it; a file that says nothing usable is refused, never taken for the program's folder.
TEST(WorkingFolderSetting, ReadAsWrittenOrRefused) {
    // An absolute path on every system, with a letter outside any single-byte code page.
    const QString folder = QDir::rootPath() + QStringLiteral("ProgramData/tarvonix \u0436\u20ac");
    const QString native = QDir::toNativeSeparators(folder);
    struct Case {
        const char* name;
        QByteArray bytes;
        bool usable;
    };
    const Case cases[] = {
        {"one line", native.toUtf8(), true},
        {"UTF-8 with its mark, CR LF", "\xef\xbb\xbf" + native.toUtf8() + "\r\n", true},
        {"UTF-16 with its mark", Utf16WithBom(native + QStringLiteral("\r\n")), true},
        {"blank lines and blanks around", "\r\n  \r\n\t" + native.toUtf8() + " \r\nmore\r\n", true},
        {"empty", "", false},
        {"blanks only", " \r\n\t\r\n", false},
        {"a relative path", "tarvonix\r\n", false},
        {"not UTF-8", "C:\\\xcf\xe0\xef\xea\xe0", false},
        {"too long", QByteArray(100 * 1024, '/'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir program;
        QFile file(QDir(program.path()).filePath(QLatin1String(WorkingFolderSettingName)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(c.bytes), c.bytes.size());
        file.close();
        const WorkingFolderSetting setting = ReadWorkingFolderSetting(program.path());
        EXPECT_EQ(setting.error.isEmpty(), c.usable) << setting.error.toStdString();
        EXPECT_EQ(setting.folder, c.usable ? folder : QString());
        if (!c.usable) {
            EXPECT_TRUE(setting.error.contains(QDir::toNativeSeparators(file.fileName())));
        }
    }
}

TEST(WorkingFolderSetting, NoFileNamesNothing) {
    QTemporaryDir program;
    const WorkingFolderSetting setting = ReadWorkingFolderSetting(program.path());
    EXPECT_TRUE(setting.folder.isEmpty());
    EXPECT_TRUE(setting.error.isEmpty());
}
