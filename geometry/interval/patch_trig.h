#pragma once

// Certified cosine and sine enclosures of angles and of angle intervals, each
// memoised in a per-thread direct-mapped table.

#include "geometry/interval/patch_interval.h"

namespace morvi::geometry {

struct PatchCosSin {
    PatchInterval cos;
    PatchInterval sin;
};

// Cosine and sine of the double x (x finite).
PatchCosSin pointCosSin(double x);

// Cosine and sine of every angle of a finite interval with lo <= hi.
PatchCosSin angleCosSin(const PatchInterval& angles);

}  // namespace morvi::geometry
