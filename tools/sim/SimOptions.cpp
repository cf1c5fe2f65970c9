/*
 * Turns the command line into simulator options and holds the help text that describes them. All
 * options are registered first, parsed in one go and then checked: numbers, addresses, refusal
 * rules, and last the combinations that exclude each other. The first failure sets the error text
 * and returns at once, with the options filled only in part, so a caller has to look at the error
 * before using them.
 */
#include "tools/sim/SimOptions.h"

#include <QCommandLineParser>

#include <algorithm>
#include <limits>
#include <type_traits>

namespace tarvonix {

namespace {

// Reads a whole decimal number within [low, high].
bool ReadNumber(const QString& text, qint64 low, qint64 high, qint64& value) {
    // The whole text must be a number: "12x", an empty text and one too big for 64 bits all fail.
    // Base 10 makes "010" ten and refuses "0x10". `value` is overwritten even on failure, so it
    // counts only after a true result.
    bool ok = false;
    value = text.toLongLong(&ok, 10);
    return ok && value >= low && value <= high;
}

// Reads a byte written in hex, with or without "0x".
bool ReadHexByte(QString text, quint8& value) {
    // One prefix is removed at most: "0x46" and "46" both give 70, while "0x" leaves an empty text
    // that the digit test refuses.
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        text.remove(0, 2);
    // toUInt would also take signs, spaces and a second "0x".
    const bool digits = !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        // Plain ranges, because QChar::isDigit would also accept the digits of other scripts.
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
    bool ok = false;
    // The length is not limited, just the result: "0FF" is 255 and passes, "100" is 256 and fails,
    // and more than 32 bits clears `ok`. `value` is written on success alone, so a default in it
    // survives a bad text.
    const uint number = text.toUInt(&ok, 16);
    if (!digits || !ok || number > 0xFF)
        return false;
    value = quint8(number);
    return true;
}

}  // namespace

// The limits and defaults in this text are typed by hand and not taken from the code. The 16384 of
// --block, for one, stands here and again in ParseSimOptions, so a changed range has to be changed
// in both places.
QString SimHelpText() {
    return QStringLiteral(
        "Usage: tarvonix-sim [options]\n"
        "A label-printing scale that speaks the tarvonix protocol, for tests and trials.\n"
        "One process is one scale, or one scale per address of --address. It prints\n"
        "\"ready\" on standard output once it listens (on every address) and ends cleanly\n"
        "on SIGINT or SIGTERM.\n"
        "\n"
        "Links:\n"
        "  --address A[,B...]   IPv4 address of the TCP server (default 127.0.0.2). Several\n"
        "                       addresses, separated by commas, are as many scales in one\n"
        "                       process, each with its own TCP server on port P, its own\n"
        "                       files, sales and request counts; the other options apply\n"
        "                       to each. Not with --discovery or --serial, which serve one.\n"
        "  --port P             TCP port, and UDP port of --discovery (default 5001)\n"
        "  --no-tcp             no TCP server: a scale that refuses connections\n"
        "  --discovery          also answer the discovery request F8 55 CE 01 00 00 00 00 on\n"
        "                       UDP port P. The socket listens on every address (shared, so\n"
        "                       several simulators hear one broadcast) and answers from A.\n"
        "                       Use it only inside a network namespace of its own; without\n"
        "                       it the simulator binds A alone.\n"
        "  --discovery-length N bytes in the discovery answer (default 34); from 19 bytes on\n"
        "                       it is a whole frame, shorter answers are cut from one\n"
        "  --mode M             the mode byte at offset 16 of the answer (default 1)\n"
        "  --discovery-repeat N answer each discovery request N times (default 1)\n"
        "  --discovery-interval MS  that many milliseconds apart (default 0: at once)\n"
        "  --serial PATH        also serve a pseudo-terminal in raw mode; PATH becomes a\n"
        "                       symbolic link to its other side (removed at exit)\n"
        "  --baud B             pace the serial line at B baud, 10 bits per byte, both\n"
        "                       ways: a request counts as come once the line could have\n"
        "                       carried it (default: no pacing)\n"
        "\n"
        "Files:\n"
        "  --files DIR          the scale's files (default: an empty temporary folder that\n"
        "                       is removed at exit). Names as the program stores them:\n"
        "                       1 Products.dat, 2 Format.dat, 3 Barcode.dat, 4 Logo.dat,\n"
        "                       5 Text.dat, 6 Keyboard.dat, 7 Summary.dat, 8 Transact.dat,\n"
        "                       9 Products.dat, 10 DateTime.dat, 11 Transact.dat; matched\n"
        "                       without regard to case. With several addresses each scale\n"
        "                       has a folder within DIR named by its address (made when\n"
        "                       missing), or within the temporary folder.\n"
        "  --block N            data bytes per block of command 133 (default 1024, at most\n"
        "                       16384; a serial reader takes 2000 bytes, so keep N <= 1987\n"
        "                       there)\n"
        "  --sales N            write N valid 50-byte sales records to Transact.dat at start\n"
        "                       (of every scale)\n"
        "\n"
        "Commands:\n"
        "  0    the discovery answer, on every link\n"
        "  128  opens an exchange; answered with its own code\n"
        "  129  deletes the files of its mask (bit k-1 for file k); answered with its code\n"
        "  130  writes a block: files 1 to 11 by block number (block 1 starts the file anew,\n"
        "       the same block again replaces itself), file 101 merges each record into\n"
        "       Products.dat by PLU (replaced where it stands, or appended), file 0 writes\n"
        "       the six date bytes to DateTime.dat whatever its count field says. The reply\n"
        "       holds code 82 hex, or 43 hex (\"C\") when refused; other files are refused.\n"
        "  133  reads block N of a file: code 85 hex, file, number of blocks, block number,\n"
        "       data count, data; code 46 hex (\"F\") for a file or block that does not\n"
        "       exist. An empty file has no blocks, so it reads as \"F\".\n"
        "  Others are answered with their own code. Frames with a wrong CRC are ignored.\n"
        "\n"
        "Faults (requests are counted from 1 on each TCP connection, and again from each\n"
        "command 128, which is how an exchange starts on the serial line too):\n"
        "  --refuse FILE:N      answer 43 hex to the N-th frame of that file: block N for\n"
        "                       files 1 to 11, the N-th frame for files 0 and 101 (records);\n"
        "                       may be given more than once. The frame is not stored.\n"
        "  --refuse-code HEX    the reply code of --refuse instead of 43, in hex with or\n"
        "                       without 0x, from 0 to FF (46 answers \"F\")\n"
        "  --refuse-erase       answer 43 hex to command 129 and erase nothing\n"
        "  --silent-after N     answer nothing after the N-th request\n"
        "  --drop-after N       close the connection after answering the N-th request\n"
        "                       (0: at once); a serial line keeps quiet until the next 128\n"
        "  --split              send each reply in two pieces 50 ms apart; the first holds\n"
        "                       at least the header and the length field\n"
        "  --split-gap MS       the pause between those pieces (default 50)\n"
        "  --garbage-after N    answer with random bytes after the N-th request, as many as\n"
        "                       the right reply, never starting with the frame header\n"
        "  --seed S             seed of those bytes; each exchange starts the same sequence\n"
        "  --bad-crc-after N    after the N-th request, send every reply with both CRC bytes\n"
        "                       inverted and otherwise as it would be (0: every reply)\n"
        "  --misnumber-after N  after the N-th request, a block read with 133 names the next\n"
        "                       block number in an otherwise sound reply\n"
        "  --other-file-after N after the N-th request, replies to 130 and 133 (blocks,\n"
        "                       acknowledgements, \"F\") name the next file number in an\n"
        "                       otherwise sound frame\n"
        "  --stream-after N     answer the request after the N-th with bytes without end: a\n"
        "                       frame header whose length field claims 65535 bytes, then\n"
        "                       random bytes, until the connection ends\n"
        "  --delay MS           wait MS milliseconds before every reply\n"
        "\n"
        "  --log FILE           one line per request received: time, link, frame in hex;\n"
        "                       with several addresses the link starts with the scale's\n"
        "                       address, as in \"127.0.7.2 tcp 127.0.0.1:40312\"\n"
        "  --help               this text\n");
}

ParsedSimOptions ParseSimOptions(const QStringList& arguments) {
    ParsedSimOptions parsed;
    // Refers into `parsed`, so an early return hands back whatever was filled in up to then.
    SimOptions& o = parsed.options;
    QCommandLineParser parser;
    // Reads "-port" as "--port"; the parser's default would take it as the bundled one-letter
    // options p, o, r and t.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Registers an option and returns it, to serve later as the key for isSet and value. Setting a
    // value name is what makes the parser expect a value after the option.
    const auto valued = [&](const char* name) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setValueName(QStringLiteral("value"));
        parser.addOption(option);
        return option;
    };
    // Having no value name, such an option is a plain switch, and "--split=1" is a parse error.
    const auto flag = [&](const char* name) {
        QCommandLineOption option(QString::fromLatin1(name));
        parser.addOption(option);
        return option;
    };
    // Registration has to come before the parse, which fails on a name it does not know. A new
    // option needs its line here, its check below and its entry in the help text.
    const auto address = valued("address"), port = valued("port"),
               discoveryLength = valued("discovery-length"), mode = valued("mode"),
               serial = valued("serial"), baud = valued("baud"), files = valued("files"),
               block = valued("block"), sales = valued("sales"), refuse = valued("refuse"),
               silentAfter = valued("silent-after"), dropAfter = valued("drop-after"),
               garbageAfter = valued("garbage-after"), seed = valued("seed"),
               misnumberAfter = valued("misnumber-after"), streamAfter = valued("stream-after"),
               otherFileAfter = valued("other-file-after"), badCrcAfter = valued("bad-crc-after"),
               refuseCode = valued("refuse-code"), splitGap = valued("split-gap"),
               discoveryRepeat = valued("discovery-repeat"),
               discoveryInterval = valued("discovery-interval"), delay = valued("delay"),
               log = valued("log");
    const auto noTcp = flag("no-tcp"), discovery = flag("discovery"), split = flag("split"),
               refuseErase = flag("refuse-erase"), help = flag("help");

    // Unlike process(), parse() neither prints nor ends the program, so unknown options and
    // missing values come back as text for the caller to report.
    if (!parser.parse(arguments)) {
        parsed.error = parser.errorText();
        return parsed;
    }
    // A stray word often comes from a space in a list: "--address A, B" leaves "B" here. Ignoring
    // it would start fewer scales than were asked for.
    if (!parser.positionalArguments().isEmpty()) {
        parsed.error =
            QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first());
        return parsed;
    }
    // The checks below run all the same, so "--help --port 0" returns with both the help mark and
    // an error set.
    parsed.help = parser.isSet(help);

    // Upper limit of the request counts, which keeps them within an int.
    constexpr qint64 IntMax = std::numeric_limits<int>::max();
    // Holds the full 64-bit number until its range is checked, so that nothing is narrowed too
    // early.
    qint64 value = 0;
    // Reads a number option into `target` when given; false (with the error set) if wrong.
    const auto number = [&](const QCommandLineOption& option, qint64 low, qint64 high,
                            auto& target) {
        // An option left out is no error and does not touch `target`, which is how the initial
        // values of the options act as defaults.
        if (!parser.isSet(option))
            return true;
        // When an option is repeated, value() gives the last one: "--port 6000 --port 6001" means
        // 6001.
        if (!ReadNumber(parser.value(option), low, high, value)) {
            // The first name is the one registered, without dashes, giving for instance "--port
            // wants a number from 1 to 65535".
            parsed.error = QStringLiteral("--%1 wants a number from %2 to %3")
                               .arg(option.names().first())
                               .arg(low)
                               .arg(high);
            return false;
        }
        // The cast takes its type from the field passed in. It checks nothing itself, so the range
        // given at the call must fit that field.
        target = std::remove_reference_t<decltype(target)>(value);
        return true;
    };
    // Kept apart as 64 bits because seeds go up to 4294967295, beyond what an int holds.
    qint64 seedValue = 0;
    // The chain stops at the first wrong number, so one error is reported, in the order of these
    // calls and not that of the command line. The 65507 is the largest UDP payload over IPv4:
    // 65535 less 20 bytes of IP header and 8 of UDP header.
    if (!number(port, 1, 65535, o.port) ||
        !number(discoveryLength, 0, 65507, o.scale.discoveryLength) ||
        !number(mode, 0, 255, o.scale.mode) || !number(baud, 1, 4000000, o.baud) ||
        !number(block, 1, 16384, o.scale.blockSize) || !number(sales, 0, 1000000, o.sales) ||
        !number(silentAfter, 0, IntMax, o.faults.silentAfter) ||
        !number(dropAfter, 0, IntMax, o.faults.dropAfter) ||
        !number(garbageAfter, 0, IntMax, o.faults.garbageAfter) ||
        !number(misnumberAfter, 0, IntMax, o.faults.misnumberAfter) ||
        !number(otherFileAfter, 0, IntMax, o.faults.otherFileAfter) ||
        !number(streamAfter, 0, IntMax, o.faults.streamAfter) ||
        !number(badCrcAfter, 0, IntMax, o.faults.badCrcAfter) ||
        !number(splitGap, 0, 600000, o.faults.splitGapMs) ||
        !number(discoveryRepeat, 1, 10000000, o.discoveryRepeat) ||
        !number(discoveryInterval, 0, 600000, o.discoveryIntervalMs) ||
        !number(seed, 0, 0xFFFFFFFFLL, seedValue) || !number(delay, 0, 600000, o.faults.delayMs))
        return parsed;
    // Without --seed this stores 0, and seedGiven is what tells that from a chosen 0.
    o.faults.seed = quint32(seedValue);
    o.seedGiven = parser.isSet(seed);

    if (parser.isSet(address)) {
        // Empty parts are kept, so a doubled or trailing comma gives an empty item, which is no
        // IPv4 address and fails below.
        const QStringList items = parser.value(address).split(QLatin1Char(','));
        // The given list replaces the default address instead of adding to it.
        o.addresses.clear();
        for (const QString& item : items) {
            // Parses the text without looking up names, so a host name fails just as an IPv6
            // address does.
            const QHostAddress one(item);
            if (one.protocol() != QAbstractSocket::IPv4Protocol) {
                parsed.error = items.size() == 1
                                   ? QStringLiteral("--address wants an IPv4 address")
                                   : QStringLiteral(
                                         "--address wants IPv4 addresses separated by commas, "
                                         "not \"%1\"")
                                         .arg(item);
                return parsed;
            }
            // Two scales on one address would need the same TCP port. The parsed addresses are
            // compared, not their spelling.
            if (o.addresses.contains(one)) {
                parsed.error = QStringLiteral("--address names %1 twice").arg(item);
                return parsed;
            }
            o.addresses.append(one);
        }
    }
    // values() returns all occurrences, where value() would give the last one alone, so repeated
    // rules add up.
    for (const QString& rule : parser.values(refuse)) {
        const QStringList parts = rule.split(QLatin1Char(':'));
        qint64 file = 0;
        qint64 frame = 0;
        // The count is tested first, so a rule without a colon never reaches parts[1]. "1:2" means
        // file 1, frame 2; "1:0" fails because frames count from 1, and "1:2:3" has a part too
        // many.
        if (parts.size() != 2 || !ReadNumber(parts[0], 0, 255, file) ||
            !ReadNumber(parts[1], 1, 65535, frame)) {
            parsed.error = QStringLiteral("--refuse wants FILE:N, such as 1:2");
            return parsed;
        }
        // The ranges above make both casts exact. Whether the scale knows the file is not checked
        // here: "200:1" is accepted.
        o.scale.refusals.append({int(file), int(frame)});
    }
    // isSet comes first, so the default code stays in place when the option is left out.
    if (parser.isSet(refuseCode) && !ReadHexByte(parser.value(refuseCode), o.scale.refuseCode)) {
        parsed.error = QStringLiteral("--refuse-code wants a hex number from 0 to FF, such as 46");
        return parsed;
    }
    // Switches are assigned whether given or not, so the initial values of these fields do not
    // matter; --no-tcp is the one that is inverted.
    o.scale.refuseErase = parser.isSet(refuseErase);
    o.tcp = !parser.isSet(noTcp);
    o.discovery = parser.isSet(discovery);
    o.faults.split = parser.isSet(split);
    // value() gives an empty string for an option left out as well as for one given empty, so
    // "--log=" equals no --log.
    o.serialPath = parser.value(serial);
    o.filesDir = parser.value(files);
    o.logPath = parser.value(log);
    // isSet tells the two cases apart: "--serial=" is an error, while no --serial means no serial
    // line.
    if (parser.isSet(serial) && o.serialPath.isEmpty()) {
        parsed.error = QStringLiteral("--serial wants a path");
        return parsed;
    }
    // A broadcast or a serial line reaches one scale; which one would be a guess.
    if (o.addresses.size() > 1 && (o.discovery || parser.isSet(serial))) {
        parsed.error =
            QStringLiteral("--%1 serves one scale: give --address one address")
                .arg(o.discovery ? QStringLiteral("discovery") : QStringLiteral("serial"));
        return parsed;
    }
    return parsed;
}

}  // namespace tarvonix
