#pragma once

// Cutting loft sections into the same number of segments, the k-th segment
// of every section being the one the loft joins to the k-th of the others:
// closed sections start where asked (or at the segment nearest the first
// section's start direction), and sections with fewer segments are split
// at the breaks of the section with the most, by turn about the centre when
// every section is star-shaped about it, else by length.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "geometry/primitives/point3.h"
#include "geometry/primitives/vector3.h"
#include "topology/features/spline_record.h"

namespace morvi::topology {

struct LoftSection {
    // Closed: a loop running counter-clockwise about the normal; open: a
    // chain. Each curve starts where the previous ends.
    std::vector<SplineRecord> curves;
    geometry::Point3 centre{0.0, 0.0, 0.0};
    geometry::Vector3 normal{0.0, 0.0, 1.0};  // unit, along the loft
    // Filled only by the matching of the first loft version.
    std::vector<double> curveStartValues;
    std::vector<bool> cornerFlags;
    double totalLength = 0.0;
    bool open = false;
    // Per curve, the profile element it came from; curves of one element
    // form one segment.
    std::vector<std::uint64_t> sourceElements;
};

// Consecutive curves meeting end to start.
using LoftSegment = std::vector<SplineRecord>;

struct CurvePosition {
    std::size_t curve = 0;
    double parameter = 0.0;
};

// The fan centroid of 16 samples per curve. Throws "loft_section_invalid: a
// section has no area".
[[nodiscard]] geometry::Point3 closedSectionCentre(const LoftSection& section, const geometry::Vector3& normal);
// The mean of 17 samples per curve.
[[nodiscard]] geometry::Point3 openSectionCentre(const LoftSection& section);

// A new segment at each change of source element; one per curve when the
// section does not name one element per curve.
[[nodiscard]] std::vector<LoftSegment> sectionSegments(const LoftSection& section);

// The segment (curve) whose start is nearest by angle about the normal to
// the reference direction; the first of near-equal ones.
[[nodiscard]] std::size_t nearestSegmentByAngle(const std::vector<std::vector<LoftSegment>>& segments,
                                                const std::vector<LoftSection>& sections, std::size_t section,
                                                const geometry::Vector3& reference);
[[nodiscard]] std::size_t nearestCurveByAngle(const LoftSection& section, const geometry::Vector3& reference);

// The share of a counter-clockwise turn from the section's start to p, in [0, 1).
[[nodiscard]] double turnFraction(const std::vector<std::vector<LoftSegment>>& segments,
                                  const std::vector<LoftSection>& sections, std::size_t section,
                                  const geometry::Point3& p);

// Where a closed loop crosses the half-line from its centre along the
// reference direction; none when no curve wraps past it.
[[nodiscard]] std::optional<CurvePosition> loopCrossing(const LoftSection& section, const geometry::Vector3& reference);

struct SectionBreaks {
    std::vector<double> lengths;    // per segment
    std::vector<double> fractions;  // 0, one per further segment start, 1
};
[[nodiscard]] SectionBreaks sectionBreakFractions(const std::vector<std::vector<LoftSegment>>& segments,
                                                  const std::vector<LoftSection>& sections, std::size_t section,
                                                  bool angular);

// Cuts at ascending arc-length distances; a distance within
// max(length, 1) 1e-9 of a joint cuts there without an empty piece.
[[nodiscard]] std::vector<LoftSegment> splitSegmentAtLengths(const LoftSegment& segment,
                                                             const std::vector<double>& distances);

// Where the matching of the first loft version splits a section: an open
// section at the length fraction `value` of its total length, a closed one
// at the turn `value` (radians) from its start, by the curves' start values.
// Throws "loft_section_invalid: a section split could not be placed" when no
// curve holds the value.
[[nodiscard]] CurvePosition sectionSplitPosition(const LoftSection& section, const geometry::Vector3& reference,
                                                 bool closed, double value);

// What the preparation needs besides the sections: per section the model
// point it must start at (none: by angle), and the first section's
// reference direction (its sketch's x axis) for when it has no start.
struct LoftStartRequest {
    std::vector<std::optional<geometry::Point3>> startPoints;
    geometry::Vector3 firstReference{1.0, 0.0, 0.0};
};

// One list of segments per section, all of one length. Throws
// "loft_start_invalid: a section start point is not an end point of its
// loop", "loft_sections_invalid: the sections have too many entities" (over
// 256) and "loft_section_invalid: a section split could not be placed".
[[nodiscard]] std::vector<std::vector<LoftSegment>> prepareLoftSections(const std::vector<LoftSection>& sections,
                                                                        const LoftStartRequest& starts,
                                                                        double tolerance);

}  // namespace morvi::topology
