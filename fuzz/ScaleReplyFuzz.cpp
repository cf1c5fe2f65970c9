// Bytes from a scale as the jobs take them: a reply gathered piece by piece over TCP (the
// connection ends when the bytes do, so a frame cut short is no reply), then judged as the answer
// to 133 (read a block) and to 130 (write a block); and a discovery answer.

#include <QList>

#include "FuzzSupport.h"
#include "app/run/ProgramRun.h"
#include "link/DiscoveryAnswer.h"
#include "link/ScaleLink.h"
#include "protocol/ScaleExchange.h"
#include "protocol/ScaleFrame.h"
#include "protocol/ScaleReply.h"

using namespace tarvonix;

namespace {

// A link that delivers the scripted bytes in pieces of a fixed size, then ends.
class PieceLink : public ScaleLink {
public:
    PieceLink(QByteArrayView stream, qsizetype pieceSize)
        : stream_(stream), pieceSize_(pieceSize) {}

    void DiscardInput() override {}
    bool Write(QByteArrayView) override { return true; }
    QByteArray ReadOnce(QDeadlineTimer, WholeReplyTest) override { return Next(); }
    QByteArray ReadMore(QDeadlineTimer) override { return Next(); }
    bool IsBroken() const override { return at_ == stream_.size(); }

    qsizetype Delivered() const { return at_; }

private:
    QByteArray Next() {
        const qsizetype n = std::min(pieceSize_, stream_.size() - at_);
        const QByteArray piece = stream_.sliced(at_, n).toByteArray();
        at_ += n;
        return piece;
    }

    QByteArrayView stream_;
    qsizetype pieceSize_;
    qsizetype at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte says how the reply is cut into pieces; the rest is what the scale sent.
    const qsizetype pieceSize = 1 + data[0] % 64;
    const QByteArrayView stream(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    PieceLink link(stream, pieceSize);
    const QByteArray reply = ReadReply(link);
    if (reply.isEmpty()) {
        // Nothing came, or a frame whose length field the bytes never satisfied.
        FUZZ_CHECK(stream.isEmpty() || MissingFrameBytes(stream) > 0);
    } else {
        FUZZ_CHECK(reply.size() == link.Delivered());
        FUZZ_CHECK(stream.startsWith(reply));
        // A reply is whole: gathering stops once its frame is.
        FUZZ_CHECK(MissingFrameBytes(reply) == 0);
    }

    const BlockReadReply block = JudgeBlockReadReply(reply);
    if (block.status == BlockReadStatus::Block) {
        FUZZ_CHECK(block.data.size() == ReadU16(reply, 11));
        FUZZ_CHECK(reply.sliced(13).startsWith(block.data));
        FUZZ_CHECK(block.blockCount == ReadU16(reply, 7));
        FUZZ_CHECK(block.Answers(quint8(reply[6]), ReadU16(reply, 9)));
    } else {
        FUZZ_CHECK(block.data.isEmpty());
    }
    const BlockVerdict verdict = JudgeBlockWriteReply(reply, 1);
    FUZZ_CHECK((verdict == BlockVerdict::NoReply) == (reply.size() < MinimumReplySize));

    const std::optional<quint8> mode = DiscoveryAnswerMode(stream);
    FUZZ_CHECK(mode.has_value() == (stream.size() == DiscoveryAnswerSize));
    if (mode)
        ModeLabel(*mode);
    return 0;
}
