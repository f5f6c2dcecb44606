#pragma once

// Builds sketches for solver tests: entities, joined corners, relations,
// fixed points and dimensions, with identities handed out in order.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "document/sketch/sketch_feature.h"

namespace morvi::document::testing {

using geometry::ParameterPoint2;

SketchSelectionReference whole(SketchEntityId id);
SketchSelectionReference startOf(SketchEntityId id);
SketchSelectionReference endOf(SketchEntityId id);
SketchSelectionReference centreOf(SketchEntityId id);
// An outside point, or with a second point an outside straight line.
SketchSelectionReference outsidePoint(ParameterPoint2 a);
SketchSelectionReference outsideLine(ParameterPoint2 a, ParameterPoint2 b);

class SketchBuilder {
public:
    SketchFeature sketch;

    SketchEntityId line(ParameterPoint2 a, ParameterPoint2 b);
    SketchEntityId circle(ParameterPoint2 centre, double radius);
    SketchEntityId point(ParameterPoint2 position);
    SketchEntityId arc(ParameterPoint2 centre, double radius, double startAngle, double sweep);
    SketchEntityId spline(std::vector<ParameterPoint2> controls, std::int32_t degree);

    // Joins two ends that lie at one position; throws when they cannot be joined.
    void join(SketchEndpointReference a, SketchEndpointReference b);
    // A closed chain of lines through the corners, each corner joined.
    std::vector<SketchEntityId> polygon(std::initializer_list<ParameterPoint2> corners);
    // A skewed quadrilateral that its relations make a 7.25 by 3.5 rectangle:
    // sides horizontal and vertical in turn, the first side's start fixed at
    // (1, 2), the first two sides dimensioned. Its sides in order.
    std::vector<SketchEntityId> heldRectangle();

    SketchConstraintId relate(SketchConstraintKind kind, std::vector<SketchSelectionReference> members,
                              double parameter = 0.0, bool internal = false);
    // A coincidence holding the end on a curve of the sketch.
    SketchConstraintId holdOnCurve(SketchEndpointReference end, SketchEntityId curve, double parameter);
    // A fixed relation anchored where the member is now.
    SketchConstraintId fix(const SketchSelectionReference& member);
    EntityId dimension(std::vector<SketchSelectionReference> references, double value, std::string kind = {},
                       ParameterPoint2 label = {0.0, 0.0});
    EntityId pattern(bool circular, std::vector<SketchEntityId> sources, std::vector<SketchEntityId> instances,
                     double stepU, double stepV, ParameterPoint2 centre, double angle);

    // Moves one endpoint (and its joined group) without solving.
    void move(SketchEndpointReference end, ParameterPoint2 to);

private:
    std::uint64_t next_ = 1;
};

// The entity with the identity; throws when absent.
const SketchEntity& entityOf(const SketchFeature& sketch, SketchEntityId id);
const SketchLineEntity& lineOf(const SketchFeature& sketch, SketchEntityId id);
const SketchCircleEntity& circleOf(const SketchFeature& sketch, SketchEntityId id);
const SketchArcEntity& arcOf(const SketchFeature& sketch, SketchEntityId id);
const SketchPointEntity& pointOf(const SketchFeature& sketch, SketchEntityId id);

}  // namespace morvi::document::testing
