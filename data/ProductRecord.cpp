/*
 * Writes text as length-prefixed segments into a record buffer, and counts the complete records of
 * a file by stepping over them with their length fields.
 */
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

qint64 CountWholeRecords(const QString& path) {
    ByteReader in(path);
    qint64 records = 0;
    while (const uint8_t* head = in.TryRead(6)) {
        if (!in.TryRead(size_t(head[4] | head[5] << 8)))
            break;
        ++records;
    }
    return records;
}

}  // namespace tarvonix
