#pragma once

#include <QtGlobal>

namespace tarvonix {

// The progress bar as the conversions and jobs see it: the window's bar, the console's progress
// line, or a recorder in the tests.
class ProgressBar {
public:
    virtual ~ProgressBar() = default;
    virtual void SetVisible(bool visible) = 0;
    virtual void SetTotalParts(qint64 total) = 0;
    virtual void SetPartsComplete(qint64 complete) = 0;
    virtual qint64 PartsComplete() const = 0;

    void AddPartsComplete(qint64 parts) { SetPartsComplete(PartsComplete() + parts); }
};

// A bar that only counts, for runs and tests that show nothing.
class CountingBar : public ProgressBar {
public:
    void SetVisible(bool visible) override { visible_ = visible; }
    void SetTotalParts(qint64 total) override { total_ = total; }
    void SetPartsComplete(qint64 complete) override { complete_ = complete; }
    qint64 PartsComplete() const override { return complete_; }

    bool Visible() const { return visible_; }
    qint64 TotalParts() const { return total_; }

private:
    bool visible_ = false;
    qint64 total_ = 0;
    qint64 complete_ = 0;
};

}  // namespace tarvonix
