// Errors as values: a stage that cannot go on says what went wrong, and main reports it.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace lfsim {

struct Failure {
    std::string subject;  // the file, or the console answer ("choice", "frequency")
    std::string what;
};

class [[nodiscard]] Status {
public:
    Status() = default;
    Status(Failure f) : failure_(std::move(f)) {}
    static Status fail(std::string subject, std::string what) {
        return Failure{std::move(subject), std::move(what)};
    }
    bool ok() const { return !failure_; }
    const Failure& failure() const { return *failure_; }

private:
    std::optional<Failure> failure_;
};

}  // namespace lfsim

// Propagates a failed Status out of the calling stage.
#define LFSIM_TRY(expr)                       \
    do {                                      \
        ::lfsim::Status lfsim_status_ = (expr); \
        if (!lfsim_status_.ok()) return lfsim_status_; \
    } while (0)
