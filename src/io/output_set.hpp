// The files a command writes, kept aside until the command ends, so that the files of the
// previous run are never left half overwritten.
//
// A name that is absent or a regular file is written to a temporary beside it, in the same
// folder (".NAME.lfsim-XXXXXX": the rename into place is then atomic, and the name cannot be one
// of the user's files). When the command ends, commit() moves every temporary into place, or
// discard() removes them all and the previous files stay as they were. A name that exists as
// anything else (a named pipe, a symbolic link, a device such as /dev/null) is written in place,
// through it: replacing it would cut the link or lose the pipe.
//
// Every temporary of the process is also known to abandon_temporaries(), which the interrupt
// thread calls: it removes them, and no commit moves anything after it.
#pragma once

#include <string>
#include <vector>

#include "io/status.hpp"
#include "io/text_sink.hpp"

namespace lfsim {

class OutputSet {
public:
    OutputSet() = default;
    // Removes the temporaries that were not moved into place.
    ~OutputSet();
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;

    // Opens sink on the file at path (name is what messages call it). A name opened again
    // (the time series, rewritten by every simulation) starts again from empty.
    Status open(TextSink& sink, const std::string& path, const std::string& name);
    // Where the text this command wrote under path can be read back: its temporary, while it
    // has one.
    std::string readable_path(const std::string& path) const;
    // The names opened so far, each once, in the order first opened.
    std::vector<std::string> names() const;
    // A path on the file system where the bytes written under path will land, or "" when they
    // land on none (a pipe, a device): the folder of a temporary, or the file written in place.
    static std::string landing_of(const std::string& path);

    // Moves every temporary into place, in the order first opened. With last_is_index, the last
    // name is the record of the others: the file it replaces is removed before any other file
    // moves, and it moves last, so that a record in the folder never lists a mix of two runs.
    // The first failure is returned; the other files still move.
    Status commit(bool last_is_index);
    // Removes the temporary of path, whose text is not complete: the file in place stays.
    void drop(const std::string& path);
    // Removes every temporary and forgets every name; the files in place stay as they are.
    void discard();

private:
    struct Entry {
        std::string name;
        std::string path;
        std::string temporary;  // empty when written in place
    };
    std::vector<Entry> entries_;
};

// For the interrupt thread: removes every temporary of the process and keeps any commit from
// moving files from then on. Returns false if a command had already moved its files into place.
bool abandon_temporaries();

}  // namespace lfsim
