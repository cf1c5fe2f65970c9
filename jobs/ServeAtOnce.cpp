#include "jobs/ServeAtOnce.h"

#include <QDir>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

#include "data/FileIO.h"
#include "data/WorkingFiles.h"
#include "jobs/ScaleIdentity.h"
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

// What the workers and the job's thread share while the scales are served.
struct Shared {
    explicit Shared(size_t slots) : done(slots) {}

    std::vector<std::atomic_bool> done;  // one per slot, set when its worker is through with it
    std::atomic_bool stop{false};        // no further scale is to be started
    std::atomic_int running{0};          // scales under way
    std::atomic_size_t nextGroup{0};     // the next scale a worker takes
};

// The ticked scales in list order, each recorded as not served until a worker serves it.
std::vector<Slot> TickedSlots(const JobRun& run, ScaleOutcome::Job job) {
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
    return slots;
}

// A folder of its own for each scale's files, in the working folder.
void MakePartFolders(const QString& workingFolder, std::vector<Slot>& slots) {
    for (size_t i = 0; i < slots.size(); ++i) {
        slots[i].folder =
            QDir(workingFolder)
                .filePath(QStringLiteral("scale%1").arg(i + 1) + QLatin1String(TemporarySuffix));
        // Made new: whatever stands in its place (a link included) goes as what it is.
        RemoveEntry(slots[i].folder);
        if (!QDir().mkdir(slots[i].folder))
            throw FileError::FromText(
                Translated("Files", "Cannot create the folder \"%1\"").arg(slots[i].folder));
    }
}

// The items of one scale (one address, one serial device), as groups of slots.
std::vector<std::vector<size_t>> GroupSlotsByScale(const std::vector<Slot>& slots) {
    QHash<QString, QList<QHostAddress>> resolved;
    std::vector<QStringList> identities;
    for (const Slot& slot : slots)
        identities.push_back(ScaleIdentity(*slot.scale, resolved));
    return GroupByScale(identities);
}

// One scale on a worker, with a run of its own that starts from what the job's run knows;
// none once a stop is asked for.
void ServeSlot(JobRun& run, const ScaleWork& work, Slot& mine, Shared& shared) {
    if (shared.stop.load(std::memory_order_acquire))
        return;
    WorkerView view(run.view, shared.stop);
    JobRun scaleRun(mine.folder.isEmpty() ? run.workingFolder : mine.folder, run.settings, view);
    scaleRun.plan = run.plan;
    scaleRun.scalePort = run.scalePort;
    scaleRun.outcomes = run.outcomes;  // what earlier jobs did: the erase asks
    scaleRun.ownSerialPort = true;
    scaleRun.finalFolder = run.workingFolder;
    scaleRun.heldFiles = run.heldFiles;
    mine.served = true;
    shared.running.fetch_add(1, std::memory_order_relaxed);
    try {
        ServeScale(scaleRun, *mine.scale, work, mine.outcome);
    } catch (...) {
        mine.error = std::current_exception();
        shared.stop.store(true, std::memory_order_release);
    }
    shared.running.fetch_sub(1, std::memory_order_relaxed);
    mine.conversionError = scaleRun.conversionError;
}

// Starts as many workers on `pool` as scales may be served at once, each taking the next
// scale's items. The items of one scale are served by one worker, one after another in list
// order, as a run one after another serves them: two items on one port take turns, and a scale
// listed twice never gets two uploads at once.
void ServeGroups(QThreadPool& pool,
                 JobRun& run,
                 const ScaleWork& work,
                 std::vector<Slot>& slots,
                 const std::vector<std::vector<size_t>>& groups,
                 Shared& shared) {
    const int workers = std::min(run.parallel, int(groups.size()));
    const auto takeScales = [&run, &work, &slots, &groups, &shared] {
        for (size_t group = shared.nextGroup++; group < groups.size(); group = shared.nextGroup++) {
            for (const size_t index : groups[group]) {
                ServeSlot(run, work, slots[index], shared);
                shared.done[index].store(true, std::memory_order_release);
            }
        }
    };
    // A thread each: a scale's work is blocking code over its link, as when served alone.
    pool.setMaxThreadCount(workers);
    for (int worker = 0; worker < workers; ++worker)
        pool.start(takeScales);
}

// Keeps the view painted until every slot is done, tells of each scale as it finishes and
// passes a stop asked for on to the workers.
void WatchUntilDone(JobRun& run,
                    const QString& state,
                    const std::vector<Slot>& slots,
                    Shared& shared) {
    const int total = int(slots.size());
    std::vector<bool> told(slots.size(), false);
    run.progress.ScalesAtOnce(0, 0, total);
    int doneShown = 0, runningShown = 0;
    for (int shown = 0; shown < total;) {
        // A look every 20 ms is as often as the window needs its events run, and a scale's work
        // takes seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        for (size_t index = 0; index < slots.size(); ++index) {
            if (told[index] || !shared.done[index].load(std::memory_order_acquire))
                continue;
            told[index] = true;
            ++shown;
            const Slot& slot = slots[index];
            run.view.ShowScalesServed(state, shown, total, slot.served ? &slot.outcome : nullptr);
        }
        // Never more under way than scales not yet told of, in whatever order the counts are
        // seen.
        const int nowRunning =
            std::min(shared.running.load(std::memory_order_relaxed), total - shown);
        if (shown != doneShown || nowRunning != runningShown) {
            doneShown = shown;
            runningShown = nowRunning;
            run.progress.ScalesAtOnce(shown, nowRunning, total);
        }
        run.view.ProcessEvents();
        if (run.view.StopRequested())
            shared.stop.store(true, std::memory_order_release);
    }
}

// A scale's files were received into its own folder; what is told of them names the place
// they end up in.
Wording InWorkingFolder(const Slot& slot, const QString& workingFolder, const Wording& text) {
    if (slot.folder.isEmpty())
        return text;
    return Wording(QString(text.Logged()).replace(slot.folder, workingFolder),
                   QString(text.Shown()).replace(slot.folder, workingFolder));
}

// Records the served scales' outcomes and first conversion error in list order; returns the
// first error that ended a scale's work, if any.
std::exception_ptr MergeOutcomes(JobRun& run, std::vector<Slot>& slots) {
    std::exception_ptr firstError;
    for (Slot& slot : slots) {
        if (!slot.served)
            continue;
        for (FileOutcome& file : slot.outcome.files)
            file.error = InWorkingFolder(slot, run.workingFolder, file.error);
        run.outcomes << slot.outcome;
        if (slot.conversionError && !run.conversionError) {
            RunError moved(slot.conversionError->bytes(), slot.conversionError->text());
            moved.SetContext(
                InWorkingFolder(slot, run.workingFolder, slot.conversionError->Context()));
            run.conversionError = moved;
        }
        if (slot.error && !firstError)
            firstError = slot.error;
    }
    return firstError;
}

// Moves each scale's files into the working folder, in list order, so that a later scale's file
// replaces an earlier one's as it would have. A scale that received its sales replaced
// "Transact.dat" before the export renamed it away: an earlier scale's is gone then too.
void MoveReceivedFiles(const JobRun& run, const std::vector<Slot>& slots) {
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
}

}  // namespace

void ServeAtOnce(JobRun& run, ScaleOutcome::Job job, const ScaleWork& work) {
    std::vector<Slot> slots = TickedSlots(run, job);
    if (slots.empty())
        return;
    // Only the download writes files of its own into the folder.
    if (job == ScaleOutcome::Job::Download)
        MakePartFolders(run.workingFolder, slots);
    const std::vector<std::vector<size_t>> groups = GroupSlotsByScale(slots);
    // Each serial scale opens a port of its own; the process's port must not hold one of them.
    if (std::any_of(slots.cbegin(), slots.cend(),
                    [](const Slot& slot) { return slot.scale->IsSerial(); }))
        ClosePort();

    const QString state = JobState(job);
    run.view.ShowScalesServed(state, 0, int(slots.size()), nullptr);
    Shared shared(slots.size());
    {
        QThreadPool pool;
        ServeGroups(pool, run, work, slots, groups, shared);
        WatchUntilDone(run, state, slots, shared);
        pool.waitForDone();
    }
    run.progress.EndJob();

    const std::exception_ptr firstError = MergeOutcomes(run, slots);
    MoveReceivedFiles(run, slots);
    if (firstError)
        std::rethrow_exception(firstError);
}

}  // namespace tarvonix
