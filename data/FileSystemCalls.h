#pragma once

#include <QString>
#include <cstddef>

// The few calls on files that each system makes its own way (FileIOPosix.cpp, FileIOWindows.cpp);
// what FileIO.cpp builds of them is the same everywhere. Each returns 0, or the errno value of its
// failure; Windows gives the errors of its own calls as they are (IsFileInUse and
// SystemReason know them).
namespace tarvonix::FileSystemCalls {

// Makes `path` a new regular file open for writing, into `fd`, after removing a leftover of that
// name: never a FIFO or a link that happens to bear it.
int CreateNew(const QString& path, int* fd);
// Writes some of the `size` bytes; `written` gets how many.
int WriteSome(int fd, const char* bytes, size_t size, size_t* written);
// The file's bytes on the disk.
int Sync(int fd);
// Closes `fd`, which is gone whatever this returns; some systems report a failed write only here.
int Close(int fd);
// Gives `from` the name `to` in one step, over a file of that name: `to` is never absent or
// partial meanwhile.
int Replace(const QString& from, const QString& to);
// Puts the renames done in `folder` on the disk; 0 where the system needs none or cannot.
int SyncFolder(const QString& folder);

// A folder opened for the calls below: a descriptor where the system has them, else its path,
// found to be no link. A Folder{} stands for the current folder, its names for paths.
struct Folder {
    int fd = -1;
    QString path;
};
// Opens the folder `name` of `at` into `folder`, never through a link (ELOOP, or ENOTDIR for
// one to a file or for a file).
int OpenFolder(const Folder& at, const QString& name, Folder* folder);
void CloseFolder(const Folder& folder);
// Makes the folder `name` in `at`; EEXIST when something bears that name.
int MakeFolder(const Folder& at, const QString& name);
// Moves the file `from` into `into` as `name` in one step, never over a file of that name.
int MoveInto(const QString& from, const Folder& into, const QString& name);
// SyncFolder of an open folder.
int SyncFolder(const Folder& folder);
// Removes the file `path`, if it is there.
void Remove(const QString& path);
// Whether another program holds the file `path` open so that it can be neither renamed, replaced
// nor removed, after the short wait a momentary hold is given. False where an open file stops no
// rename.
bool InUse(const QString& path);
// The programs that hold `path` open, as the system names them; empty when it cannot tell.
QString HolderOf(const QString& path);

}  // namespace tarvonix::FileSystemCalls
