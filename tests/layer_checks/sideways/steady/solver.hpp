// One command that includes another on its own floor: the layer check must refuse it.
#pragma once

#include "response/solver.hpp"
