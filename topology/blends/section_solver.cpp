#include "topology/blends/section_solver.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <optional>
#include <string>

#include "topology/blends/analytic_section.h"
#include "topology/blends/blend_directions.h"
#include "topology/blends/blend_failure.h"
#include "topology/blends/blend_guide.h"
#include "topology/blends/blend_spec.h"
#include "topology/blends/closed_form_distance.h"
#include "topology/blends/nearby_surface.h"
#include "topology/blends/numeric_section.h"

namespace morvi::topology::edge_blend_detail {

namespace {

using geometry::Point3;
using geometry::Vector3;

constexpr int edgePointStepLimit = 60;

double sideDistance(const BlendSide& side, const Point3& x) {
    const double distance = side.evaluator ? side.evaluator->signedDistance(x) : closedFormDistance(side.surface, x);
    return side.sense * distance;
}

// Newton steps in the section plane towards the point where both faces'
// distances vanish.
Point3 edgePointInPlane(const BlendSpec& setup, Point3 x, const Vector3& e1, const Vector3& e2) {
    const double stepTolerance = std::max(geometry::toVector(x).length(), 1.0) * 1e-13;
    for (int step = 0; step < edgePointStepLimit; ++step) {
        const double g0 = sideDistance(setup.sides[0], x);
        const double g1 = sideDistance(setup.sides[1], x);
        const Vector3 n0 = sideNormal(setup.sides[0], x);
        const Vector3 n1 = sideNormal(setup.sides[1], x);
        const std::optional<Vector3> delta = planeNewtonStep(n0, g0, n1, g1, e1, e2, 1e-14);
        if (!delta) throwBlendFailure(unsupportedEdgeCode, "The faces meet tangentially along the edge.");
        x = x + *delta;
        if (delta->length() <= stepTolerance) return x;
    }
    throwBlendFailure(blendValidationCode, "The faces do not meet in a section plane of the edge.");
}

}  // namespace

HintScope::HintScope(const BlendSpec& setup) : spec_(&setup) {
    for (const BlendSide& side : spec_->sides)
        if (side.evaluator) side.evaluator->setHint(true);
}

HintScope::~HintScope() { end(); }

void HintScope::end() {
    if (!active_) return;
    active_ = false;
    for (const BlendSide& side : spec_->sides)
        if (side.evaluator) side.evaluator->setHint(false);
}

BlendSection solveSection(const BlendSpec& setup, const Guide& guide, double x) {
    const double size = setup.sizeAt(x);
    const Vector3 t = blendDirection(guide.derivative);
    const Vector3 auxiliary = std::abs(t.x()) < 0.6 ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
    const Vector3 e1 = blendDirection(geometry::cross(t, auxiliary));
    const Vector3 e2 = geometry::cross(t, e1);

    HintScope hint(setup);
    const Point3 edgePoint = edgePointInPlane(setup, guide.point, e1, e2);
    std::array<AnalyticSectionFace, 2> planes;
    std::array<SectionFace, 2> faces;
    std::array<Vector3, 2> inwards{Vector3(0, 0, 0), Vector3(0, 0, 0)};
    for (int k = 0; k < 2; ++k) {
        const BlendSide& side = setup.sides[k];
        const Vector3 normal = sideNormal(side, edgePoint);
        inwards[k] = blendDirection(geometry::cross(normal, t)) * side.side;
        planes[k].normal = normal;
        planes[k].inward = inwards[k];
        faces[k] = SectionFace{side.surface, side.sense, inwards[k], side.evaluator};
    }
    hint.end();

    SectionQuery query(edgePoint, t);
    query.convex = setup.convex;
    query.round = setup.round;
    query.size = size;
    query.tolerance = setup.tolerance;
    BlendSection start{edgePoint, edgePoint, edgePoint};
    if (setup.round) start = analyticSection(query, planes[0], planes[1]);

    query.chamferFace = setup.chamferFace;
    query.chamferAngle = setup.chamferAngle;
    const NumericSectionOptions options{true, setup.relaxed, setup.acceptFaceDirection};
    const BlendSection section = numericSection(query, faces[0], faces[1], start, options);

    const std::array<Point3, 2> contacts{section.contact0, section.contact1};
    for (int k = 0; k < 2; ++k)
        if (setup.tolerance >= geometry::dot(inwards[k], contacts[k] - edgePoint))
            throwBlendFailure(faceTooSmallCode, "The blend does not fit on the face side of the edge.");
    return {setup.round ? section.centre : edgePoint, section.contact0, section.contact1};
}

BlendSection sectionAt(const BlendSpec& setup, const Guide& guide, double x) {
    for (const BlendSide& side : setup.sides)
        if (side.evaluator) side.evaluator->focusAt(x);
    try {
        return solveSection(setup, guide, x);
    } catch (const BlendFailure&) {
        throw;
    } catch (const std::exception& error) {
        throw BlendFailure(blendValidationCode, std::string("The blend leaves a face's surface: ") + error.what());
    }
}

}  // namespace morvi::topology::edge_blend_detail
