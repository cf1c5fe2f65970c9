#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace tarvonix {

// The program's command line: options first, then the job triples. The job arguments are kept
// as the system passed them (bytes), since the window toolkit takes its own options out of the
// list it is given.
struct CommandLine {
    bool console = false;
    bool help = false;
    bool version = false;
    bool all = false;             // --all: every scale found is served without asking
    bool quiet = false;           // -q, --quiet: the console says only what fell short
    bool platformChosen = false;  // -platform given: the toolkit decides where the window goes
    QString dir;                  // --dir; empty for the folder of the executable
    QByteArray dirBytes;          // --dir as the system passed it: a name need not decode
    QString report;               // --report: the result file to write at the end; "-" for
                                  // standard output
    QByteArray reportBytes;       // --report as the system passed it
    int parallel = 0;             // --parallel N: scales served at once; 0 when not given
    QList<QByteArray> jobArguments;
    QString error;  // not empty when the command line cannot be used
};

CommandLine ParseCommandLine(int argc, const char* const* argv);

// A path for the folder named by `bytes` that reaches it through Qt: the decoded name when it
// encodes back to the same bytes, else "/proc/self/fd/N" of the folder opened by its bytes, the
// descriptor left open for the process's life. Empty, with errno set, when it cannot be opened.
QString FolderPathOf(const QByteArray& bytes);
// The path of the result file `line` names: as given, or, when the name of its folder does not
// decode (a file of a --dir named in bytes), through the folder reached as FolderPathOf reaches
// it. A file name of its own that does not decode is left as given; ReportNameDecodes tells.
QString ReportPathOf(const CommandLine& line);
bool ReportNameDecodes(const CommandLine& line);
// A name for messages: `bytes` decoded, each byte that is no part of a character as "\xFF".
QString ShownName(const QByteArray& bytes);

QString HelpText();

}  // namespace tarvonix
