#pragma once

#include <QByteArray>
#include <QProcess>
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

// A test of two sides: from the machine's own namespace, runs the test again in one of its own
// (RunCurrentTestInNamespace); there, stage 1 runs `first`, and the copies it starts run `others`.
void RunInNamespaces(void (*first)(), void (*others)());

// The program's side of a search test, once the link tvx0 is here: 10.77.0.1/24 on tvx0 towards
// the scales, and a second interface tvx2 with the single-host mask 10.88.0.1/32 that a pass skips.
bool BuildProgramSideNetwork();

// Sets the host name of this copy's own host name namespace. The discovery takes the addresses
// of the interfaces, not the host name's, for this computer's own.
bool SetHostName(const char* name);

// The IPv4 addresses of the interfaces of this namespace that are up, loopback's included, in
// the order `ip` lists them.
QStringList OwnAddresses();

// In a copy started by NamespaceCopy: says that links may be handed over now, then waits until
// the link `name` has come into this namespace.
bool AwaitLink(const char* name);

// A copy of the current test at `stage`, run from this copy in a network and host name namespace
// of its own (inside the user namespace this copy is in), to which links can be handed over.
class NamespaceCopy {
public:
    NamespaceCopy() = default;
    NamespaceCopy(const NamespaceCopy&) = delete;
    NamespaceCopy& operator=(const NamespaceCopy&) = delete;
    // A copy that is still running when a test gives up is ended.
    ~NamespaceCopy();

    // Starts the copy and waits until it says it is in its namespace.
    bool Start(int stage, const QProcessEnvironment& environment);
    // Moves `link` of this namespace into the copy's.
    bool HandOver(const QString& link);
    // Waits for a line of the copy's output.
    bool AwaitLine(const QByteArray& line, int timeoutMs = 15000);
    // The copy's standard input ends, which tells a copy that serves until then to stop.
    void CloseInput() { process_.closeWriteChannel(); }
    // Waits for the copy to end and expects its test to have passed.
    void ExpectPassed(int timeoutMs = 60000);

private:
    QProcess process_;
    QByteArray output_;
};

}  // namespace tarvonix

// Readable failures of the text comparisons.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
