/*
 * Parses INI text given as raw bytes and checks lookups by section and key against the rules of
 * Windows: names ignore case, the first of two equal keys wins, and a number that cannot be read
 * gives the default.
 */
#include <gtest/gtest.h>

#include "data/IniFile.h"

#include <QFile>
#include <QTemporaryDir>

using namespace tarvonix;

TEST(IniFile, NamesMatchWithoutRegardToCase) {
    const IniFile ini = IniFile::Parse(
        "[ports]\r\n"
        "com3 = /dev/ttyUSB0\r\n"
        "[GLOBAL]\r\n"
        "AutoLoad=2\r\n"
        "[\xCF\xEE\xF0\xF2\xFB]\r\n"  // "Порты", Windows-1251
        "\xCA\xEB\xFE\xF7=1\r\n");
    EXPECT_EQ(ini.Value("Ports", "COM3"), QByteArray("/dev/ttyUSB0"));
    EXPECT_EQ(ini.Value("PORTS", "Com3"), QByteArray("/dev/ttyUSB0"));
    EXPECT_EQ(ini.IntValue("Global", "Autoload", 0), 2);
    // The query is in small letters: 0xEF asks for what the text has as 0xCF. Folding only ASCII
    // letters would miss it.
    EXPECT_EQ(ini.Value("\xEF\xEE\xF0\xF2\xFB", "\xEA\xEB\xFE\xF7"), QByteArray("1"));
    EXPECT_FALSE(ini.Value("Global", "COM3"));  // keys belong to their section
}

TEST(IniFile, ValuesAreReadAsWindowsReadsThem) {
    const IniFile ini = IniFile::Parse(
        "Orphan=1\n"  // before any section: ignored
        "; COM1=/dev/commented\n"
        "[Ports]\n"
        "COM1=\n"
        "COM2=\"/dev/tty A\"\n"
        "COM2=/dev/second\n"
        "no equals sign\n"
        "[Global]\n"
        "Autoload=0x10\n"
        "Broken=12abc\n");
    EXPECT_EQ(ini.Value("Ports", "COM1"), QByteArray(""));            // present and empty
    EXPECT_EQ(ini.Value("Ports", "COM2"), QByteArray("/dev/tty A"));  // first one wins
    EXPECT_FALSE(ini.Value("Ports", "COM9"));
    EXPECT_FALSE(ini.Value("", "Orphan"));
    EXPECT_EQ(ini.Value("Ports", "COM9", "fallback"), QByteArray("fallback"));
    EXPECT_EQ(ini.IntValue("Global", "Autoload", 0), 16);
    // Digits followed by letters are no number here, so the default comes back, not 12.
    EXPECT_EQ(ini.IntValue("Global", "Broken", 7), 7);
    EXPECT_EQ(ini.IntValue("Global", "Missing", 7), 7);
}

TEST(IniFile, LoadsAFileAndTakesAMissingOneAsEmpty) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Tarvonix.ini"));
    EXPECT_FALSE(IniFile::Load(path).Value("Global", "Autoload"));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The text starts with a UTF-8 byte order mark; taken as part of the line, it would hide the
    // [Global] header.
    file.write("\xEF\xBB\xBF[Global]\r\nAutoload=3\r\n");
    file.close();
    EXPECT_EQ(IniFile::Load(path).IntValue("Global", "Autoload", 0), 3);
}
