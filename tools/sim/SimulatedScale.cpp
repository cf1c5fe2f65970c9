/*
 * Plays the scale's half of the protocol: Answer takes one whole request frame, splits it into
 * command code and parameters and hands these to the erase, write or read handler, which works on
 * the files in ScaleFolder and builds the reply. Two records carry over between requests. The
 * frame counts decide refusals and restart with command 128, while the last block of each file
 * tells a resent block from a new one. Erasing and merging drop that last block, since its offset
 * no longer fits the file.
 */
#include "tools/sim/SimulatedScale.h"

#include "protocol/ScaleFileNames.h"
#include "protocol/ScaleFrame.h"

#include <algorithm>

namespace tarvonix {

namespace {

constexpr quint8 CommandDiscover = 0x00;
constexpr quint8 CommandOpen = 0x80;
constexpr quint8 CommandErase = 0x81;
constexpr quint8 CommandWrite = 0x82;
constexpr quint8 CommandRead = 0x85;

constexpr int DateFile = 0;
constexpr int AdditionsFile = 101;
constexpr int DateBytes = 6;
constexpr int WriteHeaderBytes = 8;  // file, blocks, block, count (payload bytes 1-7) + code
constexpr int RecordHeadBytes = 6;   // PLU and the length field
constexpr qint64 MaxBlocks = 0xFFFF;

// Low byte first, so 0x1234 goes out as 34 12. Higher bits are dropped, which is why AnswerRead
// caps its block count at MaxBlocks.
void AppendU16(QByteArray& bytes, qint64 value) {
    bytes.append(char(value & 0xFF));
    bytes.append(char((value >> 8) & 0xFF));
}

quint32 ReadU32(QByteArrayView bytes, qsizetype offset) {
    // Widened before the shift: a 16-bit value would promote to int, which cannot hold 0x8000 <<
    // 16.
    return quint32(ReadU16(bytes, offset)) | (quint32(ReadU16(bytes, offset + 2)) << 16);
}

QByteArray ReplyFrame(quint8 code, int file, int block) {
    QByteArray parameters;
    parameters.append(char(file));
    AppendU16(parameters, block);
    return BuildFrame(code, parameters);
}

QByteArray MissingReply(int file) {
    return BuildFrame(SimulatedScale::ReplyMissing, QByteArray(1, char(file)));
}

}  // namespace

SimulatedScale::SimulatedScale(ScaleFolder& folder, ScaleSettings settings)
    : folder_(folder), settings_(std::move(settings)) {}

bool SimulatedScale::HasValidCrc(QByteArrayView frame) {
    return IsSoundFrame(frame);
}

QByteArray SimulatedScale::DiscoveryReply(quint8 mode, int length) {
    constexpr int ModeOffset = 16;
    constexpr int ShortestWithMode = ModeOffset + 3;  // the mode byte, then the CRC
    // Built with room for the mode byte even when a shorter answer is asked for; left() below then
    // cuts the finished frame.
    QByteArray parameters(std::max(length, ShortestWithMode) - FrameOverhead - 1, '\0');
    const QByteArray name("TVXSIM");
    parameters.replace(0, name.size(), name);
    // An offset in the frame, less the five head bytes and the command code: frame byte 16 is
    // parameter 10.
    parameters[ModeOffset - 6] = char(mode);
    return BuildFrame(CommandDiscover, parameters).left(length);
}

QByteArray SimulatedScale::Answer(QByteArrayView request) {
    if (!HasValidCrc(request))
        return {};
    // The payload starts after five head bytes. Its first byte, the command code, is cut off, so
    // the handlers count their offsets from the byte after it.
    const QByteArrayView payload = request.sliced(5, request.size() - FrameOverhead);
    const quint8 command = quint8(payload[0]);
    const QByteArrayView parameters = payload.sliced(1);
    switch (command) {
        case CommandDiscover:
            return DiscoveryReply(settings_.mode, settings_.discoveryLength);
        case CommandOpen:
            framesInExchange_.clear();
            folder_.Forget();
            return BuildFrame(command, {});
        case CommandErase:
            return AnswerErase(parameters);
        case CommandWrite:
            return AnswerWrite(parameters);
        case CommandRead:
            return AnswerRead(parameters);
        default:
            // Unknown commands get their code back, like 128.
            return BuildFrame(command, {});
    }
}

QByteArray SimulatedScale::AnswerErase(QByteArrayView parameters) {
    if (settings_.refuseErase)
        return BuildFrame(ReplyRefused, {});
    const quint16 mask = ReadU16(parameters, 0);
    for (int file = 1; file <= ScaleFileCount; ++file) {
        // Bit 0 stands for file 1: a mask of 0x0081 removes files 1 and 8.
        if (mask & (1u << (file - 1))) {
            folder_.Remove(ScaleFileName(file));
            lastBlocks_.erase(file);
        }
    }
    return BuildFrame(CommandErase, {});
}

// Call once per write frame, as it counts. For files 0 and 101 a resent frame gets the next
// number, so a rule for frame 2 lets the retry through as frame 3; for other files the block
// number decides, and a retry is refused again.
bool SimulatedScale::Refuses(int file, int block) {
    const bool countsFrames = file == DateFile || file == AdditionsFile;
    const int frame = countsFrames ? ++framesInExchange_[file] : block;
    return std::any_of(
        settings_.refusals.cbegin(), settings_.refusals.cend(),
        [&](const RefuseRule& rule) { return rule.file == file && rule.frame == frame; });
}

QByteArray SimulatedScale::AnswerWrite(QByteArrayView parameters) {
    if (parameters.size() < WriteHeaderBytes - 1)
        return ReplyFrame(ReplyRefused, parameters.isEmpty() ? 0 : quint8(parameters[0]), 0);
    const int file = quint8(parameters[0]);
    const int block = ReadU16(parameters, 3);
    const QByteArrayView rest = parameters.sliced(WriteHeaderBytes - 1);
    // Checked before anything is stored, so a refused frame leaves the files as they were.
    if (Refuses(file, block))
        return ReplyFrame(settings_.refuseCode, file, block);

    bool stored = false;
    if (file == DateFile) {
        // The date frame's count field says 1 although six bytes follow.
        stored = folder_.Replace(ScaleFileName(10),
                                 rest.first(std::min<qsizetype>(DateBytes, rest.size())));
    } else {
        // The count field may claim more than the frame carries; only bytes present are taken.
        const qsizetype count = std::min<qsizetype>(ReadU16(parameters, 5), rest.size());
        const QByteArrayView data = rest.first(count);
        if (file == AdditionsFile)
            stored = MergeRecords(data);
        else if (ScaleFileName(file))
            stored = StoreBlock(file, block, data);
    }
    return ReplyFrame(stored ? CommandWrite : ReplyRefused, file, block);
}

bool SimulatedScale::StoreBlock(int file, int blockNumber, QByteArrayView data) {
    const char* name = ScaleFileName(file);
    LastBlock& last = lastBlocks_[file];
    qint64 offset = 0;
    if (blockNumber == 1) {
        offset = 0;
    } else if (blockNumber == last.number) {
        // WriteFrom cuts the file back to where this block began. If block 2 went in at 1024,
        // sending it again cuts to 1024 and writes it there once more.
        offset = last.sizeBefore;
    } else {
        offset = folder_.Size(name).value_or(0);
    }
    if (!folder_.WriteFrom(name, offset, data))
        return false;
    // Noted only after a successful write.
    last = {blockNumber, offset};
    return true;
}

// Merges into file 1, though the frame names file 101. When a PLU comes twice in the data, the
// later record wins.
bool SimulatedScale::MergeRecords(QByteArrayView data) {
    const char* name = ScaleFileName(1);
    QByteArray products = folder_.Read(name).value_or(QByteArray());
    qsizetype at = 0;
    while (at + RecordHeadBytes <= data.size()) {
        // The length field leaves out the head: 44 there means a 50-byte record. Counting the head
        // also keeps each step at 6 bytes or more, so both loops end even on a zero length.
        const qsizetype length = RecordHeadBytes + ReadU16(data, at + 4);
        const QByteArrayView record = data.sliced(at, std::min(length, data.size() - at));
        const quint32 plu = ReadU32(record, 0);
        // Replace the record of the same PLU where it stands, or append.
        qsizetype old = 0;
        bool replaced = false;
        while (old + RecordHeadBytes <= products.size()) {
            const qsizetype oldLength = RecordHeadBytes + ReadU16(products, old + 4);
            if (ReadU32(products, old) == plu) {
                products.replace(old, std::min(oldLength, products.size() - old),
                                 record.toByteArray());
                replaced = true;
                break;
            }
            old += oldLength;
        }
        if (!replaced)
            products.append(record.data(), record.size());
        at += length;
    }
    lastBlocks_.erase(1);
    return folder_.Replace(name, products);
}

QByteArray SimulatedScale::AnswerRead(QByteArrayView parameters) {
    const int file = parameters.isEmpty() ? 0 : quint8(parameters[0]);
    const int block = ReadU16(parameters, 3);
    const char* name = ScaleFileName(file);
    const std::optional<qint64> size = name ? folder_.Size(name) : std::nullopt;
    // An empty file has no block 1, so it reads as a file that is not there.
    if (!size || *size == 0)
        return MissingReply(file);
    // Rounded up, so a partial last block counts: 2500 bytes in blocks of 1024 make 3, and block 3
    // holds the 452 bytes from offset 2048.
    const qint64 blocks =
        std::min((*size + settings_.blockSize - 1) / settings_.blockSize, MaxBlocks);
    if (block < 1 || block > blocks)
        return MissingReply(file);
    const std::optional<QByteArray> data =
        folder_.ReadPart(name, qint64(block - 1) * settings_.blockSize, settings_.blockSize);
    if (!data)
        return MissingReply(file);

    QByteArray reply;
    reply.append(char(file));
    AppendU16(reply, blocks);
    AppendU16(reply, block);
    AppendU16(reply, data->size());
    reply.append(*data);
    return BuildFrame(CommandRead, reply);
}

}  // namespace tarvonix
