#include <gtest/gtest.h>

#include <QJsonArray>

#include "ProgramSupport.h"
#include "data/CSV.h"

using namespace tarvonix;
using namespace tarvonix::test;

// A CSV whose lines end in CR alone would read as its header and nothing more: an empty file
// would go to the scales. It is refused, named, before the search and before the folder is
// touched.
TEST(Program, CsvWithCrOnlyLineEndsIsRefusedBeforeAnythingIsTouched) {
    Scale scale(QStringLiteral("127.0.14.1"));
    ASSERT_TRUE(scale.Start());
    QByteArray products = ProductsCsv;
    products.replace("\r\n", "\r");
    const QByteArray messages = "M1;M2\rHello;Day\r";
    for (const auto& [kind, csv] :
         {std::pair{"1", products}, std::pair{"101", products}, std::pair{"5", messages}}) {
        SCOPED_TRACE(kind);
        ProgramFolder folder;
        folder.Write(QStringLiteral("Scales.txt"), scale.Address().toLatin1());
        folder.Write(QStringLiteral("in.csv"), csv);
        folder.Write(QStringLiteral("Transact_old.csv"), "sales");
        const QMap<QString, QByteArray> before = FolderFiles(folder.Path());
        const QString path = folder.File(QStringLiteral("in.csv"));
        const ProgramResult result =
            RunProgram(folder, {QStringLiteral("WRITE"), QString::fromLatin1(kind), path,
                                QStringLiteral("READ"), QStringLiteral("1"), QStringLiteral("0")});
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.errors.contains(QLatin1Char('"') + path + QLatin1Char('"')) &&
                    result.errors.contains(QLatin1String(CrOnlyLineEnds)))
            << result.errors.toStdString();
        const QJsonArray errors = result.report.value(QStringLiteral("errors")).toArray();
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].toString().contains(path));
        EXPECT_EQ(FolderFiles(folder.Path()), before);
    }
    EXPECT_TRUE(scale.Requests().isEmpty());
}
