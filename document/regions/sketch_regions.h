#pragma once

// The region arrangement of a sketch as the region services give it: the
// vertices and pieces its curves are split into, the rings of half-edges at
// each vertex, the closed regions with holes (each with a key that survives
// edits keeping the sketch's topology), the places where curves cross, and
// diagnostics about the curves left out. A spatial sketch's regions are its
// closed chains. Region groups join selected regions that share pieces.
//
// Half-edges: piece p runs forward as half-edge 2p (first to last) and
// backward as 2p + 1; a half-edge's twin differs in the lowest bit.

#include <cstdint>
#include <string>
#include <vector>

#include "document/profiles/sketch_diagnostic.h"
#include "geometry/primitives/parameter_point2.h"
#include "geometry/primitives/point3.h"

namespace morvi::document {

// One stretch of one curve between two vertices, in the curve's normalised
// parameter (0 at the start of its domain, 1 at its end; `last` passes 1 on
// a stretch over the seam of a closed curve, never by more than a turn).
struct SketchRegionPiece {
    SketchEntityId entity;
    double first = 0.0;
    double last = 0.0;
    std::uint64_t startVertex = 0;
    std::uint64_t endVertex = 0;
    std::string reference;                           // the piece key
    std::vector<geometry::ParameterPoint2> samples;  // from first to last
    double areaTerm = 0.0;                           // half the integral of x dy - y dx from first to last

    friend bool operator==(const SketchRegionPiece&, const SketchRegionPiece&) = default;
};

struct SketchRegionUse {
    std::uint64_t piece = 0;
    bool forward = true;

    friend bool operator==(const SketchRegionUse&, const SketchRegionUse&) = default;
};

struct SketchRegionLoop {
    std::vector<SketchRegionUse> uses;               // in traversal order
    std::vector<geometry::ParameterPoint2> polygon;  // closing point not repeated
    double area = 0.0;                               // signed, positive counter-clockwise

    friend bool operator==(const SketchRegionLoop&, const SketchRegionLoop&) = default;
};

struct SketchRegion {
    std::string key;                        // "region-v1/..."; a spatial region's chain key
    std::string name;                       // "Region <position>"
    SketchRegionLoop outer;                 // counter-clockwise
    std::vector<SketchRegionLoop> holes;    // clockwise
    double area = 0.0;                      // outer area plus the hole areas
    std::vector<std::uint64_t> neighbours;  // regions sharing a piece, ascending
    // Spatial regions only: the chain, its members and its 3-D samples.
    std::string chainReference;
    std::vector<SketchChainMember> chainMembers;
    std::vector<geometry::Point3> points;

    friend bool operator==(const SketchRegion&, const SketchRegion&) = default;
};

// A vertex where curves cross with neither an end point nor a sketch point
// there; no region touching it is produced.
struct SketchRegionCrossing {
    geometry::ParameterPoint2 position{0.0, 0.0};
    std::vector<SketchEntityId> entities;  // ascending, at least two

    friend bool operator==(const SketchRegionCrossing&, const SketchRegionCrossing&) = default;
};

struct SketchRegionResult {
    bool spatial = false;
    std::vector<geometry::ParameterPoint2> vertices;
    std::vector<SketchRegionPiece> pieces;
    std::vector<std::vector<std::uint64_t>> vertexRings;  // leaving half-edges by direction angle
    std::vector<SketchRegion> regions;                    // larger area first
    std::vector<SketchRegionCrossing> crossings;
    std::vector<SketchDiagnostic> diagnostics;

    friend bool operator==(const SketchRegionResult&, const SketchRegionResult&) = default;
};

// Which regions a list of keys names, in the order of the sorted keys, and
// the keys no region has, sorted.
struct RegionKeyMatch {
    std::vector<std::uint64_t> indexes;
    std::vector<std::string> missing;

    friend bool operator==(const RegionKeyMatch&, const RegionKeyMatch&) = default;
};

// Selected regions that share pieces, joined: the unit of every multi-region
// feature (one body or one face per group).
struct SketchRegionGroup {
    std::vector<std::uint64_t> regionIndexes;  // ascending
    SketchRegionLoop outer;                    // counter-clockwise
    std::vector<SketchRegionLoop> holes;       // in the order traced
    double area = 0.0;                         // outer area plus the hole areas

    friend bool operator==(const SketchRegionGroup&, const SketchRegionGroup&) = default;
};

}  // namespace morvi::document
