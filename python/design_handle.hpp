// A design as the Python module holds it: the text of its file, the design read from it and
// its physical model, with its values by the names lfsim optimise gives them ("rear.volume").
// A changed value is written into the text and the text read again, so that the module checks
// it with the reader's own messages and the model is built as `lfsim response` builds it from
// the saved file. Plain C++: the bindings convert, this computes.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "design/design_file.hpp"
#include "design/design_inputs.hpp"
#include "design/network_model.hpp"
#include "io/status.hpp"
#include "response/frequency_response.hpp"
#include "response/response_summary.hpp"

namespace lfsim::python {

// A failure of the library, as the command line would say it after "lfsim: ".
class LibraryError : public std::runtime_error {
public:
    // A failure without a subject is one of the command line's usage errors: its text alone.
    explicit LibraryError(Failure f)
        : std::runtime_error(f.subject.empty() ? f.what : f.subject + ": " + f.what), failure(std::move(f)) {}
    Failure failure;
};

// Throws the failure of a status.
void check(const Status& st);

// What one read of a design file gives: never changed once made, so that a solve can run on it
// without the interpreter's lock while another thread sets a value.
struct DesignState {
    std::string name;  // as messages name the file
    std::string text;
    Design design;
    NetworkModel model;
};

// The state as the commands hold a design named on their command line: the first, by its name.
DesignCase design_case(const DesignState& s);

// A design's response over frequencies and the figures of its summary, with the warnings that
// `lfsim response` gives at the chosen voltage.
struct DesignResponse {
    std::vector<ResponsePoint> points;
    CaseSummary summary;
    std::vector<std::string> warnings;
};

class DesignHandle {
public:
    // The file at path (relative to the working folder), named in messages as given.
    static DesignHandle load(const std::string& path);
    // TOML text, named in messages as name.
    static DesignHandle from_toml(const std::string& text, const std::string& name);

    DesignHandle(const DesignHandle& other) : state_(other.state()) {}
    DesignHandle& operator=(const DesignHandle& other);

    std::shared_ptr<const DesignState> state() const;

    // Every value that can be set: each chamber's volume, each round duct's area and each
    // duct's length as the file gives it, each radiator's area and mass; in the file's order.
    std::vector<std::string> names() const;
    double get(const std::string& name) const;
    // Writes the value into the text and reads the design again; on a failure nothing changes.
    void set(const std::string& name, double value);

    // The frequency response and its summary, as lfsim response computes them for the saved
    // file; the frequencies rise. Safe to call from several threads at once.
    DesignResponse respond(const std::vector<double>& frequencies) const;

private:
    explicit DesignHandle(std::shared_ptr<const DesignState> s) : state_(std::move(s)) {}
    static std::shared_ptr<const DesignState> read(std::string text, std::string name);
    mutable std::mutex mutex_;
    std::shared_ptr<const DesignState> state_;
};

// Throws unless the frequencies are finite, above 0 and rising; name is the design's file.
void check_frequencies(const std::vector<double>& frequencies, const std::string& name);

// The failure of a value's name, as lfsim optimise says it after "[[vary]] " (empty when the
// design has that value).
std::string value_name_fault(const Design& design, const std::string& value, const std::string& file);

}  // namespace lfsim::python
