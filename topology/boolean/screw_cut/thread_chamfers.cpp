// A chamfered end the thread runs out at: the far circle divided where the
// thread crosses it, the cone divided along two generators so that no
// chamfer face wraps about the axis, the chamfer's pieces gathered into
// faces, and the new outline of the flat face past the chamfer; with the
// p-curves of edges on those cone faces.

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "geometry/curves/analytic_curve.h"
#include "geometry/primitives/two_pi.h"
#include "geometry/surfaces/bspline_surface.h"
#include "topology/boolean/screw_cut/screw_cut_engine.h"
#include "topology/brep/brep.h"

namespace morvi::topology::screw_cut_detail {

using geometry::ParameterLine;
using geometry::ParameterPoint2;
using geometry::Point3;
using geometry::twoPi;
using geometry::Vector3;

namespace {

struct FarCircleVertex {
    double angle;
    int vertex;
};

struct GeneratorVertex {
    double depth;
    int vertex;
};

// The cone's frame with its angle measured from `reference`.
struct ChamferConeFrame {
    Point3 origin;
    Vector3 axis;
    Vector3 x;
    Vector3 y;
};

ChamferConeFrame chamferConeFrame(const geometry::ConicalSurface& cone, const Vector3& reference) {
    const Vector3 a = cone.placement().axis();
    Vector3 x = reference - a * dot(reference, a);
    x = x / x.length();
    return {cone.placement().origin(), a, x, cross(a, x)};
}

}  // namespace

Vector3 Engine::radialDirection(double helixAngle) const {
    return xDirection * std::cos(hand * helixAngle) + yDirection * std::sin(hand * helixAngle);
}

double Engine::coneAngleOf(const geometry::ConicalSurface& cone, double referenceAngle, const Point3& p) const {
    const ChamferConeFrame frame = chamferConeFrame(cone, radialDirection(referenceAngle));
    const Vector3 d = p - frame.origin;
    double angle = std::atan2(dot(d, frame.y), dot(d, frame.x));
    if (angle < 0.0) angle += twoPi;
    return angle;
}

bool Engine::insideForm(const Point3& p) const {
    const double b = helixAngleOf(p);
    const double rho = radiusOf(p);
    const double z = axialPosition(p);
    const double last = sectionAngles.back();
    for (double g = b; g <= last + 1e-9; g += twoPi) {
        const double t = z - pitch * g / twoPi;
        bool odd = false;
        const std::size_t n = formProfile.size();
        for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
            const auto& [ri, zi] = formProfile[i];
            const auto& [rj, zj] = formProfile[j];
            if ((t < zi) == (t < zj)) continue;
            const double edgeRadius = rj + (t - zj) / (zi - zj) * (ri - rj);
            if (rho < edgeRadius) odd = !odd;
        }
        if (odd) return true;
    }
    return false;
}

Point3 Engine::pointOnEdge(const PlanEdge& edge, double s) const {
    switch (edge.kind) {
        case straightEdge: {
            const Point3& a = vertexPoint(edge.startVertex);
            return a + (vertexPoint(edge.endVertex) - a) * s;
        }
        case sweptLineEdge:
            return sweptFaces[static_cast<std::size_t>(edge.sweptFace)]
                .surface->derivatives(edge.u, lerp(edge.vMin, edge.vMax, s))
                .point;
        case arcEdge:
            return edge.circle->evaluate(lerp(edge.parameterStart, edge.parameterEnd, s)).point;
        case meetingEdge: {
            const std::size_t m = (edge.controlPoints.size() - 1) / 3;
            const double x = std::clamp(s, 0.0, 1.0) * static_cast<double>(m);
            const std::size_t k = std::min(static_cast<std::size_t>(std::floor(x)), m - 1);
            const double w = x - static_cast<double>(k);
            const double g = 1.0 - w;
            const Point3& p0 = edge.controlPoints[3 * k];
            const Vector3 d1 = edge.controlPoints[3 * k + 1] - p0;
            const Vector3 d2 = edge.controlPoints[3 * k + 2] - p0;
            const Vector3 d3 = edge.controlPoints[3 * k + 3] - p0;
            return p0 + d1 * (3 * w * g * g) + d2 * (3 * w * w * g) + d3 * (w * w * w);
        }
        default:
            refuse("an edge of the thread has no points");
    }
}

void Engine::buildChamferFaces(int e, const std::vector<int>& free) {
    EndCircle& end = ends[static_cast<std::size_t>(e)];
    const double c = end.chamferDepth;
    const double farRadius = materialInside ? radius - c : radius + c;
    const double farAxial = end.axialPosition + end.chamferLength;
    auto onGenerator = [&](double depth, double angle) {
        const double r = materialInside ? radius - depth : radius + depth;
        return axisOrigin + axis * endLevelAt(e, depth) + radialDirection(angle) * r;
    };

    // Far circle vertices.
    std::vector<FarCircleVertex> farVertices;
    auto addFar = [&](int vertex) {
        for (const FarCircleVertex& known : farVertices)
            if (known.vertex == vertex) return;
        farVertices.push_back({helixAngleOf(vertexPoint(vertex)), vertex});
    };
    for (const int edge : free) {
        const PlanEdge& planEdge = edges[static_cast<std::size_t>(edge)];
        for (const int vertex : {planEdge.startVertex, planEdge.endVertex})
            if (std::abs(depthOf(vertexPoint(vertex)) - c) <= 1e-7) addFar(vertex);
    }
    for (const double theta : end.splitAngles)
        addFar(addVertex(axisOrigin + axis * farAxial + radialDirection(theta) * farRadius,
                         {cylinderSource(end.farEdge)}, false));
    addFar(
        addVertex(end.farCircle->evaluate(end.farCircle->domain().lower).point, {cylinderSource(end.farVertex)}, true));
    std::sort(farVertices.begin(), farVertices.end(), [](const FarCircleVertex& a, const FarCircleVertex& b) {
        return a.angle != b.angle ? a.angle < b.angle : a.vertex < b.vertex;
    });

    // Far circle arcs outside the thread form.
    std::vector<int> farArcs;
    for (std::size_t i = 0; i < farVertices.size(); ++i) {
        const FarCircleVertex& a = farVertices[i];
        FarCircleVertex b = farVertices[(i + 1) % farVertices.size()];
        if (i + 1 == farVertices.size()) b.angle += twoPi;
        const double mid = 0.5 * (a.angle + b.angle);
        if (insideForm(axisOrigin + axis * farAxial + radialDirection(mid) * farRadius)) continue;
        farArcs.push_back(
            addEndArc(*end.farCircle, end.farSense, end.farEdge, a.angle, b.angle, a.vertex, b.vertex, -1, -1));
    }

    // Generators along the split angles.
    std::vector<int> generators;
    for (const double theta : end.splitAngles) {
        std::vector<GeneratorVertex> list;
        auto consider = [&](int vertex) {
            for (const GeneratorVertex& known : list)
                if (known.vertex == vertex) return;
            const Point3& p = vertexPoint(vertex);
            const double depth = depthOf(p);
            if (depth < -1e-7 || depth > c + 1e-7 || sideOfEnd(e, p) != 0) return;
            if (std::abs(normalizedAngle(helixAngleOf(p) - theta)) * radiusOf(p) > 1e-7) return;
            list.push_back({depth, vertex});
        };
        for (const int edge : free) {
            consider(edges[static_cast<std::size_t>(edge)].startVertex);
            consider(edges[static_cast<std::size_t>(edge)].endVertex);
        }
        for (const FarCircleVertex& far : farVertices) consider(far.vertex);
        std::sort(list.begin(), list.end(), [](const GeneratorVertex& a, const GeneratorVertex& b) {
            return a.depth != b.depth ? a.depth < b.depth : a.vertex < b.vertex;
        });
        if (list.empty() || list.front().depth > 1e-7) list.insert(list.begin(), {0.0, -1});
        for (std::size_t i = 0; i + 1 < list.size(); ++i) {
            const double middle = 0.5 * (list[i].depth + list[i + 1].depth);
            if (insideForm(onGenerator(middle, theta))) continue;
            if (list[i].vertex < 0 || list[i + 1].vertex < 0)
                refuse("a chamfer's generator starts where the thread has no vertex");
            const int edge = edgeBetween(list[i].vertex, list[i + 1].vertex, {cylinderSource(end.chamferFace)}, false);
            edges[static_cast<std::size_t>(edge)].endSurface = 0;
            generators.push_back(edge);
        }
    }

    // Faces, half by half.
    const Brep& brep = *cylinderOperand->brep;
    const bool chamferSense = brep.findFace(end.chamferFace)->sameSense;
    auto inHalf = [&](const PlanEdge& edge, double theta) {
        const double offset = reducedAngle(helixAngleOf(pointOnEdge(edge, 0.5)) - theta);
        return offset > 0.0 && offset < std::numbers::pi;
    };
    for (std::size_t h = 0; h < 2; ++h) {
        const double theta = end.splitAngles[h];
        const double reference = theta + 3 * std::numbers::pi / 2;
        std::vector<int> half;
        for (const int edge : free) {
            const PlanEdge& planEdge = edges[static_cast<std::size_t>(edge)];
            const bool onChamfer =
                planEdge.endSurface == 0 || (planEdge.endSurface == -1 && depthOf(pointOnEdge(planEdge, 0.5)) < c);
            if (onChamfer && inHalf(planEdge, theta)) half.push_back(edge);
        }
        for (const int arc : farArcs)
            if (inHalf(edges[static_cast<std::size_t>(arc)], theta)) half.push_back(arc);
        half.insert(half.end(), generators.begin(), generators.end());

        std::vector<bool> used(half.size(), false);
        for (std::size_t first = 0; first < half.size(); ++first) {
            if (used[first]) continue;
            used[first] = true;
            std::vector<EdgeRef> loop{{half[first], true, 0.0}};
            const int start = edges[static_cast<std::size_t>(half[first])].startVertex;
            int current = edges[static_cast<std::size_t>(half[first])].endVertex;
            while (current != start) {
                std::size_t found = half.size();
                for (std::size_t i = 0; i < half.size(); ++i) {
                    if (used[i]) continue;
                    const PlanEdge& planEdge = edges[static_cast<std::size_t>(half[i])];
                    if (planEdge.startVertex != current && planEdge.endVertex != current) continue;
                    if (found != half.size()) refuse("a chamfer's outline divides at a vertex");
                    found = i;
                }
                if (found == half.size()) refuse("a chamfer's outline is not closed");
                used[found] = true;
                const PlanEdge& planEdge = edges[static_cast<std::size_t>(half[found])];
                const bool forward = planEdge.startVertex == current;
                loop.push_back({half[found], forward, 0.0});
                current = forward ? planEdge.endVertex : planEdge.startVertex;
            }

            std::vector<std::array<double, 2>> polygon;
            for (const EdgeRef& ref : loop) {
                const PlanEdge& planEdge = edges[static_cast<std::size_t>(ref.edge)];
                for (const double f : {0.0, 0.25, 0.5, 0.75}) {
                    const Point3 p = pointOnEdge(planEdge, ref.forward ? f : 1.0 - f);
                    polygon.push_back(
                        {coneAngleOf(*end.chamferCone, reference, p), end.chamferCone->axialParameterOf(p)});
                }
            }
            double area = 0.0;
            for (std::size_t i = 0; i < polygon.size(); ++i) {
                const auto& a = polygon[i];
                const auto& b = polygon[(i + 1) % polygon.size()];
                area += a[0] * b[1] - a[1] * b[0];
            }
            if (std::abs(area) < 1e-12) refuse("a face of a chamfer has no area");
            if (area < 0.0) {
                std::reverse(loop.begin(), loop.end());
                for (EdgeRef& ref : loop) ref.forward = !ref.forward;
            }
            PlanFace face;
            face.kind = chamferPart;
            face.index = e;
            face.referenceAngle = reference;
            face.loop = std::move(loop);
            face.resultSense = chamferSense;
            face.reversed = !chamferSense;
            faces.push_back(std::move(face));
        }
    }

    // The outline of the face past the chamfer.
    std::vector<int> outline = farArcs;
    for (const int edge : free) {
        const PlanEdge& planEdge = edges[static_cast<std::size_t>(edge)];
        if (planEdge.endSurface == 1 ||
            (planEdge.endSurface == -1 && pastChamfer(e, depthOf(pointOnEdge(planEdge, 0.5)))))
            outline.push_back(edge);
    }
    end.keptFarArcs = chainOutline(outline);
}

geometry::ParametricCurve Engine::chamferPCurve(const PlanFace& face, int edgeIndex) const {
    const EndCircle& end = ends[static_cast<std::size_t>(face.index)];
    const geometry::ConicalSurface& cone = *end.chamferCone;
    const PlanEdge& edge = edges[static_cast<std::size_t>(edgeIndex)];
    const geometry::ParameterDomain vDomain = cone.domain().v;
    auto axialOf = [&](const Point3& p) { return std::clamp(cone.axialParameterOf(p), vDomain.lower, vDomain.upper); };
    switch (edge.kind) {
        case straightEdge: {
            const double u = coneAngleOf(cone, face.referenceAngle, pointOnEdge(edge, 0.5));
            const double va = axialOf(vertexPoint(edge.startVertex));
            const double vb = axialOf(vertexPoint(edge.endVertex));
            if (edge.unitSegment) return ParameterLine(ParameterPoint2(u, va), {0.0, vb - va}, {0.0, 1.0});
            const double length = (vertexPoint(edge.endVertex) - vertexPoint(edge.startVertex)).length();
            return ParameterLine(ParameterPoint2(u, va), {0.0, (vb - va) / length}, {0.0, length});
        }
        case arcEdge: {
            const double t0 = edge.parameterStart;
            const double t1 = edge.parameterEnd;
            const Point3 start = edge.circle->evaluate(t0).point;
            const double a = coneAngleOf(cone, face.referenceAngle, start);
            const double middle = coneAngleOf(cone, face.referenceAngle, edge.circle->evaluate(0.5 * (t0 + t1)).point);
            const double sigma = a < middle ? 1.0 : -1.0;
            return ParameterLine(ParameterPoint2(a - sigma * t0, axialOf(start)), {sigma, 0.0}, {t0, t1});
        }
        case meetingEdge:
            return fitChamferPCurve(edge.built, cone, face.referenceAngle);
        default:
            refuse("an edge of a chamfer has no curve on it");
    }
}

geometry::ParameterBSplineCurve Engine::fitChamferPCurve(const EdgeId& edgeId, const geometry::ConicalSurface& cone,
                                                         double referenceAngle) const {
    const Edge* edge = builder.brep().findEdge(edgeId);
    const geometry::AnalyticCurve* curve = edge != nullptr ? builder.brep().findCurve(edge->curve) : nullptr;
    const auto* spline = curve != nullptr ? std::get_if<geometry::BSplineCurve>(&curve->value()) : nullptr;
    if (spline == nullptr) refuse("a meeting curve could not be laid on a chamfer");
    const std::vector<double>& knots = spline->knotValues();
    const ChamferConeFrame frame = chamferConeFrame(cone, radialDirection(referenceAngle));
    const geometry::ConicalSurface image(
        SurfaceId(1, 1),
        geometry::AxisPlacement3(frame.origin, geometry::Direction3(frame.axis), geometry::Direction3(frame.x)),
        cone.referenceRadius(), cone.semiAngle(), {{0.0, twoPi}, cone.domain().v});
    const geometry::ParameterDomain vDomain = cone.domain().v;
    const double sinA = std::sin(cone.semiAngle());
    const double cosA = std::cos(cone.semiAngle());
    auto clampV = [&](double v) { return std::clamp(v, vDomain.lower, vDomain.upper); };

    for (int pieces = 1; pieces <= 32; pieces *= 2) {
        std::vector<double> parameters;
        for (std::size_t i = 0; i + 1 < knots.size(); ++i)
            for (int j = 0; j < pieces; ++j)
                parameters.push_back(lerp(knots[i], knots[i + 1], static_cast<double>(j) / pieces));
        parameters.push_back(knots.back());

        struct Sample {
            double u, v, du, dv;
        };
        std::vector<Sample> samples;
        for (const double t : parameters) {
            const geometry::CurveEvaluation at = curve->evaluate(t);
            const Vector3 d = at.point - frame.origin;
            const Vector3 r = d - frame.axis * dot(d, frame.axis);
            const double rho = r.length();
            const Vector3 unitRadial = r / rho;
            const double u = coneAngleOf(cone, referenceAngle, at.point);
            const Vector3 tangent = frame.x * -std::sin(u) + frame.y * std::cos(u);
            samples.push_back({u, clampV(cone.axialParameterOf(at.point)), dot(at.derivative, tangent) / rho,
                               dot(at.derivative, frame.axis * cosA + unitRadial * sinA)});
        }
        std::vector<ParameterPoint2> controls;
        for (std::size_t j = 0; j + 1 < samples.size(); ++j) {
            const double delta = parameters[j + 1] - parameters[j];
            const Sample& a = samples[j];
            const Sample& b = samples[j + 1];
            if (j == 0) controls.emplace_back(a.u, a.v);
            controls.emplace_back(a.u + delta * a.du / 3, clampV(a.v + delta * a.dv / 3));
            controls.emplace_back(b.u - delta * b.du / 3, clampV(b.v - delta * b.dv / 3));
            controls.emplace_back(b.u, b.v);
        }
        double worst = 0.0;
        for (std::size_t j = 0; j + 1 < samples.size(); ++j) {
            const double t0 = parameters[j];
            const double t1 = parameters[j + 1];
            const double middle = 0.5 * (t0 + t1);
            const auto span = std::upper_bound(knots.begin(), knots.end(), middle);
            const std::size_t k =
                std::min<std::size_t>(static_cast<std::size_t>(span - knots.begin()), knots.size() - 1);
            const double chord = (curve->pointAt(knots[k]) - curve->pointAt(knots[k - 1])).length();
            const ParameterPoint2* q = &controls[3 * j];
            for (const double f : {0.1, 0.3, 0.5, 0.7, 0.9}) {
                const double g = 1.0 - f;
                const double u =
                    g * g * g * q[0].u + 3 * f * g * g * q[1].u + 3 * f * f * g * q[2].u + f * f * f * q[3].u;
                const double v =
                    clampV(g * g * g * q[0].v + 3 * f * g * g * q[1].v + 3 * f * f * g * q[2].v + f * f * f * q[3].v);
                const double delta = t1 - t0;
                const double du =
                    3 * (g * g * (q[1].u - q[0].u) + 2 * f * g * (q[2].u - q[1].u) + f * f * (q[3].u - q[2].u)) / delta;
                const double dv =
                    3 * (g * g * (q[1].v - q[0].v) + 2 * f * g * (q[2].v - q[1].v) + f * f * (q[3].v - q[2].v)) / delta;
                const geometry::SurfaceEvaluation s = image.evaluatePeriodic(u, v);
                const geometry::CurveEvaluation at = curve->evaluate(lerp(t0, t1, f));
                const Vector3 imageTangent = s.derivativeU * du + s.derivativeV * dv;
                const double lengths = imageTangent.length() * at.derivative.length();
                const double sine = lengths > 0.0 ? cross(imageTangent, at.derivative).length() / lengths : 1.0;
                worst = std::max({worst, (s.point - at.point).length() / (0.3 * tolerance),
                                  std::max(5000 * tolerance, chord) * sine / (0.3 * tolerance)});
            }
        }
        if (worst > 1.0) continue;
        std::vector<std::uint32_t> multiplicities(parameters.size(), 3);
        multiplicities.front() = 4;
        multiplicities.back() = 4;
        return geometry::ParameterBSplineCurve(3, std::move(controls), std::move(parameters), std::move(multiplicities),
                                               false, false);
    }
    refuse("a meeting curve could not be laid on a chamfer");
}

}  // namespace morvi::topology::screw_cut_detail
