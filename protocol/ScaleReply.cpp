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

}  // namespace

BlockVerdict JudgeBlockWriteReply(QByteArrayView reply) {
    if (reply.size() < MinimumReplySize)
        return BlockVerdict::NoReply;
    switch (ReplyCode(reply)) {
        case ReplyBlockWritten:
            return BlockVerdict::Accepted;
        case ReplyRefused:
            return BlockVerdict::Refused;
        default:
            return BlockVerdict::WrongReply;
    }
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
    if (ReplyCode(reply) == ReplyNoSuchFile) {
        judged.status = BlockReadStatus::NoSuchBlock;
        return judged;
    }
    if (reply.size() < DataOffset) {
        judged.status = BlockReadStatus::Malformed;
        return judged;
    }
    const quint16 dataCount = ReadU16(reply, DataCountOffset);
    if (DataOffset + dataCount > reply.size()) {
        judged.status = BlockReadStatus::Malformed;
        return judged;
    }
    judged.status = BlockReadStatus::Block;
    judged.fileNumber = quint8(reply[FileNumberOffset]);
    judged.blockCount = ReadU16(reply, BlockCountOffset);
    judged.blockNumber = ReadU16(reply, BlockNumberOffset);
    judged.data = reply.sliced(DataOffset, dataCount).toByteArray();
    return judged;
}

}  // namespace tarvonix
