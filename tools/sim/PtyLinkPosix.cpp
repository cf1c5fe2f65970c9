/*
 * Carries a serial line over a non-blocking pseudo-terminal, paced in both directions when a baud
 * rate is given. Incoming bytes wait in input_ until TakeDue passes them to ReceiveBytes; outgoing
 * ones wait in output_ until WriteDue writes them. Each direction starts its clock and byte count
 * when its queue stops being empty, so a late timer tick is made up by a larger portion. Open has
 * to succeed before bytes can flow.
 */
#include "tools/sim/PtyLink.h"

#include <QFile>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace tarvonix {

namespace {

constexpr int BitsPerByte = 10;  // start bit, 8 data bits, stop bit
constexpr int PaceStepMs = 2;

// How many bytes a line at `baud` has carried in `elapsedMs`: a byte counts once its ten bits have.
qint64 CarriedBytes(qint64 elapsedMs, int baud) {
    // Multiplying first keeps the fraction until the end: 10 ms at 9600 baud gives 96000 / 10000 =
    // 9 bytes, the tenth still being under way.
    return elapsedMs * baud / (BitsPerByte * 1000);
}

// Raw mode stops the terminal from echoing bytes or translating line ends, which would corrupt
// binary frames.
bool MakeRaw(int fd) {
    termios settings{};
    if (tcgetattr(fd, &settings) != 0)
        return false;
    cfmakeraw(&settings);
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    return tcsetattr(fd, TCSANOW, &settings) == 0;
}

QString SystemError(const char* what) {
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

}  // namespace

PtyLink::PtyLink(SimulatedScale& scale,
                 const FaultOptions& faults,
                 RequestLog& log,
                 QObject* parent)
    : SimLink(QStringLiteral("serial"), scale, faults, log, parent) {
    paceTimer_.setTimerType(Qt::PreciseTimer);
    paceTimer_.setInterval(PaceStepMs);
    QObject::connect(&paceTimer_, &QTimer::timeout, this, [this] { WriteDue(); });
    inputTimer_.setTimerType(Qt::PreciseTimer);
    inputTimer_.setInterval(PaceStepMs);
    QObject::connect(&inputTimer_, &QTimer::timeout, this, [this] { TakeDue(); });
}

PtyLink::~PtyLink() {
    // The notifiers watch master_, so they go before the descriptor is closed.
    readNotifier_.reset();
    writeNotifier_.reset();
    if (!linkPath_.isEmpty()) {
        // Only our own link: another simulator may have taken the name meanwhile.
        char target[4096];
        // readlink writes no closing zero, so the comparison uses the returned length.
        const ssize_t n = readlink(linkPath_.constData(), target, sizeof target - 1);
        if (n >= 0 && QByteArray(target, n) == slavePath_)
            unlink(linkPath_.constData());
    }
    if (slave_ >= 0)
        close(slave_);
    if (master_ >= 0)
        close(master_);
}

bool PtyLink::Open(const QString& linkPath, int baud, QString& error) {
    baud_ = baud;
    // O_NONBLOCK lets the read loop end once the line is empty, instead of stalling the event
    // loop.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        error = SystemError("pseudo-terminal");
        return false;
    }
    // ptsname returns a buffer that a later call may overwrite, hence the copy.
    slavePath_ = QByteArray(ptsname(master_));
    slave_ = open(slavePath_.constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0 || !MakeRaw(slave_) || !MakeRaw(master_)) {
        error = SystemError("pseudo-terminal settings");
        return false;
    }

    const QByteArray path = QFile::encodeName(linkPath);
    struct stat existing {};
    // lstat looks at the link itself, so a link whose target is gone is still found and replaced.
    if (lstat(path.constData(), &existing) == 0) {
        // A link left by a simulator that was killed is replaced; anything else is not ours.
        if (!S_ISLNK(existing.st_mode)) {
            error = QStringLiteral("%1 exists and is not a symbolic link").arg(linkPath);
            return false;
        }
        unlink(path.constData());
    }
    if (symlink(slavePath_.constData(), path.constData()) != 0) {
        error = SystemError("symbolic link");
        return false;
    }
    // Set only once the link exists, so that after an earlier failure the destructor leaves the
    // path alone.
    linkPath_ = path;

    readNotifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
    QObject::connect(readNotifier_.get(), &QSocketNotifier::activated, this,
                     [this] { ReadAvailable(); });
    writeNotifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Write);
    // An idle line is nearly always writable, so this notifier would fire constantly; WriteDue
    // enables it only while a write is blocked.
    writeNotifier_->setEnabled(false);
    QObject::connect(writeNotifier_.get(), &QSocketNotifier::activated, this,
                     [this] { WriteDue(); });
    return true;
}

void PtyLink::ReadAvailable() {
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n > 0) {
            if (baud_ <= 0) {
                ReceiveBytes(QByteArrayView(buffer, n));
                continue;
            }
            // A fresh burst restarts the clock, or the idle time before it would count as carried
            // bytes and let it through at once.
            if (input_.isEmpty()) {
                inputClock_.start();
                inputTaken_ = 0;
            }
            input_.append(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    // Bytes that have just arrived are rarely due yet; this call mainly starts the timer that will
    // deliver them.
    if (baud_ > 0)
        TakeDue();
}

void PtyLink::TakeDue() {
    const qint64 lineBytes = CarriedBytes(inputClock_.elapsed(), baud_);
    const qint64 due =
        std::min<qint64>(input_.size(), std::max<qint64>(0, lineBytes - inputTaken_));
    if (due > 0) {
        const QByteArray bytes = input_.left(due);
        // The queue and the count are brought up to date before the bytes are handed on.
        input_.remove(0, due);
        inputTaken_ += due;
        ReceiveBytes(bytes);
    }
    if (input_.isEmpty())
        inputTimer_.stop();
    else if (!inputTimer_.isActive())
        inputTimer_.start();
}

void PtyLink::WriteBytes(const QByteArray& bytes) {
    if (output_.isEmpty()) {
        burstClock_.start();
        burstSent_ = 0;
    }
    output_.append(bytes);
    WriteDue();
}

// Sends what the pace allows and then picks what calls it next: the write notifier if the line is
// full, the timer if bytes are not yet due. For 20 bytes at 9600 baud, the first call sends one,
// and by 10 ms a total of 9 + 1 = 10 may have gone.
void PtyLink::WriteDue() {
    qint64 allowed = output_.size();
    if (baud_ > 0) {
        // The first byte goes at once.
        const qint64 lineBytes = CarriedBytes(burstClock_.elapsed(), baud_) + 1;
        allowed = std::min(allowed, std::max<qint64>(0, lineBytes - burstSent_));
    }
    while (allowed > 0) {
        const ssize_t n = write(master_, output_.constData(), size_t(allowed));
        if (n < 0 && errno == EINTR)
            continue;
        // Leaving here keeps allowed above zero, which marks the line as blocked below.
        if (n <= 0)
            break;
        output_.remove(0, n);
        // Only bytes really written count, so after a blockage the overdue ones may go together.
        burstSent_ += n;
        allowed -= n;
    }
    // Waiting on the line (nobody reads the other side yet) or on the pace.
    const bool blocked = allowed > 0;
    writeNotifier_->setEnabled(blocked && !output_.isEmpty());
    if (!blocked && !output_.isEmpty() && baud_ > 0) {
        if (!paceTimer_.isActive())
            paceTimer_.start();
    } else {
        paceTimer_.stop();
    }
}

}  // namespace tarvonix
