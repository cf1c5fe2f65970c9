#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <set>
#include <string>

#include "app/run/CommandLine.h"
#include "app/run/FolderLock.h"
#include "app/run/JobArguments.h"
#include "app/run/ProgramSettings.h"
#include "app/system/System.h"
#include "data/DateTimeFormat.h"
#include "data/RunError.h"

using namespace tarvonix;

namespace {

CommandLine Parse(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "tarvonix");
    return ParseCommandLine(int(arguments.size()), arguments.data());
}

// The section of the manual page headed `name`, without its heading, up to the next one.
QString ManualSection(const QString& page, const QString& name) {
    const QString heading = QStringLiteral("\n.SH ") + name + u'\n';
    const qsizetype start = page.indexOf(heading);
    if (start < 0)
        return {};
    const qsizetype end = page.indexOf(QStringLiteral("\n.SH "), start + 1);
    return page.mid(start + heading.size(), end < 0 ? -1 : end - start - heading.size());
}

// What the first group of `pattern` catches in `text`, each once.
std::set<std::string> Matches(const QString& text, const QString& pattern) {
    std::set<std::string> found;
    const QRegularExpression expression(pattern, QRegularExpression::MultilineOption);
    for (auto match = expression.globalMatch(text); match.hasNext();)
        found.insert(match.next().captured(1).toStdString());
    return found;
}

std::set<std::string> operator+(std::set<std::string> a, const std::set<std::string>& b) {
    a.insert(b.begin(), b.end());
    return a;
}

}  // namespace

// --help is the manual page in short: the same options, exit codes, signals and settings, in
// lines that fit a terminal of 80 columns.
TEST(CommandLine, HelpSaysWhatTheManualPageSays) {
    QFile file(
        QDir(QStringLiteral(TARVONIX_SOURCE_DIR)).filePath(QStringLiteral("packaging/tarvonix.1")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString page =
        QString::fromUtf8(file.readAll()).replace(QStringLiteral("\\-"), QStringLiteral("-"));
    const QString help = HelpText();
    for (const QString& line : help.split(u'\n'))
        EXPECT_LE(line.size(), 80) << line.toStdString();

    // The options: the first column of the help's lines that start with one, the tags of the
    // page's list.
    const QString options = ManualSection(page, QStringLiteral("OPTIONS"));
    const std::set<std::string> pageOptions =
        Matches(options, QStringLiteral("^\\.B[IR]? (--?[a-z][a-z-]*)")) +
        Matches(options, QStringLiteral("^\\.BR -[a-z] \", \" (--[a-z][a-z-]*)"));
    EXPECT_EQ(Matches(help, QStringLiteral("^  (-[a-z]|--[a-z][a-z-]*)")) +
                  Matches(help, QStringLiteral("^  -[a-z], (--[a-z][a-z-]*)")),
              pageOptions);
    EXPECT_GE(pageOptions.size(), 8);

    const qsizetype exitCodes = help.lastIndexOf(QStringLiteral("\n\n"));
    EXPECT_EQ(Matches(help.mid(exitCodes), QStringLiteral("^  ([0-9])  ")),
              Matches(ManualSection(page, QStringLiteral("EXIT STATUS")),
                      QStringLiteral("^\\.B ([0-9])$")));
    EXPECT_EQ(
        Matches(help, QStringLiteral("(SIG[A-Z]+)")),
        Matches(ManualSection(page, QStringLiteral("SIGNALS")), QStringLiteral("(SIG[A-Z]+)")));
    for (const char* name :
         {Setting::Autoload.key, Setting::Parallel.key, Setting::SummarySeconds.key,
          Setting::ArchiveDays.key, Setting::ArchiveRuns.key, CsvQuotesKey}) {
        EXPECT_TRUE(help.contains(QLatin1String(name) + u'=')) << name;
        EXPECT_TRUE(page.contains(QStringLiteral("[Global] \\fB%1\\fR").arg(QLatin1String(name))))
            << name;
    }
}

TEST(CommandLine, OptionsComeBeforeTheJobs) {
    const CommandLine line = Parse(
        {"--console", "--dir", "/srv/scales", "WRITE", "1", "--console", "READ", "8", "-reverse"});
    EXPECT_TRUE(line.console);
    EXPECT_EQ(line.dir, QStringLiteral("/srv/scales"));
    EXPECT_EQ(line.jobArguments,
              (QList<QByteArray>{"WRITE", "1", "--console", "READ", "8", "-reverse"}));
}

TEST(CommandLine, ToolkitOptionsAreSkippedWithTheirValues) {
    const CommandLine line = Parse(
        {"-platform", "offscreen", "-reverse", "-style=fusion", "-style", "x", "READ", "1", "0"});
    EXPECT_TRUE(line.platformChosen);
    EXPECT_TRUE(line.error.isEmpty());
    EXPECT_EQ(line.jobArguments, (QList<QByteArray>{"READ", "1", "0"}));
}

// Any word with a dash before the jobs is one of the program's options or one the window toolkit
// documents; anything else is an error that names it.
TEST(CommandLine, OnlyDocumentedToolkitOptionsAreTaken) {
    struct Case {
        std::vector<const char*> words;
        bool accepted;
    };
    const Case cases[] = {
        {{"-platform", "offscreen"}, true},
        {{"--platform", "offscreen"}, true},
        {{"-platformpluginpath", "/p", "-platformtheme", "t", "-plugin", "evdev"}, true},
        {{"-qwindowgeometry", "1x1", "-qwindowicon", "i", "-qwindowtitle", "t"}, true},
        {{"-session", "s", "-display", ":0", "-geometry", "1x1"}, true},
        {{"-style", "fusion", "-style=fusion", "-stylesheet", "s", "-stylesheet=s"}, true},
        {{"-qmljsdebugger=port:1234", "-reverse", "-widgetcount", "-nograb", "-dograb", "-sync"},
         true},
        {{"-V"}, false},
        {{"-v"}, false},
        {{"-qwindow"}, false},  // a prefix of the toolkit's options, no option of its own
        {{"--bogus"}, false},
        {{"-platform=offscreen"}, false},  // not a form the toolkit reads
        {{"-qmljsdebugger"}, false},
        {{"-title", "t"}, false},  // an old X11 option that Qt 6 no longer documents
    };
    for (const Case& c : cases) {
        std::vector<const char*> words = c.words;
        words.insert(words.end(), {"READ", "1", "0"});
        const CommandLine line = Parse(words);
        const QString first = QString::fromLatin1(c.words.front());
        EXPECT_EQ(line.error.isEmpty(), c.accepted) << first.toStdString();
        if (c.accepted)
            EXPECT_EQ(line.jobArguments, (QList<QByteArray>{"READ", "1", "0"}));
        else
            EXPECT_TRUE(line.error.contains(first + u' ')) << line.error.toStdString();
    }
}

TEST(CommandLine, AllServesEveryScaleAndQuietSaysOnlyWhatFellShort) {
    EXPECT_FALSE(Parse({"READ", "1", "0"}).all);
    EXPECT_TRUE(Parse({"--all", "READ", "1", "0"}).all);
    EXPECT_FALSE(Parse({"READ", "1", "0", "--all"}).all);
    EXPECT_FALSE(Parse({"READ", "1", "0"}).quiet);
    EXPECT_TRUE(Parse({"-q", "READ", "1", "0"}).quiet);
    EXPECT_TRUE(Parse({"--quiet", "READ", "1", "0"}).quiet);
    EXPECT_FALSE(Parse({"READ", "1", "0", "-q"}).quiet);
}

TEST(CommandLine, Errors) {
    EXPECT_FALSE(Parse({"--dir"}).error.isEmpty());
    EXPECT_EQ(Parse({"-platform"}).error, QStringLiteral("-platform needs a value"));
    EXPECT_FALSE(Parse({"--unknown"}).error.isEmpty());
    EXPECT_TRUE(Parse({"--", "--console"}).jobArguments == QList<QByteArray>{"--console"});
    EXPECT_TRUE(Parse({"\xcf\xf3\xf2\xfc"}).jobArguments.first() == QByteArray("\xcf\xf3\xf2\xfc"));
}

// A --dir in bytes that are no characters of the system's encoding names that very folder: the
// decoded name would be another one, with U+FFFD in it.
TEST(CommandLine, FolderNamedInBytesIsReachedByThoseBytes) {
#ifdef _WIN32
    GTEST_SKIP() << "not on Windows: its file names are UTF-16, so no folder is named by bytes "
                    "outside the system's encoding";
#else
    QTemporaryDir parent;
    const QByteArray name = QFile::encodeName(parent.path()) + "/shop\xff\xfe" + "1";
    ASSERT_EQ(::mkdir(name.constData(), 0700), 0);
    const QByteArray log = name + "/Tv.log";
    const QByteArray joined = "--dir=" + name;
    for (const CommandLine& line : {Parse({"--dir", name.constData(), "READ", "1", "0"}),
                                    Parse({joined.constData(), "READ", "1", "0"})}) {
        EXPECT_EQ(line.dirBytes, name);
        const QString folder = FolderPathOf(line.dirBytes);
        ASSERT_FALSE(folder.isEmpty());
        QFile file(QDir(folder).filePath(QStringLiteral("Tv.log")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        struct stat info {};
        EXPECT_EQ(::stat(log.constData(), &info), 0);
        EXPECT_FALSE(QFileInfo::exists(QDir(line.dir).filePath(QStringLiteral("Tv.log"))));
        ::unlink(log.constData());
    }
    EXPECT_EQ(ShownName(name), parent.path() + QStringLiteral("/shop\\xFF\\xFE1"));

    {
        // The run's lock goes there too, and a refusal names the folder as it was given.
        const QString folder = FolderPathOf(name);
        FolderLock first(folder, ShownName(name));
        FolderLock second(folder, ShownName(name));
        ASSERT_TRUE(first.Take());
        struct stat info {};
        EXPECT_EQ(::stat((name + "/tarvonix.lock").constData(), &info), 0);
        EXPECT_FALSE(second.Take());
        EXPECT_TRUE(second.Refusal().contains(QStringLiteral("\"%1\"").arg(ShownName(name))))
            << second.Refusal().toStdString();
    }
    ::rmdir(name.constData());
    EXPECT_TRUE(FolderPathOf(name).isEmpty());  // gone

    // A name that decodes is the path as it stands.
    EXPECT_EQ(FolderPathOf(QFile::encodeName(parent.path())), parent.path());
    EXPECT_EQ(ShownName(QByteArray("\xd0\xbc\xd0\xb0\xd0\xb3") + "\xd0"),
              QStringLiteral("маг\\xD0"));
#endif
}

// A name on the command line arrives as the text it is, whatever characters the system's code page
// has (on Windows the words come from the wide command line), and log.dat keeps it in bytes that
// mean that text.
TEST(CommandLine, NamesOfAnyCharactersArriveWhole) {
    for (const QString& name : {QStringLiteral("plain.csv"), QStringLiteral("товары ß.csv"),
                                QStringLiteral("C:\\магазин\\日本 ẞ€.csv")}) {
        const QByteArray bytes = System::ArgumentBytes(name);
        EXPECT_EQ(System::ArgumentText(bytes), name);
        const CommandLine line = Parse({"--dir", bytes.constData(), "--report", bytes.constData(),
                                        "WRITE", "1", bytes.constData()});
        EXPECT_EQ(line.dir, name);
        EXPECT_EQ(line.report, name);
        EXPECT_EQ(FolderPathOf(line.dirBytes), name);
        EXPECT_EQ(ReportPathOf(line), name);
        EXPECT_TRUE(ReportNameDecodes(line));
        EXPECT_EQ(ShownName(line.dirBytes), name);
        const JobArgumentsPlan planned = PlanJobs(line.jobArguments, RegionalSettings{});
        ASSERT_EQ(planned.imports.size(), 1);
        EXPECT_EQ(planned.imports[0].path, name);
        const QByteArray recorded = System::RecordedArgument(bytes);
        EXPECT_TRUE(recorded == bytes || QString::fromLocal8Bit(recorded) == name)
            << recorded.toHex().toStdString();
    }
}

TEST(JobArguments, PlanKeepsTheOrderOfEachJobAndTheLastDate) {
    const QList<QByteArray> arguments{"READ",  "8", "05.03.2010 14:30:15",
                                      "WRITE", "1", "a.csv",
                                      "ERASE", "8", "0",
                                      "READ",  "1", "0",
                                      "READ",  "8", "06.04.2011",
                                      "WRITE", "5", "b.csv"};
    const JobArgumentsPlan planned = PlanJobs(arguments, RegionalSettings{});
    ASSERT_EQ(planned.imports.size(), 2);
    EXPECT_EQ(planned.imports[0].kind, 1);
    EXPECT_EQ(planned.imports[0].path, QStringLiteral("a.csv"));
    EXPECT_EQ(planned.imports[1].kind, 5);
    EXPECT_TRUE(planned.plan.upload);
    EXPECT_EQ(planned.plan.readKinds, (QList<int>{8, 1, 8}));
    EXPECT_EQ(planned.plan.eraseKinds, (QList<int>{8}));
    // The last READ 8 date is the one sent, as six bytes.
    EXPECT_EQ(planned.plan.transactionDate, (std::array<quint8, 6>{11, 4, 6, 0, 0, 0}));

    const JobPlan none = PlanJobs({"READ", "8", "0"}, RegionalSettings{}).plan;
    EXPECT_FALSE(none.upload);
    EXPECT_EQ(none.transactionDate, (std::array<quint8, 6>{}));
}

// A READ 8 date is taken as the regional settings write it or in ISO 8601, under any settings; a
// refusal names both forms, the regional one with an example as those settings write it.
TEST(JobArguments, DatesInTheRegionalFormOrIso) {
    const RegionalSettings russian{',', 2, QStringLiteral("dd.MM.yyyy"),
                                   QStringLiteral("HH:mm:ss")};
    // What the C locale gives: Qt's C locale writes its short date with a month name, which the
    // settings do not take, so the default date format stays.
    const RegionalSettings cLocale{'.', 2, QStringLiteral("dd.MM.yyyy"),
                                   QStringLiteral("HH:mm:ss")};
    const RegionalSettings us{'.', 2, QStringLiteral("M/d/yy"), QStringLiteral("h:mm:ss AP")};
    using Bytes = std::array<quint8, 6>;
    const std::optional<Bytes> refused;
    const Bytes dec15{26, 12, 15, 0, 0, 0};
    const Bytes dec15At{26, 12, 15, 14, 30, 15};
    struct Case {
        const char* text;
        std::optional<Bytes> russian, cLocale, us;
    };
    const Case cases[] = {
        {"0", Bytes{}, Bytes{}, Bytes{}},
        {"2026-12-15", dec15, dec15, dec15},
        {"2026-12-15T14:30:15", dec15At, dec15At, dec15At},
        {"2026-12-15 14:30:15", dec15At, dec15At, dec15At},
        {"2026-12-15T14:30", Bytes{26, 12, 15, 14, 30, 0}, Bytes{26, 12, 15, 14, 30, 0},
         Bytes{26, 12, 15, 14, 30, 0}},
        {"15.12.2026", dec15, dec15, refused},
        {"15.12.2026 14:30:15", dec15At, dec15At, refused},
        {"12/15/26", refused, refused, dec15},
        {"12/15/26 2:30:15 PM", refused, refused, dec15At},
        {"2026-02-29", refused, refused, refused},
        {"2026-12-15T25:00", refused, refused, refused},
        {"2026-12-15T14:30Z", refused, refused, refused},
        {"15-12-2026", refused, refused, refused},
        {"26-12-15", refused, refused, refused},
    };
    for (const Case& row : cases) {
        const std::pair<const RegionalSettings*, std::optional<Bytes>> runs[] = {
            {&russian, row.russian}, {&cLocale, row.cLocale}, {&us, row.us}};
        for (const auto& [settings, expected] : runs) {
            const QString where = QString::fromLatin1(row.text) + QStringLiteral(" under ") +
                                  settings->shortDateFormat + u' ' + settings->longTimeFormat;
            EXPECT_EQ(TransactionDateFromText(row.text, *settings), expected)
                << where.toStdString();
            const QString error = JobArgumentsError({"READ", "8", row.text}, *settings);
            EXPECT_EQ(error.isEmpty(), expected.has_value()) << where.toStdString();
            if (expected) {
                EXPECT_EQ(PlanJobs({"READ", "8", row.text}, *settings).plan.transactionDate,
                          *expected)
                    << where.toStdString();
                continue;
            }
            std::string regional;
            DateTimeFormat(settings->shortDateFormat, settings->longTimeFormat)
                .Append(regional, DateTimeFields{2010, 3, 5, 14, 30, 15});
            for (const QString& form :
                 {settings->shortDateFormat, settings->longTimeFormat,
                  QString::fromStdString(regional), QStringLiteral("yyyy-MM-dd"),
                  QStringLiteral("2010-03-05T14:30:15")})
                EXPECT_TRUE(error.contains(form))
                    << where.toStdString() << ": " << form.toStdString();
        }
    }
}

TEST(JobArguments, PlanRefusesWhatTheCheckRefuses) {
    const QList<QByteArray> arguments{"READ", "1", "0", "READ", "8", "31.02.2025"};
    const QString error = JobArgumentsError(arguments, RegionalSettings{});
    ASSERT_FALSE(error.isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("31.02.2025"))) << error.toStdString();
    try {
        PlanJobs(arguments, RegionalSettings{});
        FAIL() << "no error";
    } catch (const RunError& e) {
        EXPECT_EQ(QString::fromLocal8Bit(e.what()), error);
    }
}
