// Design-file texts for the time-domain checks and benchmarks: the examples as they are or with
// a piece replaced, and a network of 25 masses; and the burst they are driven with.
#pragma once

#include <memory>
#include <string>

#include "transient/drive_signal.hpp"

namespace lfsim {

// The text of examples/NAME.
std::string example_text(const std::string& name);

// case1's driver in a main chamber of 40 litres with 12 sub-chambers, each joined to the main
// chamber by one duct and to the open by another: 25 masses, the most a network holds.
std::string twelve_subchambers();

// Two different drivers into one vented box, the second mounted the other way round and its coil
// reversed, wired "parallel" or "series" with Rg 0.4 ohm.
std::string two_drivers(const std::string& wiring);

// The README's example driver with every large-signal term, in its vented box (the first TOML
// block of its section "Large signal"); empty when the README has no such section.
std::string large_signal_example();

// An example's text (or "twelve", "parallel", "series", "woofer": the texts above) with the first `from` replaced by
// `to`; "" leaves it as it is. found is false when `from` is not in it.
std::string edited_design(const std::string& name, const std::string& from, const std::string& to,
                          bool* found = nullptr);

// A burst of f Hz at an rms voltage, made for `length` seconds at 48 kHz (none when it cannot be made).
std::unique_ptr<DriveSignal> burst(double f, double volts, double length);

}  // namespace lfsim
