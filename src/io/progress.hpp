// Feedback for long stages (the steps of a simulation, the bins of a spectrum, the frequencies
// of a sequence). The stages report; what is shown, and where, is the display's business.
#pragma once

namespace lfsim {

class Progress {
public:
    virtual ~Progress() = default;
    virtual void begin(const char* stage, long long total) = 0;
    virtual void advance(long long done) = 0;
    virtual void end() = 0;
};

// Reports through a display that may be absent; cheap enough to call in a hot loop every
// few thousand iterations.
class ProgressReport {
public:
    ProgressReport(Progress* display, const char* stage, long long total) : display_(display) {
        if (display_) display_->begin(stage, total);
    }
    ~ProgressReport() {
        if (display_) display_->end();
    }
    ProgressReport(const ProgressReport&) = delete;
    ProgressReport& operator=(const ProgressReport&) = delete;
    void advance(long long done) {
        if (display_) display_->advance(done);
    }

private:
    Progress* display_;
};

}  // namespace lfsim
