// The files the design helpers write: each one whole or not at all (written to a temporary
// beside its name and renamed over it), and files already there replaced only when asked.
#pragma once

#include <string>
#include <vector>

#include "app/run_files.hpp"
#include "io/status.hpp"

namespace lfsim {

std::string path_in(const std::string& folder, const std::string& name);

// Fails, naming every one of names that the folder already holds, unless force.
Status check_replaceable(const std::string& folder, const std::vector<std::string>& names, bool force,
                         const std::string& helper);

// Writes text as folder/name through a temporary beside it; a failure names the file.
Status write_whole_file(const std::string& folder, const std::string& name, const std::string& text);

// Reads a whole text file; a failure names it (as `shown`) and the reason.
Status read_text_file(const std::string& path, const std::string& shown, std::string& text);

// Reads an input of the run's folder; a file that is not there gets hint added to the message.
Status read_folder_input(RunFiles& run, const std::string& name, std::string& text, const std::string& hint);

}  // namespace lfsim
