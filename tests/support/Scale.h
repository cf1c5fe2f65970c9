#pragma once

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <map>

#include "data/IniFile.h"
#include "link/SerialPort.h"
#include "support/SimProcess.h"

namespace tarvonix::test {

inline QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// One simulated scale with a folder of files and a log of the requests it got.
class Scale {
public:
    explicit Scale(QString address) : address_(std::move(address)) {}

    bool Start(const QStringList& extra = {}) {
        return sim_.Start(QStringList{QStringLiteral("--address"), address_,
                                      QStringLiteral("--files"), files_.path(),
                                      QStringLiteral("--log"), LogPath()} +
                          extra);
    }
    QString File(const QString& name) const { return QDir(files_.path()).filePath(name); }
    QString LogPath() const { return QDir(log_.path()).filePath(QStringLiteral("requests.log")); }

    // The request frames the scale got, in hex with blanks, in order.
    QStringList Requests() const {
        QStringList frames;
        static const QRegularExpression frame(QStringLiteral("F8 55 CE( [0-9A-F]{2})*"));
        for (const QByteArray& line : ReadFile(LogPath()).split('\n')) {
            const auto match = frame.match(QString::fromLatin1(line));
            if (match.hasMatch())
                frames << match.captured(0);
        }
        return frames;
    }

    const QString& Address() const { return address_; }
    SimProcess& Process() { return sim_; }

private:
    QString address_;
    QTemporaryDir files_;
    QTemporaryDir log_;
    SimProcess sim_;
};

// A [Ports] section that maps the COM numbers given to their devices and disables every other
// COM name, so that no real serial device is ever opened.
inline QByteArray PortsSection(const std::map<int, QString>& devices) {
    QByteArray ini = "[Ports]\r\n";
    for (int n = 1; n <= 9; ++n) {
        const auto device = devices.find(n);
        ini += "COM" + QByteArray::number(n) + "=" +
               (device != devices.end() ? device->second.toUtf8() : QByteArray()) + "\r\n";
    }
    return ini;
}

// The same for COM3 alone (disabled too when `com3` is empty).
inline QByteArray PortsSection(const QString& com3 = {}) {
    return PortsSection(com3.isEmpty() ? std::map<int, QString>{}
                                       : std::map<int, QString>{{3, com3}});
}

// Starts `scale` on a pseudo-terminal that "COM3" opens, its link made in `linkFolder`.
inline bool StartSerialScale(Scale& scale,
                             const QString& linkFolder,
                             const QStringList& extra = {}) {
    const QString link = QDir(linkFolder).filePath(QStringLiteral("com3"));
    if (!scale.Start(QStringList{QStringLiteral("--serial"), link, QStringLiteral("--no-tcp")} +
                     extra))
        return false;
    LoadPortMap(IniFile::Parse(PortsSection(link)));
    return true;
}

}  // namespace tarvonix::test
