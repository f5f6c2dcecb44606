#pragma once

// The profile of a planar sketch: which curves close into loops, how the
// loops nest into regions with holes, which curves form open chains, and
// what keeps the sketch from being a clean profile. Nothing is split or
// repaired; every problem is a diagnostic, and each region carries a stable
// "profile-v1/" reference built from its curves' identities.

#include <cstdint>
#include <string>
#include <vector>

#include "document/profiles/sketch_diagnostic.h"
#include "geometry/primitives/parameter_point2.h"

namespace morvi::document {

class SketchFeature;

struct SketchProfileOptions {
    // Endpoints this close join; segments this close (widened by their
    // curves' chord bounds) touch; the modelling tolerance of validation.
    double topologyTolerance = 1e-7;
    // The largest chord error of a curve's polyline.
    double chordTolerance = 0.001;
    std::uint64_t segmentLimit = 8192;  // 4 to 65536
    std::uint64_t workLimit = 4000000;  // at most 16000000 pair tests
    // Charge every segment pair against the work limit up front rather than
    // only the pairs the sweep tests.
    bool chargeAllSegmentPairs = false;
};

struct ProfileLoop {
    std::string reference;
    std::vector<SketchChainMember> members;          // in traversal order
    std::vector<geometry::ParameterPoint2> polygon;  // closing point not repeated
    double area = 0.0;
};

struct ProfileRegion {
    // The outer loop's reference, then "|hole=" and each hole's reference.
    std::string reference;
    ProfileLoop outer;               // counter-clockwise
    std::vector<ProfileLoop> holes;  // clockwise, by reference
    double area = 0.0;
};

struct SketchProfileResult {
    // False once any diagnostic but "open_chain" was raised, kept or not.
    bool complete = true;
    bool containsSampledCurves = false;
    double chordTolerance = 0.0;
    std::vector<ProfileRegion> regions;                   // by outer reference
    std::vector<std::vector<SketchEntityId>> openChains;  // by lowest curve
    std::vector<SketchDiagnostic> diagnostics;            // sorted, at most 128 plus the open chains
    // The code that ended the analysis early ("work_limit",
    // "sampling_limit", ...), empty when it ran to the end. Kept apart from
    // the capped diagnostics so that callers relying on the crossing search
    // can tell a search that did not finish from a clean one.
    std::string stoppedBy;
    // Profile curves left out of the analysis ("invalid_geometry",
    // "numeric_range", ...), ascending: no crossing test saw them.
    std::vector<SketchEntityId> skippedEntities;
};

// A pure function of the sketch and the options; no problem of either throws.
[[nodiscard]] SketchProfileResult sketchProfile(const SketchFeature& sketch, const SketchProfileOptions& options);

// "profile-v1/", the sketch's own identity and "/" with each member's
// identity, ascending; direction and parameters do not enter it.
[[nodiscard]] std::string profileLoopKey(const SketchFeature& sketch, const std::vector<SketchChainMember>& members);

// Turns the loop counter-clockwise (or clockwise) in the sketch plane,
// reversing its polygon and members and flipping each member's direction;
// the reference stays.
void orientProfileLoop(ProfileLoop& loop, bool counterClockwise);

}  // namespace morvi::document
