#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace tarvonix {

// A reply is read by its length and the fields the command table names, counted from its first
// byte, whatever its header, length field and CRC say: a scale whose firmware writes another CRC
// must still be readable. Whether it was a sound frame (IsSoundFrame) is noted beside, since
// only a sound reply may justify an erase.
inline constexpr qsizetype ReplyCodeOffset = 5;
inline constexpr qsizetype MinimumReplySize = 6;   // up to and with the reply code
inline constexpr quint8 ReplyRefused = 0x43;       // "C"
inline constexpr quint8 ReplyNoSuchFile = 0x46;    // "F"
inline constexpr quint8 ReplyBlockWritten = 0x82;  // the acknowledgement of command 130

// How an uploaded block fared.
enum class BlockVerdict {
    Accepted,    // acknowledged: reply code 82 hex
    Refused,     // "C"
    NoReply,     // fewer than 6 bytes
    WrongReply,  // any other code ("F", 80 hex, a reply to another command): not taken
};

// The reply to command 130 of uploaded file `fileNumber`. The date frame (file 0) is not judged.
// An acknowledgement that names another file (payload byte 1, where its length field says the
// payload reaches it) belongs to another request: WrongReply.
BlockVerdict JudgeBlockWriteReply(QByteArrayView reply, quint8 fileNumber);
// Whether a reply to command 129 is one of the replies that name a file (a block read or written),
// so that it answers another request and proves nothing of the erase.
bool AnswersAnotherRequest(QByteArrayView eraseReply);
// The reply code of a reply of at least 6 bytes; -1 for a shorter one.
int ReplyCodeOf(QByteArrayView reply);

enum class BlockReadStatus {
    Block,        // blockCount and data hold the block
    NoSuchBlock,  // "F": no such file, or no such block
    NoReply,      // fewer than 6 bytes
    Malformed,    // too short for its fields, or its data count runs past its end
};

struct BlockReadReply {
    BlockReadStatus status = BlockReadStatus::NoReply;
    quint8 fileNumber = 0;
    bool namesFile = false;  // the reply holds a file number (an "F" may be too short to)
    quint16 blockCount = 0;
    quint16 blockNumber = 0;
    QByteArray data;
    bool sound = false;  // a whole frame with the right header, length field and CRC

    // Whether this is the block that was asked for: a scale answers the request it got, so a
    // reply naming another file or block belongs to some other request.
    bool Answers(int file, int block) const {
        return status == BlockReadStatus::Block && fileNumber == file && blockNumber == block;
    }
    // Whether this is an "F" about the file that was asked for; one that names another file, or
    // none, says nothing of it.
    bool NoSuchFile(int file) const {
        return status == BlockReadStatus::NoSuchBlock && namesFile && fileNumber == file;
    }
};

// The reply to command 133: file number at 6 (an "F" too, where its length field reaches it), block
// count at 7-8, block number at 9-10, data count at 11-12, data from 13. Anything but Block ends
// the reception.
BlockReadReply JudgeBlockReadReply(QByteArrayView reply);

}  // namespace tarvonix
