// tarvonix-sim: one simulated scale, or one per address given. See --help.
#include "tools/sim/DiscoveryResponder.h"
#include "tools/sim/PtyLink.h"
#include "tools/sim/RequestLog.h"
#include "tools/sim/SalesRecords.h"
#include "tools/sim/ScaleFolder.h"
#include "tools/sim/SignalWatcher.h"
#include "tools/sim/SimOptions.h"
#include "tools/sim/SimulatedScale.h"
#include "tools/sim/TcpScaleServer.h"

#include "protocol/ScaleFileNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

using namespace tarvonix;

namespace {

int Fail(const QString& message, int code = 1) {
    std::fprintf(stderr, "tarvonix-sim: %s\n", qPrintable(message));
    return code;
}

// One address served: its files, its side of the protocol and its TCP server. Kept small, as
// one process may serve dozens.
struct ServedScale {
    ServedScale(const QString& folderPath, const ScaleSettings& settings)
        : folder(folderPath), scale(folder, settings) {}

    ScaleFolder folder;
    SimulatedScale scale;
    std::unique_ptr<TcpScaleServer> tcp;
};

}  // namespace

int main(int argc, char** argv) {
    // Without the GLib loop a socket's notifiers are switched without waking the loop: a
    // simulator serving many scales spends its time on their frames.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
#ifdef _WIN32
    // "ready" and the help read the same as on Linux: no CR added before each LF.
    ::_setmode(::_fileno(stdout), _O_BINARY);
#else
    // A peer gone mid-write is its connection's end, not the simulator's.
    std::signal(SIGPIPE, SIG_IGN);
#endif

    ParsedSimOptions parsed = ParseSimOptions(app.arguments());
    if (parsed.help) {
        std::fputs(qPrintable(SimHelpText()), stdout);
        return 0;
    }
    if (!parsed.error.isEmpty())
        return Fail(parsed.error + QStringLiteral(" (see --help)"), 2);
    SimOptions& options = parsed.options;
    if (!options.seedGiven)
        options.faults.seed = std::random_device{}();

    SignalWatcher signals([] { QCoreApplication::quit(); });
    if (!signals.Install())
        return Fail(QStringLiteral("cannot watch for signals"));

    QTemporaryDir temporary;
    QString folderPath = options.filesDir;
    if (folderPath.isEmpty()) {
        if (!temporary.isValid())
            return Fail(QStringLiteral("cannot make a temporary folder"));
        folderPath = temporary.path();
    } else if (!QDir(folderPath).exists()) {
        return Fail(QStringLiteral("no folder %1").arg(folderPath));
    }
    // The links write to the log until they go, so it outlives them.
    RequestLog log;
    const bool several = options.addresses.size() > 1;
    std::vector<std::unique_ptr<ServedScale>> scales;
    {
        // Made once for every scale, and let go once written.
        const QByteArray sales =
            options.sales >= 0 ? MakeSalesRecords(options.sales) : QByteArray();
        for (const QHostAddress& address : options.addresses) {
            QString path = folderPath;
            if (several) {
                path = QDir(folderPath).filePath(address.toString());
                if (!QDir().mkpath(path))
                    return Fail(QStringLiteral("cannot make the folder %1").arg(path));
            }
            const auto& served =
                scales.emplace_back(std::make_unique<ServedScale>(path, options.scale));
            if (options.sales >= 0 && !served->folder.Replace(ScaleFileName(8), sales))
                return Fail(QStringLiteral("cannot write the sales records"));
        }
    }

    if (!log.Open(options.logPath))
        return Fail(QStringLiteral("cannot write %1").arg(options.logPath));

    QString error;
    if (options.tcp) {
        for (size_t i = 0; i < scales.size(); ++i) {
            const QHostAddress& address = options.addresses[qsizetype(i)];
            ServedScale& served = *scales[i];
            served.tcp = std::make_unique<TcpScaleServer>(served.scale, options.faults, log,
                                                          several ? address.toString() : QString());
            if (!served.tcp->Listen(address, options.port, error))
                return Fail(QStringLiteral("TCP %1:%2: %3")
                                .arg(address.toString())
                                .arg(options.port)
                                .arg(error));
        }
    }
    // Discovery and the serial line come with one address alone (see ParseSimOptions).
    std::unique_ptr<DiscoveryResponder> discovery;
    if (options.discovery) {
        discovery = std::make_unique<DiscoveryResponder>(
            SimulatedScale::DiscoveryReply(options.scale.mode, options.scale.discoveryLength), log,
            options.discoveryRepeat, options.discoveryIntervalMs);
        if (!discovery->Listen(options.addresses.front(), options.port, error))
            return Fail(QStringLiteral("UDP port %1: %2").arg(options.port).arg(error));
    }
    std::unique_ptr<PtyLink> serial;
    if (!options.serialPath.isEmpty()) {
        serial = std::make_unique<PtyLink>(scales.front()->scale, options.faults, log);
        if (!serial->Open(options.serialPath, options.baud, error))
            return Fail(QStringLiteral("serial %1: %2").arg(options.serialPath, error));
    }

    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    return app.exec();
}
