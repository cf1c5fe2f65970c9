/*
 * Answers the program's questions about its surroundings through POSIX calls and Linux's /proc.
 * File names pass through QFile's encoding on their way to the system, while a word of the command
 * line keeps its raw bytes until it is wanted as text. Most functions stand alone, but two change
 * the whole process: one raises the descriptor limit, the other loosens the umask, so both affect
 * what runs after them.
 */
#include "app/system/System.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <climits>

namespace tarvonix::System {

void RestrictLibrarySearch() {}

int OpenFileLimit() {
    // Worked out on the first call and kept, so a later change of the limit is not seen here.
    static const rlim_t limit = [] {
        rlimit files{};
        if (::getrlimit(RLIMIT_NOFILE, &files) != 0)
            return rlim_t(RLIM_INFINITY);
        // With a soft limit of 1024 and a hard one of 4096, the result is 4096 if the raise
        // succeeds, else 1024.
        if (files.rlim_cur != files.rlim_max) {
            rlimit raised = files;
            raised.rlim_cur = files.rlim_max;
            // Some systems refuse an infinite soft limit for files; the old one then stays.
            if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
                files = raised;
        }
        return files.rlim_cur;
    }();
    // A failed query arrives here as RLIM_INFINITY and so also gives 0, as does a limit too large
    // for an int.
    return limit == RLIM_INFINITY || limit > rlim_t(INT_MAX) ? 0 : int(limit);
}

std::vector<QByteArray> ProgramArguments(int argc, char** argv) {
    return std::vector<QByteArray>(argv, argv + argc);
}

QString ArgumentText(const QByteArray& bytes) {
    return QFile::decodeName(bytes);
}

QByteArray ArgumentBytes(const QString& text) {
    return QFile::encodeName(text);
}

QByteArray RecordedArgument(const QByteArray& bytes) {
    return bytes;
}

bool DisplayAvailable() {
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

QString ExecutableFolder() {
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath())
        .absolutePath();
}

bool CanWriteIn(const QString& folder) {
    // Making an entry in a folder takes search permission as well as write permission.
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

QString WritingGroup(const QString& folder) {
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || !(info.st_mode & S_IWGRP))
        return {};
    const group* entry = ::getgrgid(info.st_gid);
    return entry ? QString::fromLocal8Bit(entry->gr_name) : QString();
}

QString UserName() {
    const passwd* account = ::getpwuid(::geteuid());
    return account ? QString::fromLocal8Bit(account->pw_name) : QString::number(::geteuid());
}

// Set-group-ID, as the package makes /opt/tarvonix: the next run may be another user's and
// rewrites the logs in place.
void ShareNewFilesWithGroup(const QString& folder) {
    struct stat info {};
    // The umask can be read only by setting it, hence the inner call with 0; the outer one puts
    // the old mask back without its group bits, so 022 becomes 002.
    if (::stat(QFile::encodeName(folder).constData(), &info) == 0 && (info.st_mode & S_ISGID))
        ::umask(::umask(0) & ~S_IRWXG);
}

// The folder opened by its bytes, reached through the process's descriptor of it.
QString FolderReachedBy(const QByteArray& bytes) {
    // O_PATH needs no read permission on the folder itself.
    const int fd = ::open(bytes.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return {};
    // The descriptor stays open on success, because the path resolves only as long as it does.
    return QStringLiteral("/proc/self/fd/%1").arg(fd);
}

EntryKind KindOf(const QString& path) {
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return EntryKind::Absent;
    if (S_ISLNK(status.st_mode))
        return EntryKind::Link;
    if (S_ISREG(status.st_mode))
        return EntryKind::RegularFile;
    if (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode))
        return EntryKind::Stream;
    return EntryKind::Other;
}

// O_NOCTTY: a terminal given to write to does not become the program's own.
int OpenStream(const QString& path, int* fd) {
    *fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    // O_NOFOLLOW makes a link in the last part fail here with ELOOP.
    if (*fd < 0)
        return errno;
    struct stat status {};
    // The check is made on the open descriptor, so it holds even if the path has changed since
    // KindOf looked. A regular file ends here with its content intact, as it was opened without
    // O_TRUNC.
    if (::fstat(*fd, &status) != 0 || !(S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode))) {
        ::close(*fd);
        *fd = -1;
        return EINVAL;
    }
    return 0;
}

bool IsTerminal(std::FILE* stream) {
    return ::isatty(::fileno(stream));
}

void PrepareConsole() {}

QString ConsoleText(const QByteArray& bytes) {
    return QString::fromLocal8Bit(bytes);
}

void CloseOwnConsole() {}

}  // namespace tarvonix::System
