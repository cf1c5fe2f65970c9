#include "data/ProductRecord.h"

#include <cstring>

#include "data/FileIO.h"
#include "data/RunError.h"

namespace tarvonix {

size_t WriteTextBlock(RecordBuffer& buffer,
                      size_t position,
                      std::string_view text,
                      FieldList& lines) {
    SplitLines(text, lines);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        // The length goes into a single byte, so a longer line would be stored with a truncated
        // count.
        if (line.size() > 255)
            throw RunError(RangeCheckError);
        // Head, length, characters and terminator must all fit.
        if (position + line.size() + 3 > RecordBufferSize)
            throw RunError(RangeCheckError);
        buffer[position++] = SegmentHead;
        buffer[position++] = uint8_t(line.size());
        std::memcpy(buffer.data() + position, line.data(), line.size());
        position += line.size();
        // With "A|B" at position 6 the bytes are 00 01 41 0C 00 01 42 0D, and 14 is returned.
        buffer[position++] = i + 1 < lines.size() ? SegmentContinues : SegmentEnds;
    }
    return position;
}

RecordScan ScanRecords(QByteArrayView bytes) {
    RecordScan scan;
    while (!bytes.isEmpty()) {
        const auto* head = reinterpret_cast<const uint8_t*>(bytes.data());
        const size_t left = size_t(bytes.size());
        if (left < RecordHeadSize || left < RecordLength(head)) {
            scan.cutShort = true;
            break;
        }
        const qsizetype length = qsizetype(RecordLength(head));
        scan.records << bytes.first(length);
        bytes = bytes.sliced(length);
    }
    return scan;
}

qint64 CountWholeRecords(const QString& path) {
    // Read in a fixed buffer, not whole: a received file may be large.
    ByteReader in(path);
    qint64 records = 0;
    while (const uint8_t* head = in.TryRead(RecordHeadSize)) {
        if (!in.TryRead(RecordLength(head) - RecordHeadSize))
            break;
        ++records;
    }
    return records;
}

}  // namespace tarvonix
