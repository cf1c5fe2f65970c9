// tarvonix-sim: one simulated scale. See --help.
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

using namespace tarvonix;

namespace {

int Fail(const QString& message, int code = 1) {
    std::fprintf(stderr, "tarvonix-sim: %s\n", qPrintable(message));
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::signal(SIGPIPE, SIG_IGN);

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
    ScaleFolder folder(folderPath);
    if (options.sales >= 0 && !folder.Replace(ScaleFileName(8), MakeSalesRecords(options.sales)))
        return Fail(QStringLiteral("cannot write the sales records"));

    RequestLog log;
    if (!log.Open(options.logPath))
        return Fail(QStringLiteral("cannot write %1").arg(options.logPath));
    SimulatedScale scale(folder, options.scale);

    QString error;
    std::unique_ptr<TcpScaleServer> tcp;
    if (options.tcp) {
        tcp = std::make_unique<TcpScaleServer>(scale, options.faults, log);
        if (!tcp->Listen(options.address, options.port, error))
            return Fail(QStringLiteral("TCP %1:%2: %3")
                            .arg(options.address.toString())
                            .arg(options.port)
                            .arg(error));
    }
    std::unique_ptr<DiscoveryResponder> discovery;
    if (options.discovery) {
        discovery = std::make_unique<DiscoveryResponder>(
            SimulatedScale::DiscoveryReply(options.scale.mode, options.scale.discoveryLength), log,
            options.discoveryRepeat, options.discoveryIntervalMs);
        if (!discovery->Listen(options.address, options.port, error))
            return Fail(QStringLiteral("UDP port %1: %2").arg(options.port).arg(error));
    }
    std::unique_ptr<PtyLink> serial;
    if (!options.serialPath.isEmpty()) {
        serial = std::make_unique<PtyLink>(scale, options.faults, log);
        if (!serial->Open(options.serialPath, options.baud, error))
            return Fail(QStringLiteral("serial %1: %2").arg(options.serialPath, error));
    }

    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    return app.exec();
}
