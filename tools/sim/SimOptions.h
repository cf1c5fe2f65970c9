#pragma once

#include "tools/sim/FaultSession.h"
#include "tools/sim/SimulatedScale.h"

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

namespace tarvonix {

struct SimOptions {
    // Each address is a scale of its own; in a list, none repeats.
    QList<QHostAddress> addresses{QHostAddress(QStringLiteral("127.0.0.2"))};
    quint16 port = 5001;
    bool tcp = true;
    bool discovery = false;
    int discoveryRepeat = 1;      // answers to each discovery request
    int discoveryIntervalMs = 0;  // between them
    QString serialPath;
    int baud = 0;
    QString filesDir;  // empty: a temporary folder for this run; several addresses: a
                       // folder named by each address within it
    int sales = -1;    // -1: leave "Transact.dat" as it is
    QString logPath;
    bool seedGiven = false;
    ScaleSettings scale;
    FaultOptions faults;
};

struct ParsedSimOptions {
    SimOptions options;
    bool help = false;
    QString error;  // not empty when the command line is wrong
};

// `arguments` as the process got them, the program's name first.
ParsedSimOptions ParseSimOptions(const QStringList& arguments);
QString SimHelpText();

}  // namespace tarvonix
