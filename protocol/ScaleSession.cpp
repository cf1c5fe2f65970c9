/*
 * Brings up the exchange with one scale, over TCP or a serial port, starting from the text of its
 * list item. That text yields the host or the port number. Each of the two paths then shows a
 * message, connects and sends command 128 through Exchange. The reply to that command is dropped,
 * so true means the connection was made, not that the scale answered.
 */
#include "protocol/ScaleSession.h"

#include "link/SerialLink.h"
#include "link/SerialPort.h"
#include "link/TcpLink.h"
#include "protocol/ScaleCommands.h"
#include "protocol/ScaleExchange.h"

namespace tarvonix {

QString HostFromItem(const QString& itemText) {
    const qsizetype blank = itemText.indexOf(u' ');
    // "shop1 (hall)" gives "shop1"; an item without a blank is the host as a whole.
    return blank < 0 ? itemText : itemText.left(blank);
}

bool IsSerialItem(const QString& itemText) {
    return itemText.startsWith(u'C');
}

int PortNumberOfItem(const QString& itemText) {
    // The size check keeps the index in range; a shorter item leaves a null character, which fails
    // the digit test below and gives 0.
    const QChar digit = itemText.size() > 3 ? itemText[3] : QChar();
    return digit >= u'1' && digit <= u'9' ? digit.unicode() - u'0' : 0;
}

void Show(JobRun& run, const QString& text, int pauseMs) {
    run.view.ShowMessage(text);
    run.view.Pause(pauseMs);
}

QByteArray Exchange(JobRun& run, ScaleLink& link, quint8 command, qsizetype parameterCount) {
    SendFrame(link, command, parameterCount);
    run.view.ProcessEvents();
    QByteArray reply = ReadReply(link);
    // An empty reply is still returned, so the caller can tell silence from an answer.
    if (reply.isEmpty())
        link.EndExchange();
    return reply;
}

bool ConnectNetworkScale(JobRun& run, const QString& itemText, TcpLink& tcp, QString& why) {
    Show(run, QStringLiteral("Подключение к весам: ") + itemText, NetworkPace.connectPause);
    if (!tcp.Connect(HostFromItem(itemText), run.scalePort, ConnectTimeoutMs)) {
        why = tcp.ConnectError();
        Show(run, QStringLiteral("Ошибка подключения к весам: ") + itemText, ConnectFailedPause);
        tcp.Close();
        return false;
    }
    Exchange(run, tcp, CommandOpen, 0);
    return true;
}

bool OpenSerialScale(JobRun& run, const QString& itemText, QString& why) {
    Show(run, QStringLiteral("Подключение к весам: ") + itemText, SerialPace.connectPause);
    // An item whose fourth character is no port digit names no port that could open.
    const int port = PortNumberOfItem(itemText);
    bool opened = false;
    if (port != 0) {
        // OpenPort takes no port number, so the global has to be set before the call.
        PortNumber = port;
        opened = OpenPort(PortQueueSize, PortQueueSize, PortBaudRate);
        // Assigned after a successful opening too; callers should read it only when the result is
        // false.
        why = PortOpenError();
    } else {
        why = QStringLiteral("\"%1\" names no serial port COM1 to COM9").arg(itemText);
    }
    if (!opened) {
        Show(run, QStringLiteral("Ошибка подключения к весам: ") + itemText, ConnectFailedPause);
        return false;
    }
    SerialLink link;
    Exchange(run, link, CommandOpen, 0);
    return true;
}

}  // namespace tarvonix
