#pragma once

// Reaches up a layer: the layering check must refuse this tree.
#include "topology/brep/lower_use.h"
