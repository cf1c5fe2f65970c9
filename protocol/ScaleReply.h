#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace tarvonix {

// A reply is judged only by its length and the fields the command table names, counted from its
// first byte; its header, length field and CRC are never checked.
inline constexpr qsizetype ReplyCodeOffset = 5;
inline constexpr qsizetype MinimumReplySize = 6;  // up to and with the reply code
inline constexpr quint8 ReplyRefused = 0x43;      // "C"
inline constexpr quint8 ReplyNoSuchFile = 0x46;   // "F"

// How a block of files 1 and 101 fared; the values are the upload's result codes.
enum class BlockVerdict : int { Accepted = 0, Refused = 1, NoReply = 2 };

// The reply to command 130 of files 1 and 101. Files 0 and 5 are not judged at all.
BlockVerdict JudgeBlockWriteReply(QByteArrayView reply);

enum class BlockReadStatus {
    Block,        // blockCount and data hold the block
    NoSuchBlock,  // "F": no such file, or no such block
    NoReply,      // fewer than 6 bytes
    Malformed,    // too short for its fields, or its data count runs past its end
};

struct BlockReadReply {
    BlockReadStatus status = BlockReadStatus::NoReply;
    quint8 fileNumber = 0;
    quint16 blockCount = 0;
    quint16 blockNumber = 0;
    QByteArray data;

    // Whether this is the block that was asked for: a scale answers the request it got, so a
    // reply naming another file or block belongs to some other request.
    bool Answers(int file, int block) const {
        return status == BlockReadStatus::Block && fileNumber == file && blockNumber == block;
    }
};

// The reply to command 133: file number at 6, block count at 7-8, block number at 9-10, data
// count at 11-12, data from 13. Anything but Block ends the reception.
BlockReadReply JudgeBlockReadReply(QByteArrayView reply);

}  // namespace tarvonix
