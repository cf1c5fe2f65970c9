/*
 * Classifies scale replies by size and reply code, and extracts the fields of a block that was
 * read. Offsets count from the start of the whole frame, header included. Judging a read does not
 * demand a sound frame: soundness is recorded separately from the status.
 */
#include "protocol/ScaleReply.h"

#include "protocol/ScaleFrame.h"

namespace tarvonix {
namespace {

constexpr qsizetype FileNumberOffset = 6;
constexpr qsizetype BlockCountOffset = 7;
constexpr qsizetype BlockNumberOffset = 9;
constexpr qsizetype DataCountOffset = 11;
constexpr qsizetype DataOffset = 13;

quint8 ReplyCode(QByteArrayView reply) {
    return quint8(reply[ReplyCodeOffset]);
}

// Whether the reply holds a file number: its length field says the payload reaches payload byte
// 1, and the bytes do. A frame of the code alone has its CRC there.
bool HoldsFileNumber(QByteArrayView reply) {
    return reply.size() > FileNumberOffset && ReadU16(reply, 3) >= 2;
}

constexpr quint8 ReplyBlockRead = 0x85;  // a block of command 133

}  // namespace

BlockVerdict JudgeBlockWriteReply(QByteArrayView reply, quint8 fileNumber) {
    if (reply.size() < MinimumReplySize)
        return BlockVerdict::NoReply;
    switch (ReplyCode(reply)) {
        case ReplyBlockWritten:
            // A reply too short to name a file is accepted on its code alone; a file that is named
            // must match.
            if (HoldsFileNumber(reply) && quint8(reply[FileNumberOffset]) != fileNumber)
                return BlockVerdict::WrongReply;
            return BlockVerdict::Accepted;
        case ReplyRefused:
            return BlockVerdict::Refused;
        default:
            return BlockVerdict::WrongReply;
    }
}

bool AnswersAnotherRequest(QByteArrayView eraseReply) {
    // A reply that is too short gives -1, which matches neither code, so the result is false.
    const int code = ReplyCodeOf(eraseReply);
    return code == ReplyBlockWritten || code == ReplyBlockRead;
}

int ReplyCodeOf(QByteArrayView reply) {
    return reply.size() < MinimumReplySize ? -1 : ReplyCode(reply);
}

BlockReadReply JudgeBlockReadReply(QByteArrayView reply) {
    BlockReadReply judged;
    judged.sound = IsSoundFrame(reply);
    if (reply.size() < MinimumReplySize) {
        judged.status = BlockReadStatus::NoReply;
        return judged;
    }
    // Tested before the size check for block fields, since this reply may end before them and
    // would otherwise count as malformed.
    if (ReplyCode(reply) == ReplyNoSuchFile) {
        judged.status = BlockReadStatus::NoSuchBlock;
        judged.namesFile = HoldsFileNumber(reply);
        if (judged.namesFile)
            judged.fileNumber = quint8(reply[FileNumberOffset]);
        return judged;
    }
    if (reply.size() < DataOffset) {
        judged.status = BlockReadStatus::Malformed;
        return judged;
    }
    const quint16 dataCount = ReadU16(reply, DataCountOffset);
    // Bytes beyond the data, such as the CRC, are allowed: a count of 100 needs at least 113
    // bytes.
    if (DataOffset + dataCount > reply.size()) {
        judged.status = BlockReadStatus::Malformed;
        return judged;
    }
    judged.status = BlockReadStatus::Block;
    judged.fileNumber = quint8(reply[FileNumberOffset]);
    judged.namesFile = true;
    judged.blockCount = ReadU16(reply, BlockCountOffset);
    judged.blockNumber = ReadU16(reply, BlockNumberOffset);
    // Copied, so the data does not depend on the lifetime of the reply bytes.
    judged.data = reply.sliced(DataOffset, dataCount).toByteArray();
    return judged;
}

}  // namespace tarvonix
