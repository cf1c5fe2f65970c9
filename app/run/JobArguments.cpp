/*
 * Turns the job arguments, taken three at a time as job, kind and argument, into a plan of
 * imports, reads and erases, or into a message naming the first argument at fault. One pass over
 * the triples both checks and plans, so JobArgumentsError and PlanJobs accept exactly the same
 * input: the first returns the message, the second throws it. That pass never touches the disk.
 * WriteFilesError does so later, opening the files of a finished plan. Throughout, an empty string
 * means no fault.
 */
#include "app/run/JobArguments.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <string_view>

#include "app/system/System.h"
#include "data/CSV.h"
#include "data/DateTimeFormat.h"
#include "data/Numbers.h"
#include "data/RunError.h"
#include "protocol/ScaleCommands.h"
#include "protocol/ScaleFileNames.h"

namespace tarvonix {
namespace {

// Takes the index from 0 and reports it from 1, so index 0 reads as argument 1. The argument and
// the reason go in by one arg() call: a "%3" inside the user's text stays as typed instead of
// being replaced by the reason.
QString Fault(qsizetype index, const QByteArray& argument, const QString& why) {
    return QCoreApplication::translate("JobArguments", "job argument %1 \"%2\": %3")
        .arg(index + 1)
        .arg(System::ArgumentText(argument), why);
}

// A date or time format as people read it: "dd.MM.yyyy" is "ДД.ММ.ГГГГ" in Russian.
QString ReadableFormat(QString format) {
    // The two strings are matched by position: the letter at index 0 here is shown as the letter
    // at index 0 of the translation, so their order must not change on one side alone.
    static const QString letters = QStringLiteral("dMyHhms");
    //: The letters of a date format for day, month, year, hour (24), hour (12), minute, second.
    const QString shown = QCoreApplication::translate("JobArguments", "dMyHhms");
    // A translation of another length cannot be paired letter by letter, and a shorter one would
    // be indexed past its end; the format is then shown untranslated.
    if (shown.size() != letters.size())
        return format;
    for (QChar& c : format) {
        // Separators such as "." and ":" are not among the letters and stay as they are.
        if (const qsizetype at = letters.indexOf(c); at >= 0)
            c = shown[at];
    }
    return format;
}

// The forms a READ 8 date takes: as the user's regional settings write it, with an example, and
// ISO 8601, which is read the same in every locale.
QString ExpectedDate(const RegionalSettings& settings) {
    const DateTimeFormat format(settings.shortDateFormat, settings.longTimeFormat);
    std::string example;
    // The sample is written by the same formatter that parses the argument, so it follows the
    // user's settings: with dd.MM.yyyy its date part is 05.03.2010.
    format.Append(example, DateTimeFields{2010, 3, 5, 14, 30, 15});
    return QCoreApplication::translate(
               "JobArguments",
               "the date as %1, optionally followed by the time as %2 (such as \"%3\"), "
               "or as yyyy-MM-dd, optionally followed by T and the time as HH:mm[:ss] (such as "
               "\"2010-03-05T14:30:15\"), or 0 for none")
        .arg(ReadableFormat(settings.shortDateFormat), ReadableFormat(settings.longTimeFormat),
             QString::fromLocal8Bit(example.data(), qsizetype(example.size())));
}

}  // namespace

QByteArray InvalidDateMessage(const QByteArray& text) {
    return "'" + text + "' is not a valid date and time";
}

// Tells three results apart: six zeros for no date, six filled bytes for a date that was read, and
// nullopt for text in neither form. Callers must test for nullopt, since zeros are a valid answer.
std::optional<std::array<quint8, 6>> TransactionDateFromText(const QByteArray& text,
                                                             const RegionalSettings& settings) {
    std::array<quint8, 6> bytes{};
    if (text.isEmpty() || text == "0")
        return bytes;
    const std::string_view view(text.constData(), size_t(text.size()));
    // ISO first, so that its form names the same day under any regional settings.
    auto fields = DateTimeFormat::ParseIso(view);
    // The regional formats get their turn only after ISO has failed, so they cannot reinterpret a
    // text that ISO accepts.
    if (!fields)
        fields = DateTimeFormat(settings.shortDateFormat, settings.longTimeFormat).Parse(view);
    if (!fields)
        return std::nullopt;
    // The order is year, month, day, hour, minute, second, with the century dropped so that the
    // year fits a byte: 2010-03-05T14:30:15 becomes 10, 3, 5, 14, 30, 15.
    bytes = {quint8(fields->year % 100), quint8(fields->month),  quint8(fields->day),
             quint8(fields->hour),       quint8(fields->minute), quint8(fields->second)};
    return bytes;
}

// The result alone cannot tell a text that is no number from a literal "-1"; a caller that needs
// the difference has to parse the text itself, as Plan does.
int ParseKind(const QByteArray& text) {
    return ParseInt32(std::string_view(text.constData(), size_t(text.size()))).value_or(-1);
}

namespace {

// Checks the triples and, while they are sound, fills `planned`: each date is parsed once.
QString Plan(const QList<QByteArray>& arguments,
             const RegionalSettings& settings,
             JobArgumentsPlan& planned) {
    JobPlan& plan = planned.plan;
    qsizetype t = 0;
    // Takes whole triples only and leaves t at the first argument left over. With seven arguments
    // it handles those at 0 and 3 and stops at t = 6, so argument 7 is the one reported below.
    for (; t + 3 <= arguments.size(); t += 3) {
        const QByteArray& word = arguments[t];
        // The comparison is exact, so "read" is refused. Past this point a word that is neither
        // WRITE nor READ must be ERASE, which the last branch below relies on.
        if (word != "WRITE" && word != "READ" && word != "ERASE")
            return Fault(
                t, word,
                QCoreApplication::translate("JobArguments",
                                            "not a job; the jobs are WRITE, READ and ERASE, in "
                                            "capitals"));
        const QByteArray& kindText = arguments[t + 1];
        // Parsed here as well as in ParseKind, so that "abc" and "-1" get different messages
        // although ParseKind returns -1 for both.
        if (!ParseInt32(std::string_view(kindText.constData(), size_t(kindText.size()))))
            return Fault(
                t + 1, kindText,
                QCoreApplication::translate("JobArguments", "the kind is not a whole number"));
        const int kind = ParseKind(kindText);
        if (kind == -1)
            return Fault(t + 1, kindText,
                         QCoreApplication::translate("JobArguments",
                                                     "the kind reads as -1, which is no kind"));
        // A kind the program cannot carry out would otherwise pass for a job done.
        if (word == "WRITE" && kind != ProductsFile && kind != TextsFile &&
            kind != ProductAdditionsFile)
            return Fault(t + 1, kindText,
                         QCoreApplication::translate(
                             "JobArguments",
                             "WRITE takes the kind 1 (products), 5 (messages) or 101 "
                             "(product additions)"));
        // READ and ERASE share one rule: the kind must have a scale file name.
        if (word != "WRITE" && !ScaleFileName(kind))
            return Fault(t + 1, kindText,
                         QCoreApplication::translate("JobArguments",
                                                     "%1 takes a scale file number from %2 to %3")
                             .arg(QString::fromLatin1(word))
                             .arg(FirstScaleFile)
                             .arg(LastScaleFile));
        const QByteArray& third = arguments[t + 2];
        if (word == "WRITE") {
            // The position is that of the path, the third of its triple, counted from 1: the
            // triple at t = 3 gives 6.
            planned.imports << ImportRequest{kind, System::ArgumentText(third), t + 3};
            plan.upload = true;
        } else if (word == "READ") {
            // Only this kind has its third argument examined; for other reads, and for ERASE, it
            // may hold anything. In the message "%2" is filled before "%1", so that a "%2" typed
            // by the user is not expanded.
            if (kind == TransactionsFile) {
                // Only the last date is sent, but a wrong one anywhere says the caller is confused.
                const auto date = TransactionDateFromText(third, settings);
                // The argument is named before: a translation may leave it out here, so no
                // arg(), which would warn of it.
                if (!date)
                    return Fault(
                        t + 2, third,
                        QCoreApplication::translate(
                            "JobArguments", "'%1' is not a valid date and time; expected %2")
                            .replace(QLatin1String("%2"), ExpectedDate(settings))
                            .replace(QLatin1String("%1"), System::ArgumentText(third)));
                plan.transactionDate = *date;
            }
            // Kinds are kept in the order given, and a repeated one is added again.
            plan.readKinds << kind;
        } else {
            plan.eraseKinds << kind;
        }
    }
    // Reached only when every whole triple is sound, so a fault in an earlier triple is reported
    // before an incomplete end.
    if (t < arguments.size())
        return Fault(
            t, arguments[t],
            QCoreApplication::translate("JobArguments",
                                        "the last job is incomplete: every job takes three "
                                        "arguments, JOB KIND ARGUMENT"));
    return {};
}

}  // namespace

// Stops at the first faulty file in argument order. The two output pointers may be null, and what
// they point to is left unchanged when no file is at fault. A file with the wrong column separator
// is refused too.
QString WriteFilesError(const JobArgumentsPlan& planned, QString* windowText, QString* path) {
    for (const ImportRequest& import : planned.imports) {
        const QFileInfo info(import.path);
        QString why;
        bool wrongSeparator = false;
        // The tests run from cheap to deep, each relying on the one before: the contents are
        // looked at only once the file is known to exist, to be regular and to open.
        if (!info.exists())
            why = QCoreApplication::translate("JobArguments", "the file does not exist");
        else if (!info.isFile())
            why = QCoreApplication::translate("JobArguments", "not a regular file");
        else if (QFile file(import.path); !file.open(QIODevice::ReadOnly))
            why = QCoreApplication::translate("JobArguments", "the file cannot be read: ") +
                  file.errorString();
        else if (HasOnlyCrLineEnds(import.path))
            why = QCoreApplication::translate("RunError", CrOnlyLineEnds);
        else if (const Wording separator = WrongSeparator(import.path); !separator.isEmpty()) {
            why =
                QCoreApplication::translate("RunError", WrongSeparatorText).arg(separator.Shown());
            // This message contains the separator found, so it has no fixed text to compare with
            // later; the flag carries the cause to the window text.
            wrongSeparator = true;
        }
        if (why.isEmpty())
            continue;
        if (path)
            *path = import.path;
        // The window has four wordings, chosen in order: CR line ends, wrong separator, present
        // but unreadable, and missing. A folder given as the path falls under the third.
        if (windowText) {
            *windowText =
                why == QCoreApplication::translate("RunError", CrOnlyLineEnds)
                    ? QCoreApplication::translate("JobArguments",
                                                  "В файле «%1» строки разделены только знаком CR: "
                                                  "сохраните его с CR LF или LF")
                          .arg(import.path)
                : wrongSeparator
                    ? QCoreApplication::translate(
                          "JobArguments",
                          "В файле «%1» столбцы разделены не знаком «;»: сохраните его с "
                          "разделителем полей «;»")
                          .arg(import.path)
                : info.exists()
                    ? QCoreApplication::translate("JobArguments", "Не удалось прочитать файл «%1»")
                          .arg(import.path)
                    : QCoreApplication::translate("JobArguments", "Файл \"%1\" не найден")
                          .arg(import.path);
        }
        // The position already counts from 1, so nothing is added to it here, unlike in Fault.
        return QCoreApplication::translate("JobArguments", "job argument %1 \"%2\": %3")
            .arg(import.position)
            .arg(import.path, why);
    }
    return {};
}

QString JobArgumentsError(const QList<QByteArray>& arguments, const RegionalSettings& settings) {
    // Plan needs somewhere to put its result; here only the message matters.
    JobArgumentsPlan unused;
    return Plan(arguments, settings, unused);
}

JobArgumentsPlan PlanJobs(const QList<QByteArray>& arguments, const RegionalSettings& settings) {
    JobArgumentsPlan planned;
    const QString invalid = Plan(arguments, settings, planned);
    // A plan filled up to the faulty triple is dropped with the throw, so callers never receive a
    // partial one.
    if (!invalid.isEmpty())
        throw RunError::FromText(invalid);
    return planned;
}

}  // namespace tarvonix
