#include "link/ScaleSearch.h"

#include "data/FileIO.h"
#include "data/Windows1251.h"
#include "link/DiscoveryAnswer.h"
#include "link/NetworkInterfaces.h"
#include "link/SerialPort.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QScopeGuard>
#include <QTime>
#include <QUdpSocket>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tarvonix {

// The module's state, all of it: the shared flags and lists first, then what only the thread
// (and StartScalesThread before it runs) touches.

std::atomic<bool> SearchRequested{false};
std::atomic<bool> SearchDone{false};
QStringList ScaleAddresses;
QList<quint8> ScaleModes;

namespace {

struct ScalesThreadState {
    std::unique_ptr<TScalesThread> thread;
    QString logPath;
    QStringList comPortList;     // copied at start: the thread only reads it
    QStringList localAddresses;  // this computer's own, fixed when the thread begins to run
    QStringList tempAddresses;
    QList<quint8> tempModes;
};

// The idle thread sleeps on this until a pass or its end is asked for.
std::mutex WakeMutex;
std::condition_variable Wake;

ScalesThreadState& ThreadState() {
    static ScalesThreadState state;
    return state;
}

constexpr quint16 DiscoveryPort = 5001;
constexpr char DiscoveryRequest[] = {'\xF8', '\x55', '\xCE', '\x01',
                                     '\x00', '\x00', '\x00', '\x00'};
constexpr qint64 ReceiveBufferSize = 16384;
constexpr unsigned long AnswerPauseMs = 2000;
constexpr int ReceiveWaitMs = 1500;
// A device that answers without end cannot hold the pass: an interface's answers are taken for
// at most this long and up to this many.
constexpr int MaxAnsweringMs = 10000;
constexpr int MaxAnswers = 256;
constexpr char SingleHostMask[] = "255.255.255.255";

struct FoundScale {
    QString address;
    quint8 mode = 0;
};

QString DottedSender(const QHostAddress& sender) {
    bool ok = false;
    const quint32 value = sender.toIPv4Address(&ok);
    return ok ? QHostAddress(value).toString() : QString();
}

// A line of "Tvt.log" held back while the interfaces are searched side by side, stamped when
// the event it tells of happened rather than when it is written.
struct ThreadLogLine {
    QTime time;
    QString message;
};

// What one interface's search leaves: its scales in the order their answers came, and its log.
struct InterfaceSearch {
    QList<FoundScale> found;
    QList<ThreadLogLine> log;
};

void AppendThreadLog(const QList<ThreadLogLine>& lines) {
    const QString path = ThreadState().logPath;
    if (path.isEmpty() || lines.isEmpty())
        return;
    QString text;
    for (const ThreadLogLine& line : lines)
        text +=
            line.time.toString(QStringLiteral("hh:mm:ss ")) + line.message + QStringLiteral("\r\n");
    const QByteArray bytes = ToWindows1251(text);
    WriteLogFile(path, bytes, false);
}

// One interface's search: the broadcast, the pause, then every answer until a wait brings
// nothing. It runs on a thread of its own beside the other interfaces' searches, so it touches
// no module state: its scales and log lines go into `search` for the pass to take in order.
void SearchInterface(const QString& ip,
                     const QString& mask,
                     const QStringList& localAddresses,
                     InterfaceSearch& search) {
    const auto log = [&search](const QString& message) {
        search.log.append({QTime::currentTime(), message});
    };
    const QString broadcast = CalcBroadcast(ip, mask);
    log(QStringLiteral("*** IP=") + ip + QStringLiteral(" Mask=") + mask +
        QStringLiteral(" Broadcast=") + broadcast);
    if (mask == QLatin1String(SingleHostMask)) {
        log(QStringLiteral("*** Skipped"));
        return;
    }

    // Qt allows broadcasts on every UDP socket. Bound at once rather than on the first send, to
    // the same kind of ephemeral port the scales answer to; each interface has a port of its own,
    // so the answers to one broadcast reach only its search.
    QUdpSocket socket;
    socket.bind(QHostAddress::AnyIPv4, 0);
    // A refused send brings no answers, which is all the pass needs to know.
    socket.writeDatagram(DiscoveryRequest, sizeof DiscoveryRequest, QHostAddress(broadcast),
                         DiscoveryPort);
    QThread::msleep(AnswerPauseMs);
    const QDeadlineTimer answering(MaxAnsweringMs);
    for (int answers = 0;; ++answers) {
        if (answers == MaxAnswers || answering.hasExpired()) {
            log(QStringLiteral("*** Answers Limit Reached: %1 Answers in %2 ms")
                    .arg(answers)
                    .arg(MaxAnsweringMs - answering.remainingTime()));
            break;
        }
        QByteArray data;
        QString sender;
        if (socket.hasPendingDatagrams() || socket.waitForReadyRead(ReceiveWaitMs)) {
            // A longer datagram is cut to the buffer's size, the rest dropped.
            const QNetworkDatagram datagram = socket.receiveDatagram(ReceiveBufferSize);
            data = datagram.data();
            sender = DottedSender(datagram.senderAddress());
        }
        log(QStringLiteral("*** UDP ReceiveBuffer DataCounter=") + QString::number(data.size()) +
            QStringLiteral(" RemoteIP=") + sender);
        if (data.isEmpty())
            break;
        const std::optional<quint8> mode = DiscoveryAnswerMode(data);
        if (!localAddresses.contains(sender) && mode)
            search.found.append({sender, *mode});
    }
}

// Searches every interface at once, so that a pass costs one pause and one last wait however
// many interfaces there are. Each interface's log lines are written together when its search
// has ended, interface after interface in the list's order, and so are its scales.
void SearchInterfaces(const QStringList& ips,
                      const QStringList& masks,
                      const QStringList& localAddresses,
                      QStringList& addresses,
                      QList<quint8>& modes) {
    const qsizetype count = std::min(ips.size(), masks.size());
    std::vector<InterfaceSearch> searches(static_cast<size_t>(count));
    std::vector<std::unique_ptr<QThread>> threads;
    // However the starting goes, no search may outlive the results it writes into.
    const auto waitForAll = qScopeGuard([&threads] {
        for (const auto& thread : threads)
            thread->wait();
    });
    for (qsizetype i = 0; i < count; ++i) {
        InterfaceSearch& search = searches[size_t(i)];
        threads.push_back(std::unique_ptr<QThread>(
            QThread::create([ip = ips.at(i), mask = masks.at(i), localAddresses, &search] {
                // Whatever fails, the pass takes what this interface found until then.
                try {
                    SearchInterface(ip, mask, localAddresses, search);
                } catch (...) {
                }
            })));
        threads.back()->start();
    }
    for (size_t i = 0; i < threads.size(); ++i) {
        threads[i]->wait();
        AppendThreadLog(searches[i].log);
        for (const FoundScale& scale : searches[i].found) {
            addresses.append(scale.address);
            modes.append(scale.mode);
        }
    }
}

void SearchSerialPorts(const QStringList& comPortList,
                       QStringList& addresses,
                       QList<quint8>& modes) {
    WriteThreadLog(QStringLiteral("*** COM-ports found: ") + QString::number(comPortList.size()));
    for (const QString& port : comPortList) {
        WriteThreadLog(QStringLiteral("*** COM-port: ") + port);
        PortNumber = port.toInt();
        if (!OpenPort(PortQueueSize, PortQueueSize, PortBaudRate)) {
            // One that opened but could not be set up is still open; it was made on this thread.
            ClosePort();
            continue;
        }
        WriteThreadLog(QStringLiteral("  - Port Opened Successfully"));
        WritePort(QByteArrayView(DiscoveryRequest, sizeof DiscoveryRequest));
        WriteThreadLog(QStringLiteral("  - Send Completed Successfully"));
        QByteArray reply;
        const int read = ReadPort(reply);
        WriteThreadLog(QStringLiteral("  - Read Completed Successfully, Length=") +
                       QString::number(reply.size()));
        // A failed read may leave bytes behind; they are no answer.
        const std::optional<quint8> mode =
            read == reply.size() ? DiscoveryAnswerMode(reply) : std::nullopt;
        if (mode) {
            addresses.append(QStringLiteral("COM") + port);
            modes.append(*mode);
        }
        ClosePort();
    }
}

void RunSearchPass() {
    ScalesThreadState& state = ThreadState();
    // The window's thread waits for SearchDone without a limit, so nothing may keep the pass
    // from publishing: whatever fails, what was found so far is published.
    try {
        WriteThreadLog(QStringLiteral("*** Available interfaces:"));
        QStringList ips;
        QStringList masks;
        GetInterfaceList(ips, masks);
        state.tempAddresses.clear();
        state.tempModes.clear();
        ScaleAddresses.clear();
        ScaleModes.clear();
        SearchDone.store(false, std::memory_order_release);
        SearchInterfaces(ips, masks, state.localAddresses, state.tempAddresses, state.tempModes);
        SearchSerialPorts(state.comPortList, state.tempAddresses, state.tempModes);
    } catch (...) {
    }
    SearchDone.store(false, std::memory_order_release);
    ScaleAddresses.append(state.tempAddresses);
    ScaleModes.append(state.tempModes);
    SearchDone.store(true, std::memory_order_release);
    SearchRequested.store(false, std::memory_order_release);
}

}  // namespace

void TScalesThread::run() {
    ScalesThreadState& state = ThreadState();
    WriteThreadLog(QStringLiteral("Get Local IP"));
    // An answer from any address of this computer's own is no scale's, whichever interface it
    // came through; the host name's address is often only loopback's.
    state.localAddresses = GetLocalAddresses();
    WriteThreadLog(QStringLiteral("Local IP is ") + GetLocalIP());
    std::unique_lock lock(WakeMutex);
    while (!isInterruptionRequested()) {
        Wake.wait(lock, [this] {
            return SearchRequested.load(std::memory_order_acquire) || isInterruptionRequested();
        });
        if (SearchRequested.load(std::memory_order_acquire)) {
            lock.unlock();
            RunSearchPass();
            lock.lock();
        }
    }
}

void RequestSearch() {
    {
        // Set under the lock, so that the thread cannot miss it between its look and its sleep.
        const std::lock_guard lock(WakeMutex);
        SearchRequested.store(true, std::memory_order_release);
    }
    Wake.notify_all();
}

void StartScalesThread(const QString& appDir, const QStringList& comPortList) {
    ScalesThreadState& state = ThreadState();
    if (!state.thread) {
        state.thread = std::make_unique<TScalesThread>();
        state.logPath = QDir(appDir).filePath(QLatin1String(ThreadLogFileName));
        state.comPortList = comPortList;
        WriteLogFile(state.logPath, {}, true);
        WriteThreadLog(QStringLiteral("UDP Settings Completed"));
        ScaleAddresses.clear();
        WriteThreadLog(QStringLiteral("Scales List Created"));
        ScaleModes.clear();
        WriteThreadLog(QStringLiteral("Scales Mode List Created"));
        state.tempAddresses.clear();
        WriteThreadLog(QStringLiteral("Temp Scales List Created"));
        state.tempModes.clear();
        WriteThreadLog(QStringLiteral("Temp Scales Mode List Created"));
    }
    WriteThreadLog(QStringLiteral("Thread Started"));
    if (!state.thread->isRunning())
        state.thread->start();
}

void StopScalesThread() {
    ScalesThreadState& state = ThreadState();
    if (!state.thread)
        return;
    {
        const std::lock_guard lock(WakeMutex);
        state.thread->requestInterruption();
    }
    Wake.notify_all();
    state.thread->wait();
    state.thread.reset();
}

void WriteThreadLog(const QString& message) {
    AppendThreadLog({{QTime::currentTime(), message}});
}

}  // namespace tarvonix
