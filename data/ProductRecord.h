#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "data/CSV.h"

namespace tarvonix {

// Byte layout of a products record ("products.dat", "products.add", a scale's "Products.dat").
// Multi-byte numbers are little-endian. The three texts follow the fixed head as text blocks,
// then one checksum byte.
namespace ProductRecord {
inline constexpr size_t Plu = 0;             // 4
inline constexpr size_t Length = 4;          // 2: bytes after this field, checksum included
inline constexpr size_t Flags = 6;           // bit 0 centering, bit 1 type
inline constexpr size_t InfoType = 7;        // 1
inline constexpr size_t LabelNumber = 8;     // 1
inline constexpr size_t BarcodeNumber = 9;   // 1
inline constexpr size_t BarcodePrefix = 10;  // 1
inline constexpr size_t Price = 11;          // 4, hundredths
inline constexpr size_t Tare = 15;           // 4
inline constexpr size_t Code = 19;           // 4
inline constexpr size_t BestBefore = 23;     // 6: year % 100, month, day, hour, minute, second
inline constexpr size_t ShelfLife = 29;      // 6, unsigned 48-bit
inline constexpr size_t Certificate = 35;    // 4 characters
inline constexpr size_t Group = 39;          // 2
inline constexpr size_t Reserved = 41;       // 2
inline constexpr size_t Texts = 43;          // name, content, info

inline constexpr uint8_t CenteringBit = 0x01;
inline constexpr uint8_t TypeBit = 0x02;
}  // namespace ProductRecord

// Text blocks: per line a segment 00, length (0..255), the characters, then 0C when another line
// follows or 0D after the last one.
inline constexpr uint8_t SegmentHead = 0x00;
inline constexpr uint8_t SegmentContinues = 0x0C;
inline constexpr uint8_t SegmentEnds = 0x0D;

// The one area in which products and messages records are built; no record is longer.
inline constexpr size_t RecordBufferSize = 4097;
using RecordBuffer = std::array<uint8_t, RecordBufferSize>;
// No row of a products CSV longer than this can make a record of RecordBufferSize bytes: the
// texts go into the record byte for byte, and the other columns are numbers, flags and a
// four-letter certificate. The slack allows for numbers written with many leading zeros.
inline constexpr size_t MaxProductRowBytes = 65536;

// Writes `text`, split at "|", as a text block at `position`; returns the next free position.
// "Range check error" for a line over 255 characters or a record that would outgrow the buffer.
size_t WriteTextBlock(RecordBuffer& buffer,
                      size_t position,
                      std::string_view text,
                      FieldList& lines);

// A file of products or messages records is walked record by record: each is a head of
// RecordHeadSize bytes whose last two (ProductRecord::Length) count, little-endian, the bytes
// that follow it.
inline constexpr size_t RecordHeadSize = 6;

// The whole length of the record whose head (RecordHeadSize bytes) is at `head`.
inline size_t RecordLength(const uint8_t* head) {
    return RecordHeadSize + (head[ProductRecord::Length] | head[ProductRecord::Length + 1] << 8);
}

// The whole records of `bytes`, in order; `cutShort` when the bytes end inside one, be it in its
// head or before the end its length names.
struct RecordScan {
    QList<QByteArrayView> records;
    bool cutShort = false;
};
RecordScan ScanRecords(QByteArrayView bytes);

// The whole records in a file of products or messages records (each 6 bytes plus the count in
// its bytes 4-5); a record cut short at the end is not counted. Reads the file once, in a fixed
// buffer; throws FileError when it cannot be read.
qint64 CountWholeRecords(const QString& path);

}  // namespace tarvonix
