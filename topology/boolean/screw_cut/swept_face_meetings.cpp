// Where an end's surface crosses a swept face at a run-out: the crossing is
// divided where it passes from the chamfer to the flat face and at the
// chamfer's split angles, and each piece is fitted with cubic pieces in space
// and on the swept face within fixed fractions of the tolerance. Also the
// p-curves of every plan edge on a swept face.

#include <algorithm>
#include <array>
#include <cmath>

#include "geometry/primitives/two_pi.h"
#include "geometry/surfaces/bspline_surface.h"
#include "topology/boolean/screw_cut/screw_cut_engine.h"

namespace morvi::topology::screw_cut_detail {

using geometry::ParameterLine;
using geometry::ParameterPoint2;
using geometry::Point3;
using geometry::Vector3;

namespace {

struct MeetingBreakpoint {
    double u;
    double v;
    int vertex;
};

Point3 meetingCubicPoint(const std::array<Point3, 4>& q, double f) {
    const double g = 1.0 - f;
    return q[0] + (q[1] - q[0]) * (3 * f * g * g) + (q[2] - q[0]) * (3 * f * f * g) + (q[3] - q[0]) * (f * f * f);
}

Vector3 meetingCubicDerivative(const std::array<Point3, 4>& q, double f) {
    const double g = 1.0 - f;
    return (q[1] - q[0]) * (3 * g * g) + (q[2] - q[1]) * (6 * f * g) + (q[3] - q[2]) * (3 * f * f);
}

std::array<double, 2> meetingParameterCubic(const std::array<std::array<double, 2>, 4>& q, double f, bool derivative) {
    const double g = 1.0 - f;
    std::array<double, 2> r{};
    for (std::size_t k = 0; k < 2; ++k) {
        r[k] = derivative
                   ? 3 * g * g * (q[1][k] - q[0][k]) + 6 * f * g * (q[2][k] - q[1][k]) + 3 * f * f * (q[3][k] - q[2][k])
                   : g * g * g * q[0][k] + 3 * f * g * g * q[1][k] + 3 * f * f * g * q[2][k] + f * f * f * q[3][k];
    }
    return r;
}

}  // namespace

double Engine::sweptAxialCrossing(const SweptFace& face, double u, double target, double low, double high) const {
    auto axialAt = [&](double v) { return axialPosition(face.surface->derivatives(u, v).point); };
    if (axialAt(low) >= target) return low;
    if (axialAt(high) <= target) return high;
    double mid = 0.5 * (low + high);
    for (int i = 0; i < 200; ++i) {
        mid = 0.5 * (low + high);
        if (mid == low || mid == high) break;
        if (axialAt(mid) < target)
            low = mid;
        else
            high = mid;
    }
    return mid;
}

std::vector<EdgeRef> Engine::crossSweptFace(const PlanFace& face, int p, int q, int end) {
    const SweptFace& swept = sweptFaces[static_cast<std::size_t>(face.sweptFace)];
    const EndCircle& endCircle = ends[static_cast<std::size_t>(end)];
    const double c = endCircle.chamferDepth;
    const bool chamfered = c > 0.0;
    const auto [pu, pv] = sweptFaceParameter(face, vertexPoint(p));
    const auto [qu, qv] = sweptFaceParameter(face, vertexPoint(q));
    const bool pFirst = pu <= qu;
    const MeetingBreakpoint a = pFirst ? MeetingBreakpoint{pu, pv, p} : MeetingBreakpoint{qu, qv, q};
    const MeetingBreakpoint b = pFirst ? MeetingBreakpoint{qu, qv, q} : MeetingBreakpoint{pu, pv, p};
    const double s = 1e-9 * (swept.uMax - swept.uMin);
    if (b.u - a.u <= s) refuse("the cylinder's end runs along a swept face");

    auto depthAt = [&](double u) { return depthOf(swept.surface->derivatives(u, swept.vMin).point); };
    auto meetingV = [&](double u) {
        return sweptAxialCrossing(swept, u, endLevelAt(end, depthAt(u)), swept.vMin, swept.vMax);
    };
    std::vector<MeetingBreakpoint> breakpoints{a, b};
    auto addBreakpoint = [&](double u, Sources sources) {
        if (!(a.u + s < u && u < b.u - s)) return;
        for (const MeetingBreakpoint& known : breakpoints)
            if (std::abs(known.u - u) <= s) return;
        const double v = meetingV(u);
        breakpoints.push_back({u, v, addVertex(swept.surface->derivatives(u, v).point, std::move(sources), false)});
    };
    auto byU = [](const MeetingBreakpoint& l, const MeetingBreakpoint& r) { return l.u < r.u; };
    const EntitySource toolFace = toolSource(swept.face->id);
    if (chamfered) {
        const double da = depthAt(a.u);
        const double db = depthAt(b.u);
        if ((db - c) * (da - c) < 0.0)
            addBreakpoint(a.u + (c - da) * (b.u - a.u) / (db - da),
                          {toolFace, cylinderSource(endCircle.chamferFace), cylinderSource(endCircle.facePast)});
        std::sort(breakpoints.begin(), breakpoints.end(), byU);
        std::vector<double> splits;
        for (std::size_t i = 0; i + 1 < breakpoints.size(); ++i) {
            const MeetingBreakpoint& lo = breakpoints[i];
            const MeetingBreakpoint& hi = breakpoints[i + 1];
            if (!(depthAt(0.5 * (lo.u + hi.u)) < c)) continue;
            for (const double theta : endCircle.splitAngles) {
                const double j = normalizedAngle(helixAngleOf(vertexPoint(lo.vertex)) - theta);
                const double k = normalizedAngle(helixAngleOf(vertexPoint(hi.vertex)) - theta);
                if (!(j * k < 0.0) || std::abs(j) > 1.5 || std::abs(k) > 1.5) continue;
                double low = lo.u;
                double high = hi.u;
                for (int n = 0; n < 100; ++n) {
                    const double mid = 0.5 * (low + high);
                    if (mid == low || mid == high) break;
                    const double u = mid;
                    const double angle =
                        normalizedAngle(helixAngleOf(swept.surface->derivatives(u, meetingV(u)).point) - theta);
                    if ((angle < 0.0) == (j < 0.0))
                        low = mid;
                    else
                        high = mid;
                }
                splits.push_back(0.5 * (low + high));
            }
        }
        for (const double u : splits) addBreakpoint(u, {toolFace, cylinderSource(endCircle.chamferFace)});
        std::sort(breakpoints.begin(), breakpoints.end(), byU);
    }

    std::vector<EdgeRef> refs;
    for (std::size_t i = 0; i + 1 < breakpoints.size(); ++i) {
        const MeetingBreakpoint& lo = breakpoints[i];
        const MeetingBreakpoint& hi = breakpoints[i + 1];
        const bool againstFacePast = !(chamfered && depthAt(0.5 * (lo.u + hi.u)) < c);
        refs.push_back(
            {fitSweptMeeting(face, end, againstFacePast, lo.u, lo.v, lo.vertex, hi.u, hi.v, hi.vertex), true, 0.0});
    }
    if (!pFirst) {
        std::reverse(refs.begin(), refs.end());
        for (EdgeRef& ref : refs) ref.forward = false;
    }
    return refs;
}

int Engine::fitSweptMeeting(const PlanFace& face, int end, bool againstFacePast, double ua, double va, int vertexA,
                            double ub, double vb, int vertexB) {
    const SweptFace& swept = sweptFaces[static_cast<std::size_t>(face.sweptFace)];
    const geometry::BSplineSurface& surface = *swept.surface;
    auto levelAt = [&](double u) { return endLevelAt(end, depthOf(surface.derivatives(u, swept.vMin).point)); };
    auto meetingV = [&](double u) { return sweptAxialCrossing(swept, u, levelAt(u), swept.vMin, swept.vMax); };
    const double sigma = (levelAt(ub) - levelAt(ua)) / (ub - ua);
    const double s = 1e-9 * (swept.uMax - swept.uMin);

    std::vector<double> list{ua};
    std::vector<double> crossings;
    for (const double k : surface.knotValuesV()) {
        if (!(k > std::min(va, vb) + 1e-12 && k < std::max(va, vb) - 1e-12)) continue;
        const double f0 = axialPosition(surface.derivatives(ua, k).point) - levelAt(ua);
        const double f1 = axialPosition(surface.derivatives(ub, k).point) - levelAt(ub);
        if (!(f0 * f1 < 0.0)) continue;
        const double u = ua + (ub - ua) * f0 / (f0 - f1);
        if (u > ua + s && u < ub - s) crossings.push_back(u);
    }
    std::sort(crossings.begin(), crossings.end());
    list.insert(list.end(), crossings.begin(), crossings.end());
    list.push_back(ub);

    auto clampU = [&](double u) { return std::clamp(u, face.uLow, face.uHigh); };
    auto clampV = [&](double v) { return std::clamp(v, swept.vMin, swept.vMax); };
    for (int n = 1; n <= 64; n *= 2) {
        std::vector<double> samples;
        for (std::size_t k = 0; k + 1 < list.size(); ++k)
            for (int l = 0; l < n; ++l) samples.push_back(lerp(list[k], list[k + 1], static_cast<double>(l) / n));
        samples.push_back(ub);

        struct Sample {
            Point3 point;
            Vector3 tangent;
            double v;
            double slope;
        };
        std::vector<Sample> data;
        for (std::size_t j = 0; j < samples.size(); ++j) {
            const double u = samples[j];
            const double v = j == 0 ? va : (j + 1 == samples.size() ? vb : meetingV(u));
            const geometry::SurfaceDerivatives d = surface.derivatives(u, v);
            const double rise = dot(d.derivativeV, axis);
            if (!(rise > 1e-12)) refuse("a swept face does not advance along the cylinder");
            const double r = (sigma - dot(d.derivativeU, axis)) / rise;
            Point3 point = d.point;
            if (j == 0) point = vertexPoint(vertexA);
            if (j + 1 == samples.size()) point = vertexPoint(vertexB);
            data.push_back({point, d.derivativeU + d.derivativeV * r, v, r});
        }

        std::vector<Point3> controls;
        std::vector<ParameterPoint2> parameterControls;
        double worst = 0.0;
        for (std::size_t j = 0; j + 1 < samples.size(); ++j) {
            const double delta = samples[j + 1] - samples[j];
            const Sample& p = data[j];
            const Sample& q = data[j + 1];
            const std::array<Point3, 4> piece{p.point, p.point + p.tangent * (delta / 3),
                                              q.point - q.tangent * (delta / 3), q.point};
            const std::array<std::array<double, 2>, 4> plane{
                {{clampU(samples[j]), clampV(p.v)},
                 {clampU(samples[j] + delta / 3), clampV(p.v + delta * p.slope / 3)},
                 {clampU(samples[j + 1] - delta / 3), clampV(q.v - delta * q.slope / 3)},
                 {clampU(samples[j + 1]), clampV(q.v)}}};
            if (j == 0) {
                controls.push_back(piece[0]);
                parameterControls.emplace_back(plane[0][0], plane[0][1]);
            }
            for (std::size_t k = 1; k < 4; ++k) {
                controls.push_back(piece[k]);
                parameterControls.emplace_back(plane[k][0], plane[k][1]);
            }
            const double chord = (q.point - p.point).length();
            for (const double f : {0.1, 0.3, 0.5, 0.7, 0.9}) {
                const Point3 onPiece = meetingCubicPoint(piece, f);
                const Vector3 pieceTangent = meetingCubicDerivative(piece, f);
                const std::array<double, 2> uv = meetingParameterCubic(plane, f, false);
                const std::array<double, 2> duv = meetingParameterCubic(plane, f, true);
                const double exactU = samples[j] + f * delta;
                const Point3 exact = surface.derivatives(exactU, meetingV(exactU)).point;
                const geometry::SurfaceDerivatives image = surface.derivatives(clampU(uv[0]), clampV(uv[1]));
                const Vector3 imageTangent = image.derivativeU * duv[0] + image.derivativeV * duv[1];
                const double lengths = pieceTangent.length() * imageTangent.length();
                const double sine = lengths > 0.0 ? cross(pieceTangent, imageTangent).length() / lengths : 1.0;
                worst = std::max({worst, (onPiece - exact).length() / (0.1 * tolerance),
                                  (image.point - onPiece).length() / (0.1 * tolerance),
                                  std::max(5000 * tolerance, chord) * sine / (0.125 * tolerance)});
            }
        }
        if (worst > 1.0) continue;

        const EndCircle& endCircle = ends[static_cast<std::size_t>(end)];
        PlanEdge edge;
        edge.kind = meetingEdge;
        edge.startVertex = vertexA;
        edge.endVertex = vertexB;
        edge.sources = {toolSource(swept.face->id),
                        cylinderSource(againstFacePast ? endCircle.facePast : endCircle.chamferFace)};
        edge.controlPoints = std::move(controls);
        edge.breakpoints = std::move(samples);
        edge.parameterPoints = std::move(parameterControls);
        edge.endSurface = againstFacePast ? 1 : 0;
        return addEdge(std::move(edge));
    }
    refuse("a meeting curve could not be laid on a swept face");
}

geometry::ParametricCurve Engine::sweptPCurve(const PlanFace& face, int edgeIndex) const {
    const PlanEdge& edge = edges[static_cast<std::size_t>(edgeIndex)];
    const SweptFace& swept = sweptFaces[static_cast<std::size_t>(face.sweptFace)];
    switch (edge.kind) {
        case meetingEdge: {
            std::vector<std::uint32_t> multiplicities(edge.breakpoints.size(), 3);
            multiplicities.front() = 4;
            multiplicities.back() = 4;
            return geometry::ParameterBSplineCurve(3, edge.parameterPoints, edge.breakpoints, std::move(multiplicities),
                                                   false, false);
        }
        case sweptLineEdge: {
            double u = edge.u;
            if (edge.sweptFace != face.sweptFace) {
                const Point3& start = vertexPoint(edge.startVertex);
                const double low = (swept.surface->derivatives(face.uLow, edge.vMin).point - start).length();
                const double high = (swept.surface->derivatives(face.uHigh, edge.vMin).point - start).length();
                u = high < low ? face.uHigh : face.uLow;
            }
            return ParameterLine(ParameterPoint2(u, 0.0), {0.0, 1.0}, {edge.vMin, edge.vMax});
        }
        case straightEdge: {
            const Point3& start = vertexPoint(edge.startVertex);
            auto gap = [&](double v) {
                const double u = sweptSegmentProjection(face, start, v);
                return (swept.surface->derivatives(u, v).point - start).length();
            };
            const double v = gap(swept.vMax) < gap(swept.vMin) ? swept.vMax : swept.vMin;
            const double ua = sweptSegmentProjection(face, start, v);
            const double ub = sweptSegmentProjection(face, vertexPoint(edge.endVertex), v);
            return ParameterLine(ParameterPoint2(ua, v), {ub - ua, 0.0}, {0.0, 1.0});
        }
        default:
            refuse("an edge of a swept face has no curve on it");
    }
}

}  // namespace morvi::topology::screw_cut_detail
