#include "jobs/ServeAtOnce.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QHostAddress>
#include <QHostInfo>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

#include "data/FileIO.h"
#include "data/WorkingFiles.h"
#include "link/SerialPort.h"
#include "protocol/ScaleFileNames.h"

namespace tarvonix {
namespace {

// What a scale on a worker thread shows: nothing on screen. Its pauses are slept as the run's
// view would, and a stop reaches it through the flag the job's thread keeps.
class WorkerView final : public JobView {
public:
    WorkerView(const JobView& main, const std::atomic_bool& stop) : main_(main), stop_(stop) {}

    void ShowMessage(const QString&) override {}
    void Pause(int milliseconds) override { main_.PauseWorker(milliseconds); }
    void ProcessEvents() override {}
    ProgressBar& Bar() override { return bar_; }
    bool StopRequested() const override { return stop_.load(std::memory_order_acquire); }

private:
    const JobView& main_;
    const std::atomic_bool& stop_;
    CountingBar bar_;
};

QString AddressKey(QHostAddress address) {
    bool isIpv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIpv4);
    if (isIpv4)
        address = QHostAddress(ipv4);  // "::ffff:127.0.0.2" is 127.0.0.2
    return QStringLiteral("ip:") + address.toString();
}

// What tells one scale apart from another, however the list spells it: two spellings of one
// address ("127.0.1.1", "127.000.001.001"), a host name and an address it resolves to, or two
// names of one serial device are one scale, which two workers must never serve at once. Lines
// that share any of these keys are one scale.
QStringList ScaleIdentity(const ScaleEntry& scale, QHash<QString, QList<QHostAddress>>& resolved) {
    if (!scale.IsSerial()) {
        // Parsed as the connection parses it.
        const QHostAddress address(scale.Host());
        if (!address.isNull())
            return {AddressKey(address)};
        const QString host = scale.Host().toLower();
        if (!resolved.contains(host))
            resolved.insert(host, QHostInfo::fromName(host).addresses());
        QStringList keys{QStringLiteral("host:") + host};
        for (const QHostAddress& each : resolved.value(host))
            keys << AddressKey(each);
        return keys;
    }
    const int port = scale.PortNumber();
    const QString device = port != 0 ? PortDevice(port) : QString();
    if (device.isEmpty())
        return {QStringLiteral("item:") + scale.item};
    const QString canonical = QFileInfo(device).canonicalFilePath();
    return {QStringLiteral("device:") + (canonical.isEmpty() ? device : canonical)};
}

// The lines of one scale, each group in list order, the groups in the order of their first line.
std::vector<std::vector<size_t>> GroupByScale(const std::vector<QStringList>& identities) {
    std::vector<size_t> parent(identities.size());
    for (size_t index = 0; index < parent.size(); ++index)
        parent[index] = index;
    const auto root = [&](size_t index) {
        while (parent[index] != index)
            index = parent[index] = parent[parent[index]];
        return index;
    };
    QHash<QString, size_t> lineOf;
    for (size_t index = 0; index < identities.size(); ++index) {
        for (const QString& key : identities[index]) {
            const auto found = lineOf.constFind(key);
            if (found == lineOf.cend()) {
                lineOf.insert(key, index);
                continue;
            }
            // The earlier line stays the group's root, so that groups keep list order.
            const size_t a = root(*found), b = root(index);
            if (a != b)
                parent[std::max(a, b)] = std::min(a, b);
        }
    }
    std::vector<std::vector<size_t>> groups;
    QHash<size_t, size_t> groupOf;
    for (size_t index = 0; index < identities.size(); ++index) {
        const size_t top = root(index);
        const auto found = groupOf.constFind(top);
        if (found != groupOf.cend()) {
            groups[*found].push_back(index);
        } else {
            groupOf.insert(top, groups.size());
            groups.push_back({index});
        }
    }
    return groups;
}

// One ticked scale's place in the job. A worker writes it; the job's thread reads it once
// its `done` flag is set (release, acquire).
struct Slot {
    const ScaleEntry* scale = nullptr;
    QString folder;  // where its files are received; empty when the job writes none
    bool served = false;
    ScaleOutcome outcome;
    std::optional<RunError> conversionError;
    std::exception_ptr error;
};

}  // namespace

void ServeAtOnce(JobRun& run, ScaleOutcome::Job job, const ScaleWork& work) {
    std::vector<Slot> slots;
    for (qsizetype index = 0; index < run.scales.size(); ++index) {
        const ScaleEntry& scale = run.scales[index];
        if (scale.ticked) {
            Slot slot;
            slot.scale = &scale;
            slot.outcome = ScaleOutcome::Unserved(job, scale.item, int(index));
            slots.push_back(std::move(slot));
        }
    }
    const int total = int(slots.size());
    if (total == 0)
        return;
    // Only the download writes files of its own into the folder.
    if (job == ScaleOutcome::Job::Download) {
        for (int i = 0; i < total; ++i) {
            slots[size_t(i)].folder = QDir(run.workingFolder)
                                          .filePath(QStringLiteral("scale%1").arg(i + 1) +
                                                    QLatin1String(TemporarySuffix));
            // Made new: whatever stands in its place (a link included) goes as what it is.
            RemoveEntry(slots[size_t(i)].folder);
            if (!QDir().mkdir(slots[size_t(i)].folder))
                throw FileError::FromText(Translated("Files", "Cannot create the folder \"%1\"")
                                              .arg(slots[size_t(i)].folder));
        }
    }

    std::vector<std::atomic_bool> done(slots.size());
    std::atomic_bool stop{false};
    std::atomic_int running{0};
    // The items of one scale (one address, one serial device) are served by one worker, one
    // after another in list order, as a run one after another serves them: two items on one
    // port take turns, and a scale listed twice never gets two uploads at once.
    std::vector<std::vector<size_t>> groups;
    {
        QHash<QString, QList<QHostAddress>> resolved;
        std::vector<QStringList> identities;
        for (const Slot& slot : slots)
            identities.push_back(ScaleIdentity(*slot.scale, resolved));
        groups = GroupByScale(identities);
    }
    // Each serial scale opens a port of its own; the process's port must not hold one of them.
    if (std::any_of(slots.cbegin(), slots.cend(),
                    [](const Slot& slot) { return slot.scale->IsSerial(); }))
        ClosePort();

    const QString state = JobState(job);
    run.view.ShowScalesServed(state, 0, total, nullptr);

    const auto serve = [&](Slot& mine) {
        if (!stop.load(std::memory_order_acquire)) {
            WorkerView view(run.view, stop);
            JobRun scaleRun(mine.folder.isEmpty() ? run.workingFolder : mine.folder, run.settings,
                            view);
            scaleRun.plan = run.plan;
            scaleRun.scalePort = run.scalePort;
            scaleRun.outcomes = run.outcomes;  // what earlier jobs did: the erase asks
            scaleRun.ownSerialPort = true;
            scaleRun.finalFolder = run.workingFolder;
            scaleRun.heldFiles = run.heldFiles;
            mine.served = true;
            running.fetch_add(1, std::memory_order_relaxed);
            try {
                ServeScale(scaleRun, *mine.scale, work, mine.outcome);
            } catch (...) {
                mine.error = std::current_exception();
                stop.store(true, std::memory_order_release);
            }
            running.fetch_sub(1, std::memory_order_relaxed);
            mine.conversionError = scaleRun.conversionError;
        }
        done[size_t(&mine - slots.data())].store(true, std::memory_order_release);
    };
    // As many workers as scales may be served at once, each taking the next scale's items.
    const int workers = std::min(run.parallel, int(groups.size()));
    std::atomic_size_t nextGroup{0};
    const auto takeScales = [&] {
        for (size_t group = nextGroup++; group < groups.size(); group = nextGroup++) {
            for (const size_t index : groups[group])
                serve(slots[index]);
        }
    };
    // A thread each: a scale's work is blocking code over its link, as when served alone.
    QThreadPool pool;
    pool.setMaxThreadCount(workers);
    for (int worker = 0; worker < workers; ++worker)
        pool.start(takeScales);

    // The job's thread keeps the view painted and tells of each scale as it finishes.
    std::vector<bool> told(slots.size(), false);
    run.progress.ScalesAtOnce(0, 0, total);
    int doneShown = 0, runningShown = 0;
    for (int shown = 0; shown < total;) {
        // A look every 20 ms is as often as the window needs its events run, and a scale's work
        // takes seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        for (size_t index = 0; index < slots.size(); ++index) {
            if (told[index] || !done[index].load(std::memory_order_acquire))
                continue;
            told[index] = true;
            ++shown;
            const Slot& slot = slots[index];
            run.view.ShowScalesServed(state, shown, total, slot.served ? &slot.outcome : nullptr);
        }
        // Never more under way than scales not yet told of, in whatever order the counts are
        // seen.
        const int nowRunning = std::min(running.load(std::memory_order_relaxed), total - shown);
        if (shown != doneShown || nowRunning != runningShown) {
            doneShown = shown;
            runningShown = nowRunning;
            run.progress.ScalesAtOnce(shown, nowRunning, total);
        }
        run.view.ProcessEvents();
        if (run.view.StopRequested())
            stop.store(true, std::memory_order_release);
    }
    pool.waitForDone();
    run.progress.EndJob();

    // A scale's files were received into its own folder; what is told of them names the place
    // they end up in.
    const auto finalPaths = [&](const Slot& slot, const Wording& text) {
        if (slot.folder.isEmpty())
            return text;
        return Wording(QString(text.Logged()).replace(slot.folder, run.workingFolder),
                       QString(text.Shown()).replace(slot.folder, run.workingFolder));
    };
    std::exception_ptr firstError;
    for (Slot& slot : slots) {
        if (!slot.served)
            continue;
        for (FileOutcome& file : slot.outcome.files)
            file.error = finalPaths(slot, file.error);
        run.outcomes << slot.outcome;
        if (slot.conversionError && !run.conversionError) {
            RunError moved(slot.conversionError->bytes(), slot.conversionError->text());
            moved.SetContext(finalPaths(slot, slot.conversionError->Context()));
            run.conversionError = moved;
        }
        if (slot.error && !firstError)
            firstError = slot.error;
    }
    // In list order, so that a later scale's file replaces an earlier one's as it would have.
    // A scale that received its sales replaced "Transact.dat" before the export renamed it
    // away: an earlier scale's is gone then too.
    WorkingFolderNames working(run.workingFolder);  // listed once for all the moves
    for (const Slot& slot : slots) {
        if (slot.folder.isEmpty())
            continue;
        const bool sales = std::any_of(
            slot.outcome.files.cbegin(), slot.outcome.files.cend(), [](const FileOutcome& file) {
                return file.kind == TransactionsFile || file.kind == TransactionsCopyFile;
            });
        if (sales)
            working.Remove(WorkingFile::ReceivedTransactions);
        MoveFilesInto(slot.folder, working);
    }
    if (firstError)
        std::rethrow_exception(firstError);
}

}  // namespace tarvonix
