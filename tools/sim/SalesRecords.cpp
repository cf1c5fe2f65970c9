#include "tools/sim/SalesRecords.h"

namespace tarvonix {

namespace {

void PutU32(char* at, quint32 value) {
    for (int i = 0; i < 4; ++i)
        at[i] = char((value >> (8 * i)) & 0xFF);
}

}  // namespace

QByteArray MakeSalesRecords(int count) {
    constexpr quint8 CountedFlag = 0x02;  // the quantity is a count, not grams
    QByteArray records(qsizetype(count) * SalesRecordSize, '\0');
    for (int i = 0; i < count; ++i) {
        char* r = records.data() + qsizetype(i) * SalesRecordSize;
        const bool counted = i % 4 == 3;
        PutU32(r + 0, quint32(i + 1));
        r[6] = char(counted ? CountedFlag : 0);
        r[8] = char(24);                     // year - 2000
        r[9] = char(1 + (i / 28) % 12);      // month
        r[10] = char(1 + i % 28);            // day: 28 exists in every month
        r[11] = char(8 + i % 12);            // hour
        r[12] = char((i * 7) % 60);          // minute
        r[13] = char((i * 13) % 60);         // second
        PutU32(r + 14, quint32(1 + i % 5));  // group
        r[18] = char(0x0A);                  // scale identification: 0A1B2C and 12345
        r[19] = char(0x1B);
        r[20] = char(0x2C);
        r[21] = char(12345 & 0xFF);
        r[22] = char(12345 >> 8);
        r[23] = char(1 + i % 3);                                   // operator
        PutU32(r + 24, quint32(1 + i % 50));                       // PLU
        PutU32(r + 28, quint32(100 + (i * 379) % 100000));         // price in hundredths
        PutU32(r + 32, counted ? quint32(1 + i % 10)               // pieces
                               : quint32(50 + (i * 137) % 5000));  // thousandths of a kilogram
    }
    return records;
}

}  // namespace tarvonix
