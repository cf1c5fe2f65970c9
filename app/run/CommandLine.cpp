/*
 * Turns the argument list into a CommandLine, and the file names in it into paths and message
 * texts. ParseCommandLine reads options up to the first job word, asks the toolkit table about
 * words that are not its own, and copies the rest as raw bytes. File names are kept both as bytes
 * and as decoded text, because decoding can lose bytes; the path functions encode the text back
 * and compare before they rely on it. Parsing stops at the first bad word with the fields before
 * it already set, so a caller has to look at error before using anything else.
 */
#include "app/run/CommandLine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstring>

#include "app/system/System.h"
#include "data/Numbers.h"

namespace tarvonix {
namespace {

// The toolkit's documented options (QGuiApplication, QApplication and the X11 ones) are the only
// ones it takes out of the list itself; any other word with a dash would reach it unseen and be
// ignored, so the program refuses it instead.
struct ToolkitOption {
    // Where the documentation puts the value: none, the next argument, after "=", or either.
    enum Value { None, Next, Equals, NextOrEquals };
    // Spelled with one dash, since ToolkitName brings the argument to that form before the
    // comparison.
    const char* name;
    Value value;
};
// Order is free although some names begin others, as -platform begins -platformtheme and -style
// begins -stylesheet: the lookup goes on after a prefix that does not fit to its end.
constexpr ToolkitOption ToolkitOptions[] = {
    {"-platform", ToolkitOption::Next},        {"-platformpluginpath", ToolkitOption::Next},
    {"-platformtheme", ToolkitOption::Next},   {"-plugin", ToolkitOption::Next},
    {"-qwindowgeometry", ToolkitOption::Next}, {"-qwindowicon", ToolkitOption::Next},
    {"-qwindowtitle", ToolkitOption::Next},    {"-session", ToolkitOption::Next},
    {"-display", ToolkitOption::Next},         {"-geometry", ToolkitOption::Next},
    {"-style", ToolkitOption::NextOrEquals},   {"-stylesheet", ToolkitOption::NextOrEquals},
    {"-qmljsdebugger", ToolkitOption::Equals}, {"-reverse", ToolkitOption::None},
    {"-widgetcount", ToolkitOption::None},     {"-nograb", ToolkitOption::None},
    {"-dograb", ToolkitOption::None},          {"-sync", ToolkitOption::None},
};

// How a word reads as one of the toolkit's options.
enum class ToolkitWord { None, Alone, ValueFollows };

// The toolkit reads "--name" as "-name".
const char* ToolkitName(const char* argument) {
    // The result points into the argument itself, so it lives as long as argv does. Just one dash
    // is dropped: "--style" gives "-style", while "---style" gives "--style" and matches no entry.
    return std::strncmp(argument, "--", 2) == 0 ? argument + 1 : argument;
}

// Says whether the word is a toolkit option and whether its value is the next argument. A value
// given in a form the table does not list makes the word None, which the parser refuses:
// "-style=fusion" is Alone, "-style" is ValueFollows, but "-platform=xcb" and "-reverse=1" are
// None.
ToolkitWord ReadToolkitWord(const char* argument) {
    const char* name = ToolkitName(argument);
    for (const ToolkitOption& option : ToolkitOptions) {
        const size_t length = std::strlen(option.name);
        // Compares just the beginning; the character after it decides below. A match proves the
        // argument has at least length characters, so name[length] is at worst its terminating
        // zero.
        if (std::strncmp(name, option.name, length) != 0)
            continue;
        const bool next =
            option.value == ToolkitOption::Next || option.value == ToolkitOption::NextOrEquals;
        const bool equals =
            option.value == ToolkitOption::Equals || option.value == ToolkitOption::NextOrEquals;
        if (name[length] == '\0' && option.value == ToolkitOption::None)
            return ToolkitWord::Alone;
        if (name[length] == '\0' && next)
            return ToolkitWord::ValueFollows;
        // The value sits in the same word, so the parser has no further argument to skip. An empty
        // value, as in "-style=", passes too.
        if (name[length] == '=' && equals)
            return ToolkitWord::Alone;
    }
    // Also the end for longer words that merely start like an option, such as "-platforms".
    return ToolkitWord::None;
}

}  // namespace

// One pass with a single index that both loops share. An option given twice keeps its last value.
// Error texts are translated at the moment they are set, so a translator has to be installed
// before this call to have an effect on them.
CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    int i = 1;
    for (; i < argc; ++i) {
        const char* a = argv[i];
        // An empty argument ends the options as well, its first character being the terminating
        // zero, and becomes the first job argument.
        if (a[0] != '-')
            break;
        if (std::strcmp(a, "--") == 0) {
            // The break skips the loop's own increment; without this step "--" itself would land
            // among the job arguments. Words after it are kept as they are, even with a dash in
            // front.
            ++i;
            break;
        }
        if (std::strcmp(a, "--console") == 0) {
            line.console = true;
        } else if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            line.help = true;
        } else if (std::strcmp(a, "--version") == 0) {
            line.version = true;
        } else if (std::strcmp(a, "--dir") == 0) {
            // The next argument is taken as the value whatever it looks like, so "--dir --all"
            // names a folder called "--all". Only the end of the list is an error.
            if (i + 1 >= argc) {
                line.error = QCoreApplication::translate("CommandLine", "--dir needs a folder");
                return line;
            }
            // The increment here and the loop's own one together step past the value, which would
            // otherwise be read as an option or as the first job word.
            line.dirBytes = argv[++i];
            line.dir = System::ArgumentText(line.dirBytes);
        } else if (std::strncmp(a, "--dir=", 6) == 0) {
            line.dirBytes = a + 6;
            line.dir = System::ArgumentText(line.dirBytes);
        } else if (std::strcmp(a, "--report") == 0) {
            if (i + 1 >= argc) {
                line.error = QCoreApplication::translate("CommandLine", "--report needs a file");
                return line;
            }
            // Since the value is taken unread, "--report -" works, although a lone "-" in an
            // option's place is refused as unknown.
            line.reportBytes = argv[++i];
            line.report = System::ArgumentText(line.reportBytes);
        } else if (std::strncmp(a, "--report=", 9) == 0) {
            line.reportBytes = a + 9;
            line.report = System::ArgumentText(line.reportBytes);
        } else if (std::strcmp(a, "--parallel") == 0 || std::strncmp(a, "--parallel=", 11) == 0) {
            // Index 10 is just past "--parallel", and the condition above leaves only a zero or
            // "=" there. "--parallel=" gives an empty value rather than null, so it goes to the
            // number check and does not swallow the next argument.
            const char* value = a[10] == '=' ? a + 11 : nullptr;
            if (!value) {
                if (i + 1 >= argc) {
                    line.error = QCoreApplication::translate("CommandLine",
                                                             "--parallel needs a number of scales");
                    return line;
                }
                value = argv[++i];
            }
            const std::optional<int> n = ParseInt32(value);
            // Zero is refused along with negative numbers, which keeps 0 in the field free to mean
            // that the option was not given.
            if (!n || *n < 1) {
                line.error = QCoreApplication::translate(
                                 "CommandLine",
                                 "--parallel wants a whole number of scales from 1, not "
                                 "\"%1\"")
                                 .arg(System::ArgumentText(value));
                return line;
            }
            line.parallel = *n;
        } else if (std::strcmp(a, "--all") == 0) {
            line.all = true;
        } else if (std::strcmp(a, "--quiet") == 0 || std::strcmp(a, "-q") == 0) {
            line.quiet = true;
        } else if (const ToolkitWord word = ReadToolkitWord(a); word != ToolkitWord::None) {
            // Nothing of a toolkit option is stored apart from platformChosen; the word is stepped
            // over here so that the job arguments begin at the right place.
            if (word == ToolkitWord::ValueFollows) {
                if (i + 1 >= argc) {
                    line.error = QCoreApplication::translate("CommandLine", "%1 needs a value")
                                     .arg(System::ArgumentText(a));
                    return line;
                }
                // In "-platform offscreen READ 1 0" the word "offscreen" would otherwise end the
                // options and shift the job triples by one.
                ++i;
            }
            // Compared after the dashes are evened out, so "--platform" counts as well.
            if (std::strcmp(ToolkitName(a), "-platform") == 0)
                line.platformChosen = true;
        } else {
            line.error =
                QCoreApplication::translate("CommandLine", "unknown option %1 (see --help)")
                    .arg(System::ArgumentText(a));
            return line;
        }
    }
    // The index stands at the first job word, or at argc when there were options alone. Each word
    // is copied, so the list does not depend on argv afterwards. Whether the words form whole
    // triples is not checked here.
    for (; i < argc; ++i)
        line.jobArguments << QByteArray(argv[i]);
    return line;
}

QString FolderPathOf(const QByteArray& bytes) {
    const QString decoded = System::ArgumentText(bytes);
    // Equality proves that the text names the same folder. Where names are UTF-8, the byte E9
    // standing alone decodes to U+FFFD and encodes back as EF BF BD, so the comparison fails and
    // the folder is reached by its bytes.
    if (System::ArgumentBytes(decoded) == bytes)
        return decoded;
    // Decoding would put U+FFFD for the bytes that are no character: another name, or none.
    return System::FolderReachedBy(bytes);
}

namespace {

// True when the text can stand in for the bytes without loss.
bool Decodes(const QByteArray& bytes) {
    return System::ArgumentBytes(System::ArgumentText(bytes)) == bytes;
}

}  // namespace

// Only the folder part can be replaced by another route; the file name has to survive decoding.
// For a folder "/srv/\xE9" and the file "out.json" the result is "/proc/self/fd/N/out.json".
QString ReportPathOf(const CommandLine& line) {
    if (Decodes(line.reportBytes))
        return line.report;
    // Splitting the bytes and not the text keeps the folder exactly as the system passed it.
    const qsizetype slash = line.reportBytes.lastIndexOf('/');
    const QByteArray name = line.reportBytes.mid(slash + 1);
    // Without a slash the whole argument is the file name, so there is no folder to reach in
    // another way.
    if (slash < 0 || !Decodes(name))
        return line.report;
    // A slash at index 0 would leave an empty folder name, so the root is written out.
    const QString folder =
        FolderPathOf(slash == 0 ? QByteArray("/") : line.reportBytes.left(slash));
    // A folder that cannot be opened is named as given, and refused as missing.
    return folder.isEmpty() ? line.report : QDir(folder).filePath(System::ArgumentText(name));
}

bool ReportNameDecodes(const CommandLine& line) {
    // With no slash lastIndexOf gives -1, and adding 1 makes mid start at 0, which tests the whole
    // argument. The folder is left out, so true does not mean that the entire path decodes.
    return Decodes(line.reportBytes.mid(line.reportBytes.lastIndexOf('/') + 1));
}

// Meant for reading, not for turning back into a name: a backslash in the name is not escaped, so
// a literal "\xE9" and the byte E9 look alike. Every turn moves on by at least one byte, so the
// loop ends on whatever bytes it is given.
QString ShownName(const QByteArray& bytes) {
    QString shown;
    for (qsizetype i = 0; i < bytes.size();) {
        // Where char is signed, bytes from 0x80 up would be negative and pass for ASCII in the
        // test below; the cast prevents that.
        const uchar lead = uchar(bytes[i]);
        // The high bits of a UTF-8 lead byte give the length of its character: 0xC3 gives 2, 0xE2
        // gives 3. Continuation bytes (0x80 to 0xBF) and bytes from 0xF8 up cannot start one and
        // give 0.
        const qsizetype length = lead < 0x80             ? 1
                                 : (lead & 0xE0) == 0xC0 ? 2
                                 : (lead & 0xF0) == 0xE0 ? 3
                                 : (lead & 0xF8) == 0xF0 ? 4
                                                         : 0;
        // A character cut off by the end fails here. In "caf\xE9!" the byte E9 asks for 3 bytes
        // from index 3 of 5, so it is shown as "\xE9" and the "!" follows as itself.
        if (length > 0 && i + length <= bytes.size()) {
            const QByteArray piece = bytes.mid(i, length);
            const QString character = System::ArgumentText(piece);
            // The lead byte only promises a length; the round trip checks the bytes after it. C3
            // 28 fails, giving "\xC3" and then "(".
            if (System::ArgumentBytes(character) == piece) {
                shown += character;
                i += length;
                continue;
            }
        }
        shown += QStringLiteral("\\x") +
                 QString::number(lead, 16).toUpper().rightJustified(2, QLatin1Char('0'));
        // One byte, not the promised length: the bytes after a bad lead may start valid characters
        // of their own.
        ++i;
    }
    return shown;
}

// The whole text is a single translation key, so changing any character of it loses its
// translation until the catalogues follow. No arg() is applied to the result, which lets
// %ProgramData% stand as plain text.
QString HelpText() {
    // Within 80 columns, in the language of the run; the manual page says the same at length.
    return QCoreApplication::translate(
        "CommandLine",
        "Usage: tarvonix [OPTIONS] [JOB KIND ARGUMENT]...\n"
        "Moves data between this computer and label-printing scales: finds the scales,\n"
        "converts and uploads products and messages, reads products and sales back,\n"
        "erases files.\n"
        "\n"
        "Options (before the first job):\n"
        "  --all          serve every scale found without asking, as if Autoload were\n"
        "                 at least their number (for unattended runs)\n"
        "  --console      run without a window (also when no display is available)\n"
        "  --dir DIR      working folder for the logs, settings and files (default: the\n"
        "                 folder that WorkingFolder.txt beside the program names,\n"
        "                 /opt/tarvonix or %ProgramData%\\tarvonix when installed; else\n"
        "                 the folder of the program)\n"
        "  -h, --help     this text\n"
        "  --parallel N   serve up to N scales at the same time (default: [Global]\n"
        "                 Parallel, else 1); serial scales on different ports too,\n"
        "                 while the items of one port or one address take turns\n"
        "  -q, --quiet    the console prints nothing on standard output unless it asks\n"
        "                 for the scales; errors and what fell short still go to\n"
        "                 standard error\n"
        "  --report FILE  at the end of the run, write what happened to FILE as one JSON\n"
        "                 document (see the manual page); - is standard output\n"
        "  --version      the version\n"
        "Qt's documented options (-platform NAME, -style NAME, -reverse, ...) may come\n"
        "too; any other word that starts with - before the first job ends the run\n"
        "(exit code 2).\n"
        "\n"
        "Jobs, any number, carried out as conversions, then upload, download, erase:\n"
        "  WRITE 1 FILE.csv    products CSV into products.dat, uploaded\n"
        "  WRITE 101 FILE.csv  products CSV into products.add, uploaded record by record\n"
        "  WRITE 5 FILE.csv    messages CSV into text.dat, uploaded\n"
        "  READ 1 0            the scales' products into Products.csv\n"
        "  READ 8 DATE|0       the scales' sales into Transact<scale>.csv, after sending\n"
        "                      DATE: the date as the regional settings write it,\n"
        "                      optionally with the time, or ISO 8601 in every locale\n"
        "                      (2026-12-15, 2026-12-15T14:30 or 2026-12-15T14:30:15);\n"
        "                      0 sends zeros\n"
        "  READ N 0            scale file N (1..11) as it is\n"
        "  ERASE N 0           erase scale file N (1..11)\n"
        "\n"
        "Every argument belongs to a whole triple; a job word in other than capitals, a\n"
        "kind that is not a whole number (or is -1) or a READ 8 date that is no date\n"
        "ends the run before anything is touched (exit code 2).\n"
        "\n"
        "More scales than Autoload (and no --all): the window waits for OK, the console\n"
        "asks on the terminal for their numbers (2 4, ranges such as 1-3, or all); an\n"
        "empty answer, q or the end of input cancels, and without a terminal the run\n"
        "ends (exit code 3).\n"
        "\n"
        "Without jobs the scales found are only listed: the window stays until it is\n"
        "closed, the console prints them; nothing but the logs is written (exit code 0,\n"
        "3 when none was found).\n"
        "\n"
        "Files in the working folder, their names matched under any case:\n"
        "  Scales.txt     optional list of scale addresses, one per line, instead of\n"
        "                 the network search; blank lines, blanks around an address and\n"
        "                 a UTF-8 byte order mark are ignored\n"
        "  Tarvonix.ini   the settings, [Global]: Autoload=N, up to how many scales are\n"
        "                 served without asking (default 1); Parallel=N, how many at the\n"
        "                 same time (default 1); SummarySeconds=N, how long the window\n"
        "                 shows what fell short (default 30, 0 closes at once);\n"
        "                 ArchiveDays=N, after how many days a run folder of archive/\n"
        "                 may go (default 30, 0 deletes instead of archiving);\n"
        "                 ArchiveRuns=N, how many of the newest run folders stay\n"
        "                 (default 30); CsvQuotes=auto|spreadsheet|literal, how double\n"
        "                 quotes in the CSV files are read (default auto). [Ports]\n"
        "                 COM1=/dev/ttyUSB0 maps a serial port, an empty value disables\n"
        "                 it. A wrong value ends the run (exit code 2)\n"
        "  Tv.log, Tvt.log  the logs\n"
        "  log.dat        the last command line\n"
        "  convert.log    the conversions' report\n"
        "  tarvonix.lock  held by the run: a second run against the same folder ends\n"
        "                 at once (exit code 2)\n"
        "  archive/       the files a scale gave in earlier runs, a folder for each run\n"
        "\n"
        "Signals: SIGTERM, SIGINT and SIGHUP are taken as closing the window. Before\n"
        "the jobs nothing is done (exit code 3); during them a file being read stops at\n"
        "its next block, one being sent goes to its end, and the run stops (exit code\n"
        "1). A second signal ends the program at once.\n"
        "\n"
        "Exit codes:\n"
        "  0  every job done on every chosen scale (a file a scale does not have is\n"
        "     reported absent)\n"
        "  1  a scale not reached, a transfer failed, a file incomplete or not saved,\n"
        "     an erase withheld, refused or unanswered, an item not attempted because\n"
        "     the link to the scale ended, a kind skipped, or the run stopped by\n"
        "     closing the window or a signal\n"
        "  2  an error: a file error, a WRITE file missing or unreadable, an invalid\n"
        "     argument, a setting out of its range, a result file that cannot be\n"
        "     written, or a working folder not writable or in use by another run\n"
        "  3  nothing served (no scale found, none chosen, or the window closed before\n"
        "     the jobs)\n");
}

}  // namespace tarvonix
