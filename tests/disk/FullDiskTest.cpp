// The program end to end (tarvonix --console) with its working folder on a 1 MiB tmpfs that one
// of its outputs cannot fit on:
//
//   case            command line              what the disk cannot hold
//   Products        WRITE 1 <2 MB of records>  products.dat
//   Additions       WRITE 101 <the same>       products.add
//   Messages        WRITE 5 <1.3 MB of texts>  text.dat
//   ProductsCsv     READ 1 0                   Products.csv (the scale's 420 KB of products fit)
//   SalesCsv        READ 8 0 ERASE 8 0         Transact<scale>.csv (the 600 KB of sales fit)
//   FileAsItComes   READ 4 0                   Logo.dat (2 MB) or the scale's copy beside it
//
// Each run ends with exit code 2 and the system's text for ENOSPC naming the file;
// nothing is uploaded from a cut file and no sales are erased after one (the scale's files are
// as they were), and every file the run left under a final name is whole.

#include <cerrno>

#include "DiskSupport.h"
#include "data/Conversions.h"

using namespace tarvonix;
using namespace tarvonix::test;

namespace {

constexpr qint64 DiskSize = 1 << 20;

// The records of `rows` copies of a products CSV row, as the import makes them.
QByteArray ProductRecords(const std::string& row, int rows) {
    CountingBar bar;
    QTemporaryDir scratch;
    Conversions conversions(scratch.path(), RegionalSettings{}, bar);
    SplitFields(row, conversions.RowFields);
    const size_t n = conversions.EncodeProductRow();
    const QByteArray record(reinterpret_cast<const char*>(conversions.Buffer.data()), qsizetype(n));
    return record.repeated(rows);
}

// A products row of about 1 KB of record, and one whose few bytes become a long CSV row.
const std::string Text(250, 'N');
const std::string LongRow =
    "1;0;0;0;0;1;0;0;0;0;;0;0;" + Text + "|" + Text + "|" + Text + ";" + Text + ";0;" + Text;
const std::string WideRow =
    "2147483647;1;255;255;255;21474836.47;2147483647;2147483647;0;281474976710655;CERT;65535;1;;;"
    "0;";

QByteArray Csv(const std::string& row, int rows) {
    QByteArray csv = "header\r\n";
    for (int i = 0; i < rows; ++i)
        csv += QByteArray::fromStdString(row) + "\r\n";
    return csv;
}

struct Case {
    const char* name;
    QStringList jobs;                      // "CSV" stands for the path of `csv`
    QByteArray csv;                        // the file a WRITE converts, kept off the small disk
    QStringList scale;                     // the simulator's options beyond its address and folder
    QMap<QString, QByteArray> scaleFiles;  // what the scale holds before the run
    QString full;                          // the output the disk cannot hold
    // Received files that fit, left whole: the local name and the scale's file it holds.
    QMap<QString, QString> received;
    // The scale's own copy, written beside `full` many blocks at a time: which of the two the
    // disk refuses first depends on where it fills.
    QString fullCopy = {};
};

QByteArray LogDat(const QStringList& arguments) {
    QByteArray log;
    for (const QString& argument : arguments)
        log += argument.toLocal8Bit() + "\r\n";
    return log;
}

class FullDisk : public ::testing::TestWithParam<int> {};

// In names, ADDRESS stands for the scale's address.
const QList<Case>& Cases() {
    static const QList<Case> cases = [] {
        const QByteArray scaleProducts = ProductRecords(WideRow, 3);
        QByteArray messages = "header\r\n";
        for (int i = 0; i < 5000; ++i)
            messages += QByteArray::fromStdString(Text) + ";";
        messages += "\r\n";
        const auto products = QStringLiteral("Products.dat");
        return QList<Case>{
            {"Products",
             {QStringLiteral("WRITE"), QStringLiteral("1"), QStringLiteral("CSV")},
             Csv(LongRow, 2000),
             {},
             {{products, scaleProducts}},
             QStringLiteral("products.dat"),
             {}},
            {"Additions",
             {QStringLiteral("WRITE"), QStringLiteral("101"), QStringLiteral("CSV")},
             Csv(LongRow, 2000),
             {},
             {{products, scaleProducts}},
             QStringLiteral("products.add"),
             {}},
            {"Messages",
             {QStringLiteral("WRITE"), QStringLiteral("5"), QStringLiteral("CSV")},
             messages,
             {},
             {{QStringLiteral("Text.dat"), QByteArray("old messages")}},
             QStringLiteral("text.dat"),
             {}},
            {"ProductsCsv",
             {QStringLiteral("READ"), QStringLiteral("1"), QStringLiteral("0")},
             {},
             {},
             {{products, ProductRecords(WideRow, 8000)}},
             QStringLiteral("Products.csv"),
             {{products, products}, {QStringLiteral("ProductsADDRESS.dat"), products}}},
            {"SalesCsv",
             {QStringLiteral("READ"), QStringLiteral("8"), QStringLiteral("0"),
              QStringLiteral("ERASE"), QStringLiteral("8"), QStringLiteral("0")},
             {},
             {QStringLiteral("--sales"), QStringLiteral("12000")},
             {},
             QStringLiteral("TransactADDRESS.csv"),
             {{QStringLiteral("TransactADDRESS.dat"), QStringLiteral("Transact.dat")}}},
            {"FileAsItComes",
             {QStringLiteral("READ"), QStringLiteral("4"), QStringLiteral("0")},
             {},
             {},
             {{QStringLiteral("Logo.dat"), QByteArray(2 * DiskSize, 'l')}},
             QStringLiteral("Logo.dat"),
             {},
             QStringLiteral("LogoADDRESS.dat")},
        };
    }();
    return cases;
}

}  // namespace

TEST_P(FullDisk, OutputIsRefusedWholeAndNothingIsLost) {
    const QString unavailable = SmallDisk::Unavailable();
    if (!unavailable.isEmpty())
        GTEST_SKIP() << unavailable.toStdString();
    const Case& c = Cases()[GetParam()];
    const QString address = QStringLiteral("127.0.10.%1").arg(110 + GetParam());

    Scale scale(address);
    for (auto file = c.scaleFiles.begin(); file != c.scaleFiles.end(); ++file)
        ASSERT_TRUE(WriteFile(scale.File(file.key()), file.value()));
    ASSERT_TRUE(scale.Start(c.scale));
    // The date that READ 8 sends goes to DateTime.dat; every other file must stay as it is.
    QMap<QString, QByteArray> scaleBefore =
        FolderFiles(QFileInfo(scale.File(QStringLiteral("any"))).path());
    scaleBefore.remove(QStringLiteral("DateTime.dat"));

    ProgramFolder folder;
    folder.Write(QStringLiteral("Scales.txt"), address.toLatin1() + "\r\n");
    QTemporaryDir inputs;
    const QString csvPath = QDir(inputs.path()).filePath(QStringLiteral("in.csv"));
    ASSERT_TRUE(WriteFile(csvPath, c.csv));
    QStringList arguments = c.jobs;
    arguments.replaceInStrings(QStringLiteral("CSV"), csvPath);

    SmallDisk disk(DiskSize);
    const ProgramResult result = disk.Run(folder, arguments);

    EXPECT_EQ(result.exitCode, 2) << result.errors.toStdString();
    const QString full = QString(c.full).replace(QStringLiteral("ADDRESS"), address);
    const QString fullCopy = QString(c.fullCopy).replace(QStringLiteral("ADDRESS"), address);
    // The system's text in the program's locale, not a fixed English one.
    const QString noSpace = ProgramSystemText(ENOSPC);
    EXPECT_FALSE(noSpace.isEmpty());
    const auto refused = [&](const QString& name) {
        return !name.isEmpty() &&
               result.errors.contains(noSpace + QStringLiteral(": \"") +
                                      QDir(disk.Path()).filePath(name) + QStringLiteral("\""));
    };
    EXPECT_TRUE(refused(full) || refused(fullCopy))
        << "expected \"" << noSpace.toStdString() << "\" in: " << result.errors.toStdString();

    QMap<QString, QByteArray> scaleAfter =
        FolderFiles(QFileInfo(scale.File(QStringLiteral("any"))).path());
    scaleAfter.remove(QStringLiteral("DateTime.dat"));
    EXPECT_TRUE(scaleAfter == scaleBefore) << "the scale's files changed";

    QMap<QString, QByteArray> complete{{QStringLiteral("log.dat"), LogDat(arguments)}};
    if (!c.csv.isEmpty())
        complete.insert(QStringLiteral("convert.log"), QByteArray::number(c.csv.size()) + "\r\n");
    for (auto file = c.received.begin(); file != c.received.end(); ++file)
        complete.insert(QString(file.key()).replace(QStringLiteral("ADDRESS"), address),
                        scaleBefore[file.value()]);
    EXPECT_FALSE(QFile::exists(QDir(disk.Left()).filePath(full)));
    if (!fullCopy.isEmpty()) {
        EXPECT_FALSE(QFile::exists(QDir(disk.Left()).filePath(fullCopy)));
    }
    ExpectNothingPartial(disk.Left(), complete);
}

INSTANTIATE_TEST_SUITE_P(Outputs,
                         FullDisk,
                         ::testing::Range(0, 6),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(Cases()[info.param].name);
                         });
