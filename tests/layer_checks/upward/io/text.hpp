// A ground-floor header that reaches up into the run driver: the layer check must refuse it.
#pragma once

#include "app/driver.hpp"
