// Stiffness and step matrices of the lumped model.
#pragma once

#include "io/text_sink.hpp"
#include "state/model_state.hpp"

namespace lfsim {

// Assembles the chamber stiffnesses, the standard and actual stiffness matrices and the step
// matrix Q. KH, K and Q are cleared over their whole capacity first, so nothing of an earlier
// case is left in them.
void build_matrices(Model& s);
// The console lines and log sections of the matrices.
void write_matrix_text(const Model& s, TextSink& console, TextSink& log);

}  // namespace lfsim
