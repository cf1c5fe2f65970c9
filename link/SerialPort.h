#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "data/Wording.h"
#include "link/ScaleLink.h"

#include <memory>

class QSerialPort;

namespace tarvonix {

class IniFile;

// The process's one serial port, "COM1" to "COM9". Like the rest of the module state it is not
// guarded: the start-up probe, the discovery pass and the jobs use it one after another.

inline constexpr int PortCount = 9;
inline constexpr qsizetype PortChunkSize = 2000;  // most bytes one read returns
inline constexpr int PortReadFailed = 65535;

// What every caller passes to OpenPort.
inline constexpr qint32 PortQueueSize = 100000;
inline constexpr qint32 PortBaudRate = 57600;

// The port OpenPort opens next: 1 for "COM1" ... 9 for "COM9".
extern int PortNumber;

// Closes the open port, then opens port PortNumber at 8N1 without flow control, DTR on. False
// when the port did not open; also false, with the port left open, when it could not be set up.
bool OpenPort(qint32 inputQueueSize, qint32 outputQueueSize, qint32 baudRate);
// Why the last OpenPort failed: the device and the system's reason; empty after a success.
Wording PortOpenError();
// Writes in pieces of at most 2000 bytes, RTS up while sending. Returns the bytes written.
qint64 WritePort(QByteArrayView data);
// Returns when 2000 bytes have arrived, 100 ms after the last byte, or 1000 ms after the call:
// the number of bytes in `data`, or PortReadFailed when the read failed or no port is open.
// Given `whole`, it also returns as soon as `whole` holds for the bytes that have come, instead
// of waiting for the line to fall quiet after a reply known to be complete.
int ReadPort(QByteArray& data, WholeReplyTest whole = nullptr);
void ClosePort();
bool IsPortOpen();

// Drops the bytes received and not yet read.
void DiscardPortInput();

// A port of its own for a scale served beside others, apart from the process's one: opened,
// set up, written and read exactly as that one. Qt locks the device, so it does not open a
// port that the process's port (or another of these) holds.
class SeparatePort {
public:
    SeparatePort();
    ~SeparatePort();
    SeparatePort(const SeparatePort&) = delete;
    SeparatePort& operator=(const SeparatePort&) = delete;

    // Opens "COMn" as OpenPort does; false with the reason in OpenError().
    bool Open(int number);
    const Wording& OpenError() const { return openError_; }
    bool IsOpen() const;
    void Close();
    qint64 Write(QByteArrayView data);                           // as WritePort
    int Read(QByteArray& data, WholeReplyTest whole = nullptr);  // as ReadPort
    void DiscardInput();                                         // as DiscardPortInput

private:
    std::unique_ptr<QSerialPort> port_;
    Wording openError_;
};

// Whether a scale's address names a serial port: "COM" and a digit, as the search lists them
// ("COM2"). "COM0" is a port too, told as one that does not open, and "COM12" names port 1 by
// its fourth character, as every serial item does; anything else, a host such as "Cashier" or
// "com3" included, is reached on the network.
bool IsSerialAddress(QStringView address);

// The device that "COMn" opens: /dev/ttyS(n-1), on Windows the port COMn itself, unless [Ports]
// COMn of the settings maps it.
// Empty when the name is disabled (an empty value) or n is outside 1..9.
QString PortDevice(int number);
// Takes the [Ports] map from the settings; names not in it open their default device.
void LoadPortMap(const IniFile& settings);

}  // namespace tarvonix
