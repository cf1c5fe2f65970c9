/*
 * Runs the file layer in real temporary folders and checks what stays on disk when a write, a move
 * or a conversion goes wrong. Output gathers under a temporary name and reaches its final name on
 * commit, so the tests compare that name before and after. FileSizeLimit makes writes fail on
 * demand, ErrorOf turns the exception into text to compare, and HeldOpen plays another program
 * that has the file open. The size limit and the file holder lookup belong to the whole process,
 * so both are put back when their scope ends.
 */
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <csignal>
#endif
#include <QRegularExpression>
#include <QScopeGuard>
#include <chrono>
#include <functional>
#include <thread>

#include "Support.h"
#include "data/Conversions.h"
#include "data/Exports.h"
#include "data/FileIO.h"
#include "data/FileSystemCalls.h"
#include "data/IniFile.h"
#include "data/RunError.h"
#include "support/Platform.h"

using namespace tarvonix;

namespace {

#ifdef _WIN32
using rlim_t = long long;

// Windows has no such limit: the cases that need one are not run there.
class FileSizeLimit {
public:
    // Fails the test that constructs it, so a case that needs the limit and forgets to skip on
    // Windows cannot pass unnoticed.
    explicit FileSizeLimit(rlim_t) { ADD_FAILURE() << NotOnWindows::FileSizeLimit; }
};
#else
// Files of this process may not grow past `bytes` while it lives: a write beyond fails with
// EFBIG ("File too large"), as a full disk fails with ENOSPC, without needing a disk to fill.
class FileSizeLimit {
public:
    // SIGXFSZ ends the process by default. It is ignored before the limit drops, or a write beyond
    // the limit would kill the test run instead of returning EFBIG.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        // Starts from the saved values so that only the soft limit changes. A process without
        // privileges may raise its soft limit again up to the hard one, which the destructor
        // relies on.
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Lifts the limit before the old signal handler returns, so no write can meet the low limit
    // with the signal active again.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};
#endif

// 65536 bytes. Big is three times that, 196608 bytes, so writing it under the limit must fail.
constexpr rlim_t Limit = 64 * 1024;
const QByteArray Old = "old contents";
const QByteArray Big(3 * Limit, 'x');

// The error text of `action`, or a note that there was none.
template <typename Error>
QString ErrorOf(const std::function<void()>& action) {
    // Only the type named by the template argument, or one derived from it, is caught. Another
    // exception goes on and fails the test, so a wrong kind of error does not pass.
    try {
        action();
    } catch (const Error& e) {
        return e.text();
    }
    return QStringLiteral("no error");
}

}  // namespace

TEST(OutputFile, CommitPutsTheWholeFileInPlace) {
    test::Folder folder;
    folder.write(QStringLiteral("out.dat"), Old);
    OutputFile file(folder.file(QStringLiteral("out.dat")));
    file.Write("new ", 4);
    file.Write("contents", 8);
    // Until the commit the name holds what it held.
    EXPECT_EQ(folder.read(QStringLiteral("out.dat")), Old);
    file.Commit();
    EXPECT_EQ(folder.read(QStringLiteral("out.dat")), "new contents");
    EXPECT_EQ(folder.names(), QStringList{QStringLiteral("out.dat")});
}

// Runs each way of not finishing twice, over an existing file and with none, and expects the same
// state after as before. A case tells only how it ends; the loop does the checks.
TEST(OutputFile, FailureOrDropLeavesTheFinalNameAsItWas) {
    struct Case {
        const char* name;
        std::function<void(const QString& path)> run;
        const char* error;  // part of the FileError's text; nullptr when none is raised
    };
    const Case cases[] = {
        {"dropped", [](const QString& path) { OutputFile(path).Write("new", 3); }, nullptr},
        {"discarded",
         [](const QString& path) {
             OutputFile file(path);
             file.Write("new", 3);
             file.Discard();
         },
         nullptr},
        {"write fails",
         [](const QString& path) {
             // Declared before the file and so destroyed after it: the cleanup of the unfinished
             // output still runs under the limit.
             FileSizeLimit limit(Limit);
             OutputFile file(path);
             file.Write(Big.constData(), size_t(Big.size()));
             file.Commit();
         },
         "File too large: \""},
        {"buffered commit fails",
         [](const QString& path) {
             FileSizeLimit limit(Limit);
             BufferedWriter writer(path);
             writer.Append(std::string_view(Big.constData(), size_t(Big.size())));
             writer.Commit();
         },
         "File too large: \""},
        {"buffered writer left by an error",
         [](const QString& path) {
             // The exception destroys the writer while the stack unwinds, and its destructor must
             // not commit then, although it does when the scope ends normally. The RunError is
             // swallowed here so that it does not end the test.
             try {
                 BufferedWriter writer(path);
                 writer.Append("new");
                 throw RunError(RangeCheckError);
             } catch (const RunError&) {
             }
         },
         nullptr},
    };
    for (const Case& c : cases) {
#ifdef _WIN32
        if (c.error)
            continue;  // a failing write needs the file size limit
#endif
        for (const bool existed : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (existed ? ", over a file" : ", no file before"));
            test::Folder folder;
            const QString path = folder.file(QStringLiteral("out.dat"));
            if (existed)
                folder.write(QStringLiteral("out.dat"), Old);
            const QString error = ErrorOf<FileError>([&] { c.run(path); });
            // Only the start is compared: the reason, the opening quote and the path. What follows
            // the path may vary.
            const QString expected =
                c.error ? QString::fromLatin1(c.error) + path : QStringLiteral("no error");
            EXPECT_TRUE(error.startsWith(expected)) << error.toStdString();
            EXPECT_EQ(folder.exists(QStringLiteral("out.dat")), existed);
            EXPECT_EQ(folder.read(QStringLiteral("out.dat")), existed ? Old : QByteArray());
            EXPECT_EQ(folder.names().filter(QLatin1String(TemporarySuffix)), QStringList());
        }
    }
    // Stands at the end, not the start: the cases without a size limit have run on Windows by
    // then.
    SKIP_ON_WINDOWS(std::string("the cases of a failing write: ") + NotOnWindows::FileSizeLimit);
}

TEST(BufferedWriter, CommitsWhenItsScopeEndsNormally) {
    test::Folder folder;
    const QString path = folder.file(QStringLiteral("log.dat"));
    {
        // No Commit call: the destructor does it, since no exception is under way.
        BufferedWriter writer(path);
        writer.Append("WRITE\r\n");
    }
    EXPECT_EQ(folder.read(QStringLiteral("log.dat")), "WRITE\r\n");
    SKIP_ON_WINDOWS(std::string("a commit that fails: ") + NotOnWindows::FileSizeLimit);
    // A commit that fails there still reports it.
    EXPECT_TRUE(ErrorOf<FileError>([&] {
                    // Made before the writer, so a commit in the writer's destructor is still
                    // limited. An error raised there has to leave the destructor as an exception
                    // for ErrorOf to see it.
                    FileSizeLimit limit(Limit);
                    BufferedWriter writer(path);
                    writer.Append(std::string_view(Big.constData(), size_t(Big.size())));
                }).startsWith(QStringLiteral("File too large")));
    EXPECT_EQ(folder.read(QStringLiteral("log.dat")), "WRITE\r\n");
}

TEST(OutputFile, ConversionsThatCannotWriteLeaveEveryOutputAsItWas) {
    SKIP_ON_WINDOWS(NotOnWindows::FileSizeLimit);
    // Data rows of about 1 KB of records each.
    const std::string text(250, 'N');
    // Thirteen short columns, then a name of three lines, the content, the information type and
    // the information. The five texts make 1250 bytes a row, so 300 rows carry 375000 bytes, well
    // over the limit.
    const std::string row =
        "1;0;0;0;0;1;0;0;0;0;;0;0;" + text + "|" + text + "|" + text + ";" + text + ";0;" + text;
    QByteArray productsCsv = "header\r\n";
    for (int i = 0; i < 300; ++i)
        productsCsv += QByteArray::fromStdString(row) + "\r\n";
    // After the header, 300 fields of 250 bytes on a single line: 75000 bytes of text, still above
    // 65536.
    QByteArray messagesCsv = "header\r\n";
    for (int i = 0; i < 300; ++i)
        messagesCsv += QByteArray::fromStdString(text) + ";";

    struct Case {
        const char* output;
        // Makes the inputs, then runs the conversion under the limit.
        std::function<void(test::Folder&, Conversions&)> run;
    };
    const Case cases[] = {
        {"products.dat",
         [&](test::Folder& f, Conversions& c) {
             // The input is written first, since it is itself larger than the limit and would fail
             // before the conversion started.
             const QString csv = f.write(QStringLiteral("in.csv"), productsCsv);
             FileSizeLimit limit(Limit);
             c.ImportProducts(csv, QStringLiteral("products.dat"));
         }},
        {"products.add",
         [&](test::Folder& f, Conversions& c) {
             const QString csv = f.write(QStringLiteral("in.csv"), productsCsv);
             FileSizeLimit limit(Limit);
             c.ImportProducts(csv, QStringLiteral("products.add"));
         }},
        {"text.dat",
         [&](test::Folder& f, Conversions& c) {
             const QString csv = f.write(QStringLiteral("in.csv"), messagesCsv);
             FileSizeLimit limit(Limit);
             c.ImportTexts(csv);
         }},
        {"Products.csv",
         [&](test::Folder& f, Conversions& c) {
             // The import runs unlimited to make the products file. The limit starts only for the
             // export, so the failure belongs to Products.csv.
             c.ImportProducts(f.write(QStringLiteral("in.csv"), productsCsv),
                              QStringLiteral("Products.dat"));
             FileSizeLimit limit(Limit);
             ExportProducts(f.path(), test::RussianSettings());
         }},
        {"Transact7.csv",
         [&](test::Folder& f, Conversions&) {
             f.write(QStringLiteral("Transact.dat"), Big);
             FileSizeLimit limit(Limit);
             ExportTransactions(f.path(), QStringLiteral("7"), test::RussianSettings());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        test::Folder folder;
        CountingBar bar;
        Conversions conversions(folder.path(), test::RussianSettings(), bar);
        const QString output = QString::fromLatin1(c.output);
        folder.write(output, Old);
        const QString error = ErrorOf<FileError>([&] { c.run(folder, conversions); });
        EXPECT_TRUE(error.startsWith(QStringLiteral("File too large: \"") + folder.file(output)))
            << error.toStdString();
        EXPECT_EQ(folder.read(output), Old);
        EXPECT_EQ(folder.names().filter(QLatin1String(TemporarySuffix)), QStringList());
    }
}

TEST(FileInput, InputsThatAreNotRegularFilesAreRefusedAtOnce) {
    test::Folder folder;
    QDir(folder.path()).mkdir(QStringLiteral("folder.csv"));
#ifdef _WIN32
    // No FIFO there; NUL is its character device.
    const QString paths[] = {folder.file(QStringLiteral("folder.csv")), QStringLiteral("NUL")};
#else
    // Opening a FIFO for reading normally waits for a writer, and none comes here. A reader that
    // opened it that way before checking the kind of file would hang the test.
    const QString fifo = folder.file(QStringLiteral("fifo.csv"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString paths[] = {fifo, folder.file(QStringLiteral("folder.csv")),
                             QStringLiteral("/dev/null")};
#endif

    // The ways into reading a file. They must refuse with the same text, so the check cannot be
    // missing from one of them.
    struct Reader {
        const char* name;
        std::function<void(const QString&)> open;
    };
    const Reader readers[] = {
        {"LineReader", [](const QString& path) { LineReader(path).AtEnd(); }},
        {"ByteReader", [](const QString& path) { ByteReader(path).AtEnd(); }},
        {"IniFile", [](const QString& path) { IniFile::Load(path); }},
        {"ImportProducts",
         [&](const QString& path) {
             CountingBar bar;
             Conversions(folder.path(), test::RussianSettings(), bar)
                 .ImportProducts(path, QStringLiteral("products.dat"));
         }},
    };
    for (const Reader& reader : readers) {
        for (const QString& path : paths) {
            SCOPED_TRACE(std::string(reader.name) + " " + path.toStdString());
            EXPECT_EQ(ErrorOf<FileError>([&] { reader.open(path); }),
                      QStringLiteral("\"%1\" is not a regular file").arg(path));
        }
    }
    EXPECT_FALSE(folder.exists(QStringLiteral("products.dat")));
}

TEST(SafeFileNamePart, LongTextsAreCutAndMarked) {
    const QString cyrillic40 = QString(40, QChar(0x0414));  // "Д", two bytes each
    struct Case {
        QString text;
        QString part;
    };
    // Slashes, the backslash and the line feed become underscores, while dots, spaces and Cyrillic
    // letters stay. 64 letters pass whole; 65 are cut to 55, then "~" and eight hex digits follow,
    // which makes 64 again. The 40 Cyrillic letters take 80 bytes and shrink to 54 + 9 = 63.
    const Case cases[] = {
        {QStringLiteral("192.168.1.20"), QStringLiteral("192.168.1.20")},
        {QStringLiteral("COM2 (ДЛН)"), QStringLiteral("COM2 (ДЛН)")},
        {QStringLiteral("../x/y\\z\n"), QStringLiteral(".._x_y_z_")},
        {QString(64, u'a'), QString(64, u'a')},
        {QString(65, u'a'), QString(55, u'a') + QStringLiteral("~11655326")},
        // Cut at a whole character: 27 of them are 54 bytes, a 28th would not fit.
        {cyrillic40, QString(27, QChar(0x0414)) + QStringLiteral("~7d694799")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SafeFileNamePart(c.text), c.part) << c.text.toStdString();

    // Long items that differ only after the cut get names of their own.
    const QString a = QString(250, u'1') + QStringLiteral("a");
    // Equal to a in its first 250 characters, far past the cut, so only the digits after "~" can
    // tell the two names apart.
    const QString b = QString(250, u'1') + QStringLiteral("b");
    EXPECT_NE(SafeFileNamePart(a), SafeFileNamePart(b));
    EXPECT_LE(SafeFileNamePart(a).toUtf8().size(), MaxFileNamePartBytes);
}

TEST(SafeFileNamePart, ALongScaleItemStillGetsItsSalesFiles) {
    test::Folder folder;
    folder.write(QStringLiteral("Transact.dat"), QByteArray(50, '\0'));
    // 256 characters: with "Transact" and the extension the plain name would have 268, more than
    // the 255 that many file systems allow.
    const QString item = QString(250, u'9') + QStringLiteral(" (KAV)");
    ExportTransactions(folder.path(), item, test::RussianSettings());
    const QString name = QStringLiteral("Transact") + SafeFileNamePart(item);
    EXPECT_EQ(folder.names(),
              QStringList({name + QStringLiteral(".csv"), name + QStringLiteral(".dat")}));
    EXPECT_EQ(folder.read(name + QStringLiteral(".csv")).count("\r\n"), 2);
}

// A file that cannot be moved stops the move; what went before stays moved and is told, so that
// the run can say where it is. A second move of the same second gets a folder of its own.
TEST(MoveFilesIntoNewFolder, TellsWhatWasMovedAlsoWhenAFileCannotBe) {
    test::Folder folder;
    ASSERT_FALSE(folder.write(QStringLiteral("Summary.dat"), "summary").isEmpty());
    ASSERT_FALSE(folder.write(QStringLiteral("Transact.dat"), "sales").isEmpty());
    const QString into = folder.file(QStringLiteral("archive/2026-12-15T16-42-07"));
    // Filled in as the move goes on and not returned, because a return value would be lost with
    // the exception.
    MovedFiles moved;
    const QString error = ErrorOf<FileError>([&] {
        // The missing file stands in the middle: Summary.dat has moved by then, and Transact.dat
        // must stay where it is after the failure.
        MoveFilesIntoNewFolder(folder.path(),
                               {QStringLiteral("Summary.dat"), QStringLiteral("Gone.dat"),
                                QStringLiteral("Transact.dat")},
                               into, moved);
    });
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(folder.file(QStringLiteral("Gone.dat")))) ||
                error.contains(folder.file(QStringLiteral("Gone.dat"))))
        << error.toStdString();
    EXPECT_EQ(moved.folder, into);
    EXPECT_EQ(moved.names, QStringList{QStringLiteral("Summary.dat")});
    QFile summary(QDir(into).filePath(QStringLiteral("Summary.dat")));
    ASSERT_TRUE(summary.open(QIODevice::ReadOnly));
    EXPECT_EQ(summary.readAll(), "summary");
    EXPECT_EQ(folder.read(QStringLiteral("Transact.dat")), "sales");

    // The first move left its folder behind, so the name is taken and "-2" is added. The same
    // MovedFiles is passed again: its names are replaced, not added to.
    MoveFilesIntoNewFolder(folder.path(), {QStringLiteral("Transact.dat")}, into, moved);
    EXPECT_EQ(moved.folder, into + QStringLiteral("-2"));
    EXPECT_EQ(moved.names, QStringList{QStringLiteral("Transact.dat")});
    EXPECT_FALSE(folder.exists(QStringLiteral("Transact.dat")));
}

namespace {

#ifdef _WIN32
// The file held open as a spreadsheet holds an open CSV file: shared for reading only.
class HeldOpen {
public:
    // Without sharing for write or delete, others may read the file but get a sharing violation
    // when they rename, replace or delete it.
    explicit HeldOpen(const QString& path)
        : handle_(::CreateFileW(QDir::toNativeSeparators(path).toStdWString().c_str(),
                                GENERIC_READ,
                                FILE_SHARE_READ,
                                nullptr,
                                OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL,
                                nullptr)) {
        EXPECT_NE(handle_, INVALID_HANDLE_VALUE);
    }
    ~HeldOpen() { LetGo(); }
    void LetGo() {
        if (handle_ != INVALID_HANDLE_VALUE)
            ::CloseHandle(handle_);
        // Marks the handle as closed, so the destructor does not close it a second time after an
        // explicit LetGo.
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle_;
};
#else
class HeldOpen {
public:
    explicit HeldOpen(const QString&) {}
    void LetGo() {}
};
#endif

// Takes the place of a real lookup and gives one answer for any path, so the test knows what the
// error text must contain.
QString Excel(const QString&) {
    return QStringLiteral("EXCEL.EXE");
}

}  // namespace

// A file held open stops only what needs it: the archive gets a copy, the file stays for its
// holder, and the files beside it move as ever. A commit over it fails, and says who holds it.
TEST(HeldFiles, StopOnlyWhatNeedsThemAndSayWhoHoldsThem) {
    SKIP_OFF_WINDOWS(OnlyOnWindows::HeldOpenFile);
    test::Folder folder;
    ASSERT_FALSE(folder.write(QStringLiteral("Summary.dat"), "summary").isEmpty());
    ASSERT_FALSE(folder.write(QStringLiteral("Transact127.0.0.2.csv"), "sales").isEmpty());
    const QString into = folder.file(QStringLiteral("archive/2026-12-15T16-42-07"));
    // Stays open to the end of the test, so the copy, the failed commit and the failed rename meet
    // the same hold.
    HeldOpen held(folder.file(QStringLiteral("Transact127.0.0.2.csv")));
    MovedFiles moved;
    MoveFilesIntoNewFolder(folder.path(),
                           {QStringLiteral("Summary.dat"), QStringLiteral("Transact127.0.0.2.csv")},
                           into, moved);
    EXPECT_EQ(moved.names, QStringList{QStringLiteral("Summary.dat")});
    EXPECT_EQ(moved.copied, QStringList{QStringLiteral("Transact127.0.0.2.csv")});
    EXPECT_EQ(folder.read(QStringLiteral("Transact127.0.0.2.csv")), "sales");
    QFile copy(QDir(into).filePath(QStringLiteral("Transact127.0.0.2.csv")));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "sales");

    SetFileHolderLookup(Excel);
    // The lookup outlives the test unless it is reset. The guard does that also when a failed
    // ASSERT returns early.
    const auto restore = qScopeGuard([] { SetFileHolderLookup(nullptr); });
    const QString error = ErrorOf<FileError>([&] {
        OutputFile file(folder.file(QStringLiteral("Transact127.0.0.2.csv")));
        file.Write("new", 3);
        file.Commit();
    });
    EXPECT_TRUE(error.contains(QStringLiteral("EXCEL.EXE"))) << error.toStdString();
    EXPECT_EQ(folder.read(QStringLiteral("Transact127.0.0.2.csv")), "sales");
    EXPECT_TRUE(IsFileInUse(RenameFile(folder.file(QStringLiteral("Transact127.0.0.2.csv")),
                                       folder.file(QStringLiteral("Other.csv")))));
    // A folder in the way is no hold: nothing waits for it to be let go.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Folder.csv")));
    ASSERT_FALSE(folder.write(QStringLiteral("New.csv"), "new").isEmpty());
    const int inTheWay = FileSystemCalls::Replace(folder.file(QStringLiteral("New.csv")),
                                                  folder.file(QStringLiteral("Folder.csv")));
    EXPECT_NE(inTheWay, 0);
    EXPECT_FALSE(IsFileInUse(inTheWay));
}

// A hold of a moment (a virus scanner, an indexer) is waited out: the rename goes through once
// the holder lets go, well within the wait.
TEST(HeldFiles, AMomentsHoldIsWaitedOut) {
    SKIP_OFF_WINDOWS(OnlyOnWindows::HeldOpenFile);
    test::Folder folder;
    ASSERT_FALSE(folder.write(QStringLiteral("Transact.dat"), "sales").isEmpty());
    HeldOpen held(folder.file(QStringLiteral("Transact.dat")));
    // Lets go from another thread, because RenameFile keeps this one busy while it waits.
    std::thread letGo([&held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        held.LetGo();
    });
    const int error = RenameFile(folder.file(QStringLiteral("Transact.dat")),
                                 folder.file(QStringLiteral("Transact127.0.0.2.dat")));
    // Has to come before the end of the scope: destroying a thread that is still joinable ends the
    // process, and the lambda uses held by reference.
    letGo.join();
    EXPECT_EQ(error, 0);
    EXPECT_EQ(folder.read(QStringLiteral("Transact127.0.0.2.dat")), "sales");
}
