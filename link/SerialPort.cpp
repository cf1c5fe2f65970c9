#include "link/SerialPort.h"

#include "data/IniFile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSerialPort>

#ifdef _WIN32
#include <windows.h>
#else
#include <termios.h>
#endif

#include <array>
#include <memory>
#include <optional>

namespace tarvonix {
namespace {

// Waits until the last byte written has left the transmitter.
void DrainOutput(QSerialPort* port) {
#ifdef _WIN32
    // On a serial handle FlushFileBuffers returns once the driver has sent everything.
    ::FlushFileBuffers(port->handle());
#else
    ::tcdrain(port->handle());
#endif
}

constexpr int ReadTotalMs = 1000;
constexpr int ReadGapMs = 100;

// Everything the serial layer keeps between calls, in one place.
struct SerialPortState {
    // Made inside OpenPort: a QObject belongs to the thread that made it, and the discovery
    // thread and the window's thread open ports at different times.
    std::unique_ptr<QSerialPort> port;
    // [Ports] of the settings, per port number; nullopt keeps the default device.
    std::array<std::optional<QString>, PortCount> mappedDevices;
    Wording openError;  // why the last OpenPort failed
};

SerialPortState& State() {
    static SerialPortState state;
    return state;
}

QSerialPort* OpenedPort() {
    QSerialPort* port = State().port.get();
    return port && port->isOpen() ? port : nullptr;
}

// A pseudo-terminal, or an adapter without the modem lines, cannot set them: that is no
// reason to refuse the port.
void SetModemLine(QSerialPort* port, bool (QSerialPort::*set)(bool), bool on) {
    if (!(port->*set)(on))
        port->clearError();
}

// The driver's queue sizes are only advice; Qt's read buffer stays unbounded, because a full
// buffer would make waitForReadyRead fail as if the line had broken.
bool SetPortQueues(qint32 inputQueueSize, qint32 outputQueueSize) {
    return inputQueueSize >= 0 && outputQueueSize >= 0;
}

bool SetPortState(QSerialPort* port, qint32 baudRate) {
    if (baudRate <= 0)
        return false;
    const bool set = port->setBaudRate(baudRate) && port->setDataBits(QSerialPort::Data8) &&
                     port->setParity(QSerialPort::NoParity) &&
                     port->setStopBits(QSerialPort::OneStop) &&
                     port->setFlowControl(QSerialPort::NoFlowControl);
    if (!set)
        return false;
    SetModemLine(port, &QSerialPort::setDataTerminalReady, true);
    SetModemLine(port, &QSerialPort::setRequestToSend, false);
    return true;
}

// Waits for new bytes; false on a time-out, and `failed` set when the port itself failed.
bool WaitForBytes(QSerialPort* port, int waitMs, bool& failed) {
    if (port->waitForReadyRead(waitMs))
        return true;
    const QSerialPort::SerialPortError error = port->error();
    failed = error != QSerialPort::TimeoutError && error != QSerialPort::NoError;
    port->clearError();
    return false;
}

// Opens port `number` at 8N1 without flow control, DTR on, into `port`; false with the
// reason in `why` when it did not open, or (the port then kept) could not be set up.
bool OpenDevice(int number,
                qint32 inputQueueSize,
                qint32 outputQueueSize,
                qint32 baudRate,
                std::unique_ptr<QSerialPort>& port,
                Wording& why) {
    why = {};
    const QString device = PortDevice(number);
    if (device.isEmpty()) {
        why = Translated("Scales", "COM%1 is disabled in the [Ports] section of the settings")
                  .arg(number);
        return false;
    }
    auto opening = std::make_unique<QSerialPort>();
    opening->setPortName(device);
    // Qt locks the device, so another program (or a second QSerialPort) cannot open it too.
    if (!opening->open(QIODevice::ReadWrite)) {
        why = Wording(QStringLiteral("%1: %2")).arg(device).arg(opening->errorString());
        if (opening->error() == QSerialPort::PermissionError)
            why += Translated("Scales",
                              " (the user must be in the group that owns the device, "
                              "dialout on Debian)");
        return false;
    }
    port = std::move(opening);
    if (!SetPortQueues(inputQueueSize, outputQueueSize) || !SetPortState(port.get(), baudRate)) {
        why = Translated("Scales", "%1: cannot be set to %2 baud, 8N1: %3")
                  .arg(device)
                  .arg(baudRate)
                  .arg(port->errorString());
        return false;
    }
    return true;
}

qint64 WriteTo(QSerialPort* port, QByteArrayView data) {
    if (!port || data.isEmpty())
        return 0;
    // RTS is up only while sending: an RS-485 converter takes it for the line's direction.
    SetModemLine(port, &QSerialPort::setRequestToSend, true);
    qint64 written = 0;
    for (qsizetype at = 0; at < data.size(); at += PortChunkSize) {
        const QByteArrayView piece = data.sliced(at, std::min(PortChunkSize, data.size() - at));
        const qint64 accepted = port->write(piece.data(), piece.size());
        if (accepted <= 0) {
            port->clearError();
            break;
        }
        // 2 ms a byte and 2 ms more, far more than 57600 baud needs.
        const QDeadlineTimer allowed(2 * piece.size() + 2);
        while (port->bytesToWrite() > 0 && !allowed.hasExpired()) {
            if (!port->waitForBytesWritten(int(allowed.remainingTime())))
                break;
        }
        port->clearError();
        const qint64 left = port->bytesToWrite();
        written += accepted - left;
        if (left > 0) {
            port->clear(QSerialPort::Output);
            break;
        }
    }
    // RTS drops only once the last byte has left the transmitter.
    DrainOutput(port);
    SetModemLine(port, &QSerialPort::setRequestToSend, false);
    return written;
}

int ReadFrom(QSerialPort* port, QByteArray& data, WholeReplyTest whole) {
    data.clear();
    if (!port)
        return PortReadFailed;
    QElapsedTimer total;
    total.start();
    QElapsedTimer sinceLastByte;
    for (;;) {
        if (port->bytesAvailable() > 0) {
            data += port->read(PortChunkSize - data.size());
            sinceLastByte.start();
            if (data.size() >= PortChunkSize || (whole && whole(data)))
                break;
        }
        qint64 waitMs = ReadTotalMs - total.elapsed();
        if (sinceLastByte.isValid())
            waitMs = std::min(waitMs, ReadGapMs - sinceLastByte.elapsed());
        if (waitMs <= 0)
            break;
        bool failed = false;
        if (!WaitForBytes(port, int(waitMs), failed) && failed)
            return PortReadFailed;
    }
    return int(data.size());
}

void DiscardFrom(QSerialPort* port) {
    if (port) {
#ifdef _WIN32
        // What has come is taken and dropped: purging the driver's queue aborts the read Qt
        // keeps pending, and under Wine no reply was read again after it.
        port->waitForReadyRead(0);
        port->readAll();
#else
        port->clear(QSerialPort::Input);
#endif
        port->clearError();
    }
}

}  // namespace

int PortNumber = 1;

bool OpenPort(qint32 inputQueueSize, qint32 outputQueueSize, qint32 baudRate) {
    ClosePort();
    SerialPortState& state = State();
    return OpenDevice(PortNumber, inputQueueSize, outputQueueSize, baudRate, state.port,
                      state.openError);
}

Wording PortOpenError() {
    return State().openError;
}

qint64 WritePort(QByteArrayView data) {
    return WriteTo(OpenedPort(), data);
}

int ReadPort(QByteArray& data, WholeReplyTest whole) {
    return ReadFrom(OpenedPort(), data, whole);
}

void DiscardPortInput() {
    DiscardFrom(OpenedPort());
}

void ClosePort() {
    SerialPortState& state = State();
    if (state.port) {
        state.port->close();
        state.port.reset();
    }
}

bool IsPortOpen() {
    return OpenedPort() != nullptr;
}

SeparatePort::SeparatePort() = default;

SeparatePort::~SeparatePort() {
    Close();
}

bool SeparatePort::Open(int number) {
    Close();
    return OpenDevice(number, PortQueueSize, PortQueueSize, PortBaudRate, port_, openError_);
}

bool SeparatePort::IsOpen() const {
    return port_ && port_->isOpen();
}

void SeparatePort::Close() {
    if (port_) {
        port_->close();
        port_.reset();
    }
}

qint64 SeparatePort::Write(QByteArrayView data) {
    return WriteTo(IsOpen() ? port_.get() : nullptr, data);
}

int SeparatePort::Read(QByteArray& data, WholeReplyTest whole) {
    return ReadFrom(IsOpen() ? port_.get() : nullptr, data, whole);
}

void SeparatePort::DiscardInput() {
    DiscardFrom(IsOpen() ? port_.get() : nullptr);
}

bool IsSerialAddress(QStringView address) {
    return address.size() > 3 && address.startsWith(u"COM") && address[3] >= u'0' &&
           address[3] <= u'9';
}

QString PortDevice(int number) {
    if (number < 1 || number > PortCount)
        return {};
    const std::optional<QString>& mapped = State().mappedDevices[number - 1];
    if (mapped)
        return *mapped;
#ifdef _WIN32
    return QStringLiteral("COM%1").arg(number);
#else
    return QStringLiteral("/dev/ttyS%1").arg(number - 1);
#endif
}

void LoadPortMap(const IniFile& settings) {
    for (int number = 1; number <= PortCount; ++number) {
        const QByteArray key = "COM" + QByteArray::number(number);
        const std::optional<QByteArray> device = settings.Value("Ports", key);
        State().mappedDevices[number - 1] =
            device ? std::optional<QString>(QString::fromLocal8Bit(*device)) : std::nullopt;
    }
}

}  // namespace tarvonix
