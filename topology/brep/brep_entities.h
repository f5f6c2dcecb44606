#pragma once

// Every entity table of a B-rep with its geometry complete: for code that
// reads curves, surfaces or p-curves out of the tables.

#include "geometry/curves/analytic_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/brep/brep_pcurve.h"
#include "topology/brep/brep_storage.h"
