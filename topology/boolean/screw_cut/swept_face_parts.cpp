// The tool's side of the thread in the construction plan: the kept parts of
// the swept faces with their meeting edges on the cylinder, the form's end
// faces closed by a mouth edge, and the curves these entities get: a vertex's
// parameters on its swept face, a meeting edge laid on the cylinder, and the
// piece of a B-spline curve between two parameters.

#include <algorithm>
#include <array>
#include <cmath>

#include "geometry/curves/analytic_curve.h"
#include "geometry/primitives/two_pi.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/boolean/screw_cut/screw_cut_engine.h"
#include "topology/brep/brep.h"
#include "topology/features/spline_record.h"

namespace morvi::topology::screw_cut_detail {

using geometry::ParameterPoint2;
using geometry::Point3;
using geometry::twoPi;
using geometry::Vector3;

BSplinePiece bsplineSubCurve(std::uint32_t degree, const std::vector<Point3>& controlPoints,
                             const std::vector<double>& knotValues, const std::vector<std::uint32_t>& multiplicities,
                             double from, double to) {
    SplineRecord record;
    record.degree = degree;
    record.controlPoints = controlPoints;
    for (std::size_t i = 0; i < knotValues.size(); ++i)
        record.knots.insert(record.knots.end(), multiplicities[i], knotValues[i]);
    // A cut a rounding error away from a knot is taken at the knot, so that
    // no span of almost no length is made.
    const double span = knotValues.back() - knotValues.front();
    auto snapped = [&](double t) {
        for (const double k : knotValues)
            if (std::abs(t - k) <= 1e-12 * span) return k;
        return t;
    };
    const SplineRecord cut = splineRecordSegment(std::move(record), snapped(from), snapped(to));
    BSplinePiece piece;
    piece.controlPoints = cut.controlPoints;
    for (std::size_t i = 0; i < cut.knots.size();) {
        std::size_t j = i;
        while (j < cut.knots.size() && cut.knots[j] == cut.knots[i]) ++j;
        piece.knotValues.push_back(cut.knots[i]);
        piece.multiplicities.push_back(static_cast<std::uint32_t>(j - i));
        i = j;
    }
    return piece;
}

namespace {

Point3 plannedSweptPoint(const SweptFace& face, double u, double v) { return face.surface->derivatives(u, v).point; }

void addSectionEdgeOnce(std::vector<int>& list, int edge) {
    if (std::find(list.begin(), list.end(), edge) == list.end()) list.push_back(edge);
}

}  // namespace

void Engine::addSweptFacePart(int sweptIndex, double a, double b, bool lowOnCylinder, bool highOnCylinder,
                              int endIndex) {
    const SweptFace& swept = sweptFaces[static_cast<std::size_t>(sweptIndex)];
    const EntitySource faceSource = toolSource(swept.face->id);
    const EntitySource onCylinder = cylinderSource(cylinderFace->id);
    auto sourcesFor = [&](bool onIt) {
        Sources sources{faceSource};
        if (onIt) sources.push_back(onCylinder);
        return sources;
    };
    const int aLow = addVertex(plannedSweptPoint(swept, a, swept.vMin), sourcesFor(lowOnCylinder), false);
    const int aHigh = addVertex(plannedSweptPoint(swept, a, swept.vMax), sourcesFor(lowOnCylinder), false);
    const int bLow = addVertex(plannedSweptPoint(swept, b, swept.vMin), sourcesFor(highOnCylinder), false);
    const int bHigh = addVertex(plannedSweptPoint(swept, b, swept.vMax), sourcesFor(highOnCylinder), false);

    auto line = [&](double u, int from, int to, bool onIt) {
        if (const int existing = findEdge(from, to); existing >= 0) return existing;
        PlanEdge edge;
        edge.kind = sweptLineEdge;
        edge.startVertex = from;
        edge.endVertex = to;
        edge.sources = sourcesFor(onIt);
        edge.sweptFace = sweptIndex;
        edge.u = u;
        edge.vMin = swept.vMin;
        edge.vMax = swept.vMax;
        const int index = addEdge(std::move(edge));
        vertexPairs[{std::min(from, to), std::max(from, to)}] = index;
        return index;
    };
    const int lineA = line(a, aLow, aHigh, lowOnCylinder);
    const int lineB = line(b, bLow, bHigh, highOnCylinder);
    const int segmentLow = edgeBetween(aLow, bLow, {faceSource}, true);
    const int segmentHigh = edgeBetween(aHigh, bHigh, {faceSource}, true);

    const bool unite = operation == SolidBooleanOperation::unite;
    PlanFace face;
    face.kind = sweptPart;
    face.sweptFace = sweptIndex;
    face.uLow = a;
    face.uHigh = b;
    face.endIndex = endIndex;
    face.keptWhole = endIndex < 0 && unite;
    face.resultSense = unite ? swept.face->sameSense : !swept.face->sameSense;
    face.reversed = !face.resultSense;
    auto leaving = [this](int edge, int from) {
        return EdgeRef{edge, edges[static_cast<std::size_t>(edge)].startVertex == from, 0.0};
    };
    face.loop = {leaving(segmentLow, aLow), leaving(lineB, bLow), leaving(segmentHigh, bHigh), leaving(lineA, aHigh)};
    faces.push_back(std::move(face));

    auto& sections = endIndex < 0 ? sectionEdges : runOutSectionEdges;
    addSectionEdgeOnce(sections[static_cast<std::size_t>(swept.startSection)], segmentLow);
    addSectionEdgeOnce(sections[static_cast<std::size_t>(swept.endSection)], segmentHigh);

    if (endIndex >= 0 || lowOnCylinder == highOnCylinder) return;
    const int meeting = lowOnCylinder ? lineA : lineB;
    const auto start = static_cast<std::size_t>(swept.startSection);
    const auto end = static_cast<std::size_t>(swept.endSection);
    std::vector<int>& meetingEdges = swept.onReferenceFlank ? flankAMeetingEdges : flankBMeetingEdges;
    std::vector<int>& sectionVertices = swept.onReferenceFlank ? flankASectionVertices : flankBSectionVertices;
    meetingEdges[start] = meeting;
    sectionVertices[start] = lowOnCylinder ? aLow : bLow;
    sectionVertices[end] = lowOnCylinder ? aHigh : bHigh;
}

void Engine::buildMeetingEdges() {
    flankAMeetingEdges.assign(facesPerFlank, -1);
    flankBMeetingEdges.assign(facesPerFlank, -1);
    flankASectionVertices.assign(sectionAngles.size(), -1);
    flankBSectionVertices.assign(sectionAngles.size(), -1);
    for (std::size_t i = 0; i < sweptFaces.size(); ++i) {
        pollCancel();
        const SweptFace& face = sweptFaces[i];
        if (face.hasKept)
            addSweptFacePart(static_cast<int>(i), face.keptLow, face.keptHigh, face.lowOnCylinder, face.highOnCylinder,
                             -1);
    }
    for (std::size_t i = 0; i < facesPerFlank; ++i)
        if (flankAMeetingEdges[i] < 0 || flankBMeetingEdges[i] < 0) refuse("a swept face has no edge on the cylinder");
    if (operation != SolidBooleanOperation::unite) return;
    for (int end = 0; end < 2; ++end) {
        if (!ends[static_cast<std::size_t>(end)].reached) continue;
        for (std::size_t i = 0; i < sweptFaces.size(); ++i) {
            const SweptFace& face = sweptFaces[i];
            if (face.hasDropped)
                addSweptFacePart(static_cast<int>(i), face.droppedLow, face.droppedHigh, face.highOnCylinder,
                                 face.lowOnCylinder, end);
        }
    }
}

void Engine::buildFormEnds() {
    const std::size_t last = facesPerFlank;
    auto listed = [](const std::map<std::size_t, std::vector<int>>& map, std::size_t section) {
        const auto found = map.find(section);
        return found == map.end() ? std::vector<int>{} : found->second;
    };
    addFormEndFace(0, listed(sectionEdges, 0), -1);
    addFormEndFace(1, listed(sectionEdges, last), -1);
    if (operation != SolidBooleanOperation::unite) return;
    for (int end = 0; end < 2; ++end) {
        if (!ends[static_cast<std::size_t>(end)].reached) continue;
        addFormEndFace(0, listed(runOutSectionEdges, 0), end);
        addFormEndFace(1, listed(runOutSectionEdges, last), end);
    }
}

void Engine::addFormEndFace(int cap, std::vector<int> list, int endIndex) {
    const std::size_t section = cap == 0 ? 0 : facesPerFlank;
    const int alpha = flankASectionVertices[section];
    const int beta = flankBSectionVertices[section];
    const Face& capFace = *caps[static_cast<std::size_t>(cap)];
    const int mouth = edgeBetween(alpha, beta, {toolSource(capFace.id), cylinderSource(cylinderFace->id)}, false);
    capMouthEdges[static_cast<std::size_t>(cap)] = mouth;

    std::vector<EdgeRef> loop{{mouth, edges[static_cast<std::size_t>(mouth)].startVertex == alpha, 0.0}};
    std::vector<int> visited{alpha, beta};
    int current = beta;
    while (current != alpha) {
        const auto found = std::find_if(list.begin(), list.end(), [&](int e) {
            const PlanEdge& edge = edges[static_cast<std::size_t>(e)];
            return edge.startVertex == current || edge.endVertex == current;
        });
        if (found == list.end()) refuse("the form's end does not close on the cylinder");
        const PlanEdge& edge = edges[static_cast<std::size_t>(*found)];
        const bool forward = edge.startVertex == current;
        loop.push_back({*found, forward, 0.0});
        current = forward ? edge.endVertex : edge.startVertex;
        if (current != alpha) visited.push_back(current);
        list.erase(found);
    }
    if (!list.empty()) refuse("the form's end has more than one piece on one side of the cylinder");

    const bool unite = operation == SolidBooleanOperation::unite;
    PlanFace face;
    face.kind = formEnd;
    face.cap = capFace.id;
    face.endIndex = endIndex;
    face.keptWhole = endIndex < 0 && unite;
    face.resultSense = unite ? capFace.sameSense : !capFace.sameSense;
    const auto& plane = std::get<geometry::PlanarSurface>(toolOperand->brep->findSurface(capFace.surface)->value());
    const Vector3 normal = plane.placement().axis() * (face.resultSense ? 1.0 : -1.0);
    double turning = 0.0;
    const std::size_t k = visited.size();
    for (std::size_t i = 0; i < k; ++i) {
        const Point3& p = vertexPoint(visited[i]);
        const Point3& q = vertexPoint(visited[(i + 1) % k]);
        turning += dot(cross(geometry::toVector(p), geometry::toVector(q)), normal);
    }
    face.reversed = turning < 0.0;
    face.loop = std::move(loop);
    faces.push_back(std::move(face));
}

std::pair<double, double> Engine::sweptFaceParameter(const PlanFace& face, const Point3& point) const {
    const SweptFace& swept = sweptFaces[static_cast<std::size_t>(face.sweptFace)];
    double bestU = face.uLow;
    double bestV = swept.vMin;
    double best = 1e300;
    const double target = axialPosition(point);
    for (const double u : {face.uLow, face.uHigh}) {
        const double v = sweptAxialCrossing(swept, u, target, swept.vMin, swept.vMax);
        const double distance = (plannedSweptPoint(swept, u, v) - point).length();
        if (distance < best) {
            best = distance;
            bestU = u;
            bestV = v;
        }
    }
    for (const double v : {swept.vMin, swept.vMax}) {
        const double u = sweptSegmentProjection(face, point, v);
        const double distance = (plannedSweptPoint(swept, u, v) - point).length();
        if (distance < best) {
            best = distance;
            bestU = u;
            bestV = v;
        }
    }
    if (best > 1e-6) refuse("a vertex of the thread is not on its swept face");
    return {bestU, bestV};
}

double Engine::sweptSegmentProjection(const PlanFace& face, const Point3& point, double v) const {
    const SweptFace& swept = sweptFaces[static_cast<std::size_t>(face.sweptFace)];
    const Point3 a = plannedSweptPoint(swept, swept.uMin, v);
    const Point3 b = plannedSweptPoint(swept, swept.uMax, v);
    const Vector3 d = b - a;
    const double length2 = dot(d, d);
    const double s = length2 > 0.0 ? std::clamp(dot(point - a, d) / length2, 0.0, 1.0) : 0.0;
    double u = std::clamp(lerp(swept.uMin, swept.uMax, s), face.uLow, face.uHigh);
    const double snap = 1e-9 * (swept.uMax - swept.uMin);
    if (std::abs(u - face.uLow) <= snap) u = face.uLow;
    if (std::abs(u - face.uHigh) <= snap) u = face.uHigh;
    return u;
}

Point3 Engine::cylinderPoint(double u, double v) const {
    return axisOrigin + axis * v + (xDirection * std::cos(u) + yDirection * std::sin(u)) * radius;
}

CylinderParameter Engine::cylinderParameterOf(const geometry::AnalyticCurve& curve, double t, double referenceAngle,
                                              double referenceU) const {
    const geometry::CurveEvaluation at = curve.evaluate(t);
    const Vector3 offset = radialOffset(at.point);
    const double rho = offset.length();
    const Vector3 radial = offset / rho;
    CylinderParameter result;
    result.rawAngle = angleOf(at.point);
    const double g = normalizedAngle(result.rawAngle - referenceAngle);
    const double b = hand * g + referenceU;
    result.u = hand == 1 ? b : twoPi - b;
    result.v = axialPosition(at.point);
    result.du = dot(at.derivative, cross(axis, radial)) / rho;
    result.dv = dot(at.derivative, axis);
    return result;
}

geometry::ParameterBSplineCurve Engine::layMeetingCurve(const EdgeId& edgeId, double startAngle) const {
    const Edge* edge = builder.brep().findEdge(edgeId);
    const geometry::AnalyticCurve* curve = edge != nullptr ? builder.brep().findCurve(edge->curve) : nullptr;
    const auto* spline = curve != nullptr ? std::get_if<geometry::BSplineCurve>(&curve->value()) : nullptr;
    if (spline == nullptr) refuse("a meeting curve could not be laid on the cylinder");
    const std::vector<double>& knots = spline->knotValues();
    for (int perSpan = 2; perSpan <= 32; perSpan *= 2) {
        std::vector<double> samples;
        for (std::size_t j = 0; j + 1 < knots.size(); ++j)
            for (int i = 0; i < perSpan; ++i)
                samples.push_back(lerp(knots[j], knots[j + 1], static_cast<double>(i) / perSpan));
        samples.push_back(knots.back());

        std::vector<CylinderParameter> mapped;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            if (i == 0) {
                const double raw = angleOf(curve->evaluate(samples[0]).point);
                mapped.push_back(cylinderParameterOf(*curve, samples[0], raw, startAngle));
            } else {
                const CylinderParameter& previous = mapped.back();
                const double referenceU = hand == 1 ? previous.u : twoPi - previous.u;
                mapped.push_back(cylinderParameterOf(*curve, samples[i], previous.rawAngle, referenceU));
            }
        }
        std::vector<std::array<double, 2>> raw;
        double deviation = 0.0;
        for (std::size_t j = 0; j + 1 < samples.size(); ++j) {
            const double h = samples[j + 1] - samples[j];
            const CylinderParameter& s = mapped[j];
            const CylinderParameter& e = mapped[j + 1];
            const std::array<std::array<double, 2>, 4> q{{{s.u, s.v},
                                                          {s.u + h / 3 * s.du, s.v + h / 3 * s.dv},
                                                          {e.u - h / 3 * e.du, e.v - h / 3 * e.dv},
                                                          {e.u, e.v}}};
            if (j == 0) raw.push_back(q[0]);
            raw.push_back(q[1]);
            raw.push_back(q[2]);
            raw.push_back(q[3]);
            for (const double f : {0.25, 0.5, 0.75}) {
                const double g = 1.0 - f;
                const double b0 = g * g * g, b1 = 3 * f * g * g, b2 = 3 * f * f * g, b3 = f * f * f;
                const double u = b0 * q[0][0] + b1 * q[1][0] + b2 * q[2][0] + b3 * q[3][0];
                const double v = b0 * q[0][1] + b1 * q[1][1] + b2 * q[2][1] + b3 * q[3][1];
                deviation =
                    std::max(deviation, (curve->evaluate(samples[j] + f * h).point - cylinderPoint(u, v)).length());
            }
        }
        if (deviation > 0.2 * tolerance) continue;
        std::vector<ParameterPoint2> controls;
        for (const auto& p : raw) controls.emplace_back(std::clamp(p[0], 0.0, twoPi), p[1]);
        std::vector<std::uint32_t> multiplicities(samples.size(), 3);
        multiplicities.front() = 4;
        multiplicities.back() = 4;
        return geometry::ParameterBSplineCurve(3, std::move(controls), std::move(samples), std::move(multiplicities),
                                               false, false);
    }
    refuse("a meeting curve could not be laid on the cylinder");
}

}  // namespace morvi::topology::screw_cut_detail
