// Throughput and memory of the products import and export on a generated CSV file.
//
//   data-bench ROWS [FOLDER]
//
// Writes a products CSV of ROWS realistic rows into FOLDER (a temporary folder by default),
// imports it, exports the result, and prints rows per second for each and the peak resident size.

#include <sys/resource.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <random>

#include "data/Conversions.h"
#include "data/Exports.h"

using namespace tarvonix;

namespace {

// Windows-1251 letters of the Russian alphabet, for product names.
std::string RussianWord(std::mt19937& random, int length) {
    // The range is the 32 lower-case letters from а to я; ё has its code outside it and does not
    // occur.
    std::uniform_int_distribution<int> letter(0xE0, 0xFF);
    std::string word;
    for (int i = 0; i < length; ++i)
        word.push_back(char(letter(random)));
    return word;
}

// Adds words of 3 to 9 letters until the target of 20 to 40 bytes is reached, then cuts to it.
// With a target of 20, words of 9, 9 and 3 letters make 23 bytes with their spaces; the cut drops
// the last word and leaves a space at the end.
std::string Name(std::mt19937& random) {
    std::uniform_int_distribution<int> total(20, 40);
    const int target = total(random);
    std::string name;
    while (int(name.size()) < target) {
        if (!name.empty())
            name.push_back(' ');
        name += RussianWord(random, std::uniform_int_distribution<int>(3, 9)(random));
    }
    name.resize(size_t(target));
    return name;
}

void WriteCsv(const QString& path, long rows) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    // The fixed seed gives the same rows on every run with the same standard library, so timings
    // can be compared.
    std::mt19937 random(12345);
    std::string out =
        "PLU;TYPE;LABEL_NUMBER;BARCODE_NUMBER;BARCODE_PREFIX;PRICE;TARE;CODE;BEST_BEFORE;"
        "SHELF_LIFE;CERTIFICATE;GROUP;CENTERING;NAME;CONTENT;INFO_TYPE;INFO\r\n";
    for (long i = 1; i <= rows; ++i) {
        const int price = std::uniform_int_distribution<int>(1, 999999)(random);
        const bool dated = i % 10 == 0;
        const bool twoLines = i % 4 == 0;
        std::string name = Name(random);
        if (twoLines)
            name += "|" + RussianWord(random, 12);
        // The price is drawn in hundredths and written with a decimal comma; adding 100 and
        // dropping the first digit keeps the leading zero, so 5 gives "0,05". The month is one
        // digit from 1 to 9 after a fixed 0: row 10 gets 15.02.2026. The fields must stay in the
        // order of the heading's 17 columns.
        out += std::to_string(i) + ";" + std::to_string(i % 2) + ";1;2;22;" +
               std::to_string(price / 100) + "," + std::to_string(100 + price % 100).substr(1) +
               ";" + std::to_string(i % 50) + ";" + std::to_string(1000 + i % 9000) + ";" +
               (dated ? "15.0" + std::to_string(1 + i % 9) + ".2026 10:30:00" : "0") + ";" +
               std::to_string(i % 30) + ";;" + std::to_string(i % 100) + ";0;" + name + ";;0;\r\n";
        // Written in pieces of about 1 MiB, so that the generated text does not fill memory and
        // raise the peak that is measured later; the rest goes out after the loop.
        if (out.size() > (1 << 20)) {
            file.write(out.data(), qint64(out.size()));
            out.clear();
        }
    }
    file.write(out.data(), qint64(out.size()));
}

long PeakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // In KiB on Linux. It is a high-water mark that never falls, which is why main also takes it
    // before the import.
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const long rows = argc > 1 ? std::atol(argv[1]) : 1'000'000;
    // Removed with its content when main returns; files made in a FOLDER given on the command line
    // stay there.
    QTemporaryDir temporary;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temporary.path();
    const QString csv = QDir(folder).filePath(QStringLiteral("bench-products.csv"));
    WriteCsv(csv, rows);
    const long afterGeneration = PeakResidentKiB();

    CountingBar bar;
    Conversions conversions(folder, RegionalSettings{}, bar);
    QElapsedTimer timer;
    timer.start();
    // Must precede the export, which reads the file made here.
    conversions.ImportProducts(csv, QStringLiteral("products.dat"));
    const double importSeconds = timer.nsecsElapsed() / 1e9;

    // The export reads "Products.dat"; the names match without regard to case.
    timer.restart();
    ExportProducts(folder, RegionalSettings{});
    const double exportSeconds = timer.nsecsElapsed() / 1e9;

    std::printf("rows %ld, csv %.1f MB\n", rows, QFile(csv).size() / 1e6);
    std::printf("import  %.3f s  %.0f rows/s\n", importSeconds, rows / importSeconds);
    // The rate counts the rows generated, not a number reported by the export.
    std::printf("export  %.3f s  %.0f records/s\n", exportSeconds, rows / exportSeconds);
    std::printf("peak resident %ld KiB (after generating the file %ld KiB)\n", PeakResidentKiB(),
                afterGeneration);
    return 0;
}
