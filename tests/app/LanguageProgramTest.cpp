// The program speaks the locale's language, one per run, and writes the same files in every one.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>

#include "ProgramSupport.h"

using namespace tarvonix;
using namespace tarvonix::test;

namespace {

// Where the language comes from: LC_ALL alone, or LC_MESSAGES under regional settings that stay
// Russian, so that only the language differs between two runs.
struct Locale {
    const char* name;
    bool russian;
    bool regionalHeld;
    QProcessEnvironment Environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* variable :
             {"LC_ALL", "LANG", "LANGUAGE", "LC_MESSAGES", "LC_NUMERIC", "LC_TIME", "LC_MONETARY"})
            environment.remove(QLatin1String(variable));
        const QString locale = russian ? QStringLiteral("ru_RU.UTF-8") : QStringLiteral("C.UTF-8");
        if (regionalHeld) {
            environment.insert(QStringLiteral("LANG"), QStringLiteral("ru_RU.UTF-8"));
            environment.insert(QStringLiteral("LC_MESSAGES"), locale);
        } else {
            environment.insert(QStringLiteral("LC_ALL"), locale);
        }
        return environment;
    }
};

bool RussianLocaleGenerated() {
    QProcess locales;
    locales.start(QStringLiteral("locale"), {QStringLiteral("-a")});
    if (!locales.waitForFinished(30000))
        return false;
    const QString all = QString::fromUtf8(locales.readAllStandardOutput()).toLower();
    return all.contains(QLatin1String("ru_ru.utf8")) || all.contains(QLatin1String("ru_ru.utf-8"));
}

struct Spoken {
    int exitCode = -1;
    QString text;  // standard output and standard error
    QJsonObject report;
};

// tarvonix in the console on `folder`, in `locale`, with a result file.
Spoken Run(const ProgramFolder& folder,
           const Locale& locale,
           const QStringList& arguments,
           const QStringList& options = {QStringLiteral("--console")}) {
    EnsureApplication();
    QProcess process;
    process.setWorkingDirectory(folder.Path());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessEnvironment(locale.Environment());
    QTemporaryDir reportDir;
    const QString reportPath = reportDir.filePath(QStringLiteral("report.json"));
    process.start(ProgramPath(), QStringList{QStringLiteral("--report"), reportPath} + options +
                                     QStringList{QStringLiteral("--dir"), folder.Path()} +
                                     arguments);
    const ProgramResult result = FinishProgram(process, 120000);
    Spoken said{result.exitCode, result.output + QLatin1Char('\n') + result.errors, {}};
    if (QFile::exists(reportPath))
        said.report = CheckedReport(reportPath);
    return said;
}

// The words of a line that are no names: what is quoted, paths, file names, addresses, options
// and numbers go, as do words in capitals (KAV, WRITE, CSV, SIGTERM) and the names below.
QStringList PlainWords(const QString& line) {
    static const QRegularExpression quoted(QStringLiteral("\"[^\"]*\"|«[^»]*»|'[^']*'"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    static const QRegularExpression option(QStringLiteral("^\\(?-+[A-Za-z]"));
    static const QRegularExpression nameMarks(QStringLiteral("[0-9./\\\\:=<>\\[\\]_@|]"));
    static const QRegularExpression word(QStringLiteral("[A-Za-z\\x{0400}-\\x{04FF}]+"));
    static const QStringList names = {QStringLiteral("Autoload"), QStringLiteral("Global"),
                                      QStringLiteral("Ports"),    QStringLiteral("Parallel"),
                                      QStringLiteral("Enter"),    QStringLiteral("Qt"),
                                      QStringLiteral("Debian"),   QStringLiteral("Ethernet"),
                                      QStringLiteral("tarvonix"), QStringLiteral("adduser")};
    QStringList words;
    for (const QString& token : QString(line).remove(quoted).split(blanks, Qt::SkipEmptyParts)) {
        if (token.contains(option))
            continue;
        if (token.contains(nameMarks))
            continue;
        for (auto match = word.globalMatch(token); match.hasNext();) {
            const QString w = match.next().captured();
            if (w != w.toUpper() && !names.contains(w))
                words << w;
        }
    }
    return words;
}

bool IsCyrillic(const QString& word) {
    return word.front().script() == QChar::Script_Cyrillic;
}

// No line mixes the languages: under a Russian locale a line with plain words has Russian ones
// and no Latin word of three letters or more; under any other no Cyrillic letter appears at all.
void ExpectOneLanguage(const Locale& locale, const QString& what, const QString& text) {
    static const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
    int russianLines = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (!locale.russian) {
            EXPECT_FALSE(line.contains(cyrillic))
                << locale.name << ", " << what.toStdString() << ": " << line.toStdString();
            continue;
        }
        const QStringList words = PlainWords(line);
        for (const QString& w : words) {
            EXPECT_TRUE(IsCyrillic(w) || w.size() < 3)
                << locale.name << ", " << what.toStdString() << ": \"" << w.toStdString()
                << "\" in: " << line.toStdString();
        }
        if (words.isEmpty())
            continue;
        EXPECT_TRUE(std::any_of(words.cbegin(), words.cend(), IsCyrillic))
            << locale.name << ", " << what.toStdString() << ": " << line.toStdString();
        ++russianLines;
    }
    if (locale.russian) {
        EXPECT_GT(russianLines, 0) << locale.name << ", " << what.toStdString();
    }
}

// The fixed words of a result file: its free texts and what differs from run to run masked.
QJsonValue FixedWords(const QJsonValue& value) {
    static const QStringList free = {
        QStringLiteral("text"),      QStringLiteral("error"),         QStringLiteral("reason"),
        QStringLiteral("errors"),    QStringLiteral("started"),       QStringLiteral("ended"),
        QStringLiteral("arguments"), QStringLiteral("workingFolder"), QStringLiteral("advice")};
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue& item : value.toArray())
            array << FixedWords(item);
        return array;
    }
    if (!value.isObject())
        return value;
    QJsonObject object = value.toObject();
    for (auto field = object.begin(); field != object.end(); ++field)
        *field = free.contains(field.key()) ? QJsonValue(QStringLiteral("*"))
                                            : FixedWords(field.value());
    return object;
}

// The files a run left, the logs' time stamps masked.
QMap<QString, QByteArray> WrittenFiles(const ProgramFolder& folder) {
    QMap<QString, QByteArray> files = FolderFiles(folder.Path());
    for (const QString& log : {QStringLiteral("Tv.log"), QStringLiteral("Tvt.log")}) {
        QByteArray masked;
        for (const QByteArray& line : files.value(log).split('\n'))
            masked += (line.size() > 9 ? "hh:mm:ss " + line.mid(9) : line) + '\n';
        files[log] = masked;
    }
    return files;
}

// The texts in our own words of a result file (outcome lines, reasons, advice), by where they
// stand in it.
void OwnWords(const QJsonValue& value, const QString& where, QMap<QString, QString>& texts) {
    static const QStringList own = {QStringLiteral("text"), QStringLiteral("reason"),
                                    QStringLiteral("advice")};
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i)
            OwnWords(array[i], where + QLatin1Char('/') + QString::number(i), texts);
        return;
    }
    const QJsonObject object = value.toObject();
    for (auto field = object.begin(); field != object.end(); ++field) {
        const QString at = where + QLatin1Char('/') + field.key();
        if (own.contains(field.key()) && field.value().isString())
            texts.insert(at, field.value().toString());
        else
            OwnWords(field.value(), at, texts);
    }
}

struct Outcome {
    QMap<QString, QByteArray> files;
    QList<QJsonValue> reports;
    QList<QJsonValue> raw;  // the same, unmasked
};

// One of each: jobs on a scale that answers and one that is not there, with the outcomes logged;
// an invalid argument; a WRITE file that is missing; no scale at all; --help.
Outcome RunEverything(const Locale& locale, int network) {
    Outcome outcome;
    const QString answering = QStringLiteral("127.0.%1.1").arg(network);
    const QString absent = QStringLiteral("127.0.%1.2").arg(network);
    Scale scale(answering);
    EXPECT_TRUE(scale.Start({QStringLiteral("--sales"), QStringLiteral("2")}));
    ProgramFolder folder;
    folder.WriteSettings("[Global]\r\nAutoload=5\r\n");
    // Nothing listens at the second address: its connection is refused.
    folder.Write(QStringLiteral("Scales.txt"),
                 answering.toLatin1() + "\r\n" + absent.toLatin1() + "\r\n");
    folder.Write(QStringLiteral("goods.csv"), ProductsCsv);
    const Spoken jobs =
        Run(folder, locale,
            {QStringLiteral("WRITE"), QStringLiteral("1"), QStringLiteral("goods.csv"),
             QStringLiteral("READ"), QStringLiteral("1"), QStringLiteral("0"),
             QStringLiteral("READ"), QStringLiteral("8"), QStringLiteral("0"),
             QStringLiteral("ERASE"), QStringLiteral("8"), QStringLiteral("0")},
            {QStringLiteral("--console"), QStringLiteral("--parallel"), QStringLiteral("2")});
    EXPECT_EQ(jobs.exitCode, 1) << jobs.text.toStdString();
    ExpectOneLanguage(locale, QStringLiteral("jobs"), jobs.text);
    outcome.files = WrittenFiles(folder);
    outcome.reports << FixedWords(jobs.report);
    outcome.raw << jobs.report;

    ProgramFolder other;
    other.Write(QStringLiteral("Scales.txt"), answering.toLatin1() + "\r\n");
    // More scales than Autoload and no terminal to ask: the ticked one is not served.
    ProgramFolder unchosen;
    unchosen.Write(QStringLiteral("Scales.txt"),
                   answering.toLatin1() + "\r\n" + absent.toLatin1() + "\r\n");
    const struct {
        const char* what;
        const ProgramFolder& folder;
        QStringList arguments;
        QStringList options;
        int exitCode;
    } cases[] = {
        {"invalid kind",
         other,
         {QStringLiteral("READ"), QStringLiteral("x"), QStringLiteral("0")},
         {QStringLiteral("--console")},
         2},
        {"missing file",
         other,
         {QStringLiteral("WRITE"), QStringLiteral("1"), QStringLiteral("no.csv")},
         {QStringLiteral("--console")},
         2},
        {"unknown option",
         other,
         {},
         {QStringLiteral("--console"), QStringLiteral("--unknown")},
         2},
        {"help", other, {}, {QStringLiteral("--help")}, 0},
        {"not chosen",
         unchosen,
         {QStringLiteral("READ"), QStringLiteral("8"), QStringLiteral("0")},
         {QStringLiteral("--console")},
         3},
    };
    for (const auto& c : cases) {
        const Spoken said = Run(c.folder, locale, c.arguments, c.options);
        EXPECT_EQ(said.exitCode, c.exitCode) << c.what << ": " << said.text.toStdString();
        ExpectOneLanguage(locale, QLatin1String(c.what), said.text);
        outcome.reports << FixedWords(said.report);
        outcome.raw << said.report;
        // The help fits a terminal of 80 columns in every language.
        if (c.options.contains(QStringLiteral("--help"))) {
            for (const QString& line : said.text.split(QLatin1Char('\n')))
                EXPECT_LE(line.size(), 80) << locale.name << ": " << line.toStdString();
        }
    }

    ProgramFolder empty;
    empty.Write(QStringLiteral("Scales.txt"), "");
    const Spoken none = Run(empty, locale, {});
    EXPECT_EQ(none.exitCode, 3) << none.text.toStdString();
    ExpectOneLanguage(locale, QStringLiteral("no scale"), none.text);
    outcome.reports << FixedWords(none.report);
    return outcome;
}

}  // namespace

TEST(Languages, EachLocaleSpeaksOneLanguage) {
    if (!RussianLocaleGenerated())
        GTEST_SKIP() << "the locale ru_RU.UTF-8 is not generated (locale -a)";
    for (const Locale& locale :
         {Locale{"LC_ALL=ru_RU.UTF-8", true, false}, Locale{"LC_ALL=C.UTF-8", false, false}})
        RunEverything(locale, 15);
}

// Only the language differs between the two runs: the regional settings, which shape the CSV
// files, are Russian in both.
TEST(Languages, FilesAreTheSameInEveryLanguage) {
    if (!RussianLocaleGenerated())
        GTEST_SKIP() << "the locale ru_RU.UTF-8 is not generated (locale -a)";
    const Outcome russian = RunEverything({"LC_MESSAGES=ru_RU.UTF-8", true, true}, 16);
    const Outcome english = RunEverything({"LC_MESSAGES=C.UTF-8", false, true}, 16);
    EXPECT_EQ(russian.files.keys(), english.files.keys());
    for (auto file = russian.files.cbegin(); file != russian.files.cend(); ++file)
        EXPECT_EQ(file.value(), english.files.value(file.key())) << file.key().toStdString();
    // Scales served at once have their outcomes logged: the one not reached among them.
    static const QRegularExpression outcomeLine(QStringLiteral("127\\.0\\.16\\.2 \\(KAV\\): "));
    EXPECT_TRUE(
        QString::fromLatin1(russian.files.value(QStringLiteral("Tv.log"))).contains(outcomeLine));
    EXPECT_EQ(russian.reports, english.reports);
    // Beside the same codes, each text in our own words is the run's language's: not one of them
    // is left as the other run wrote it. The not-served scale's reason is among them.
    ASSERT_EQ(russian.raw.size(), english.raw.size());
    QMap<QString, QString> ours;
    QMap<QString, QString> theirs;
    for (qsizetype i = 0; i < english.raw.size(); ++i) {
        OwnWords(russian.raw[i], QString::number(i), ours);
        OwnWords(english.raw[i], QString::number(i), theirs);
    }
    EXPECT_EQ(ours.keys(), theirs.keys());
    EXPECT_FALSE(theirs.keys().filter(QStringLiteral("/notServed/reason")).isEmpty());
    for (auto text = theirs.cbegin(); text != theirs.cend(); ++text) {
        if (!text.value().isEmpty()) {
            EXPECT_NE(ours.value(text.key()), text.value()) << text.key().toStdString();
        }
    }
}
