#pragma once

#include <QString>

namespace tarvonix {

// An installation names the working folder in this file beside the program, where only the
// administrator writes: the program's own folder is then never written by a run.
inline constexpr char WorkingFolderSettingName[] = "WorkingFolder.txt";

struct WorkingFolderSetting {
    QString folder;  // the folder it names; empty when there is no such file
    QString error;   // why the file cannot be used; empty when it can (or is absent)
};

// Reads the setting beside the program in `programFolder`: text in UTF-8 (a byte order mark
// allowed) or UTF-16 with its byte order mark, whose first line that is not blank is the
// folder's absolute path. A file that is there but says nothing usable is an error, never a
// reason to fall back to the program's folder.
WorkingFolderSetting ReadWorkingFolderSetting(const QString& programFolder);

}  // namespace tarvonix
