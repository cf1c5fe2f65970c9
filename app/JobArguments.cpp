/*
 * Checks the job arguments three at a time and words the first fault for the user.
 * JobArgumentsError walks the triples from the left and returns at the first bad one, with Fault
 * and ExpectedDate building its texts. ParseKind reads a kind both here and in
 * ProgramRun::RunJobs, so the check and the dispatch see the same number.
 */
#include "app/JobArguments.h"

#include <QFile>
#include <string_view>

#include "data/DateTimeFormat.h"
#include "data/Numbers.h"
#include "protocol/Receive.h"

namespace tarvonix {
namespace {

QString Fault(qsizetype index, const QByteArray& argument, const QString& why) {
    // The number goes in first and the two texts together, so a "%3" inside the argument itself is
    // not taken for a placeholder. Index 4 is shown as argument 5.
    return QStringLiteral("job argument %1 \"%2\": %3")
        .arg(index + 1)
        .arg(QFile::decodeName(argument), why);
}

// The form a READ 8 date takes in the user's regional settings, with an example.
QString ExpectedDate(const RegionalSettings& settings) {
    const DateTimeFormat format(settings.shortDateFormat, settings.longTimeFormat);
    std::string example;
    format.Append(example, DateTimeFields{2010, 3, 5, 14, 30, 15});
    return QStringLiteral(
               "the date as %1, optionally followed by the time as %2 (such as \"%3\"), "
               "or 0 for none")
        .arg(settings.shortDateFormat, settings.longTimeFormat,
             QString::fromLocal8Bit(example.data(), qsizetype(example.size())));
}

}  // namespace

int ParseKind(const QByteArray& text) {
    return ParseInt32(std::string_view(text.constData(), size_t(text.size()))).value_or(-1);
}

QString JobArgumentsError(const QList<QByteArray>& arguments, const RegionalSettings& settings) {
    qsizetype t = 0;
    for (; t + 3 <= arguments.size(); t += 3) {
        const QByteArray& word = arguments[t];
        if (word != "WRITE" && word != "READ" && word != "ERASE")
            return Fault(t, word,
                         QStringLiteral("not a job; the jobs are WRITE, READ and ERASE, in "
                                        "capitals"));
        const QByteArray& kind = arguments[t + 1];
        // Asks ParseInt32 directly because ParseKind gives -1 both for "abc" and for a typed "-1";
        // the check after this one catches the latter.
        if (!ParseInt32(std::string_view(kind.constData(), size_t(kind.size()))))
            return Fault(t + 1, kind, QStringLiteral("the kind is not a whole number"));
        if (ParseKind(kind) == -1)
            return Fault(t + 1, kind, QStringLiteral("the kind reads as -1, which is no kind"));
        // Only the last date is sent, but a wrong one anywhere says the caller is confused.
        if (word == "READ" && ParseKind(kind) == 8 &&
            !TransactionDateFromText(arguments[t + 2], settings))
            return Fault(t + 2, arguments[t + 2],
                         QString::fromLocal8Bit(InvalidDateMessage(arguments[t + 2])) +
                             QStringLiteral("; expected ") + ExpectedDate(settings));
    }
    // Four arguments leave t at 3, so the fault names argument 4. An empty list leaves nothing
    // over and passes.
    if (t < arguments.size())
        return Fault(t, arguments[t],
                     QStringLiteral("the last job is incomplete: every job takes three "
                                    "arguments, JOB KIND ARGUMENT"));
    return {};
}

}  // namespace tarvonix
