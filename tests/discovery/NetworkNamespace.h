#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <ostream>

namespace tarvonix {

// A discovery pass broadcasts into whatever network it sees, so these tests run their bodies
// only inside a user and network namespace that they make: the test starts its own binary again
// under `unshare` with TARVONIX_DISCOVERY_NETNS set to the stage, and that copy builds the
// interfaces it needs with `ip`.
inline constexpr char NamespaceStageVariable[] = "TARVONIX_DISCOVERY_NETNS";

// 0 in the machine's own namespace, else the stage that started this copy.
int NamespaceStage();

QString FindTool(const char* name);

struct ToolRun {
    bool ok = false;
    QByteArray output;
};
ToolRun RunTool(const QString& program,
                const QStringList& arguments,
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                int timeoutMs = 60000);

// `ip` with the words of `command`; fails the current test with the tool's complaint.
bool RunIp(const char* command);
bool RunIp(const QString& command);

// The arguments that run only the current test in a copy of this binary.
QStringList CurrentTestArguments();

// From the machine's own namespace: runs the current test again inside a new user, network and
// host name namespace (stage 1) and expects it to pass there; skips the test, saying why, where
// no such namespace with a veth pair can be made.
void RunCurrentTestInNamespace();

// Sets the host name of this copy's own host name namespace: the address it names is the one
// the discovery thread takes for this computer's own.
bool SetHostName(const char* name);

}  // namespace tarvonix

// Readable failures of the text comparisons.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
