#include "tests/topology/boolean/screw_cut/thread_fixtures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <numbers>
#include <stdexcept>
#include <string>

#include "geometry/surfaces/analytic_surface.h"
#include "topology/brep/brep_builder.h"
#include "topology/brep/brep_entities.h"

namespace morvi::topology::testing {

namespace {

using geometry::AxisPlacement3;
using geometry::Direction3;
using geometry::ParameterLine;
using geometry::ParameterPoint2;
using geometry::Point3;
using geometry::Vector3;

constexpr double threadFullTurn = 2.0 * std::numbers::pi;

PlanarSolid publishThreadFixture(BrepBuilder& builder, std::vector<FaceId> faces, const char* what) {
    const ShellId shell = builder.addShell(std::move(faces), std::nullopt, ShellRole::outer, true);
    const BodyId body = builder.addBody({shell}, true);
    BrepBuildResult built = builder.build();
    if (built.brep == nullptr)
        throw std::runtime_error(
            std::string(what) + " fixture failed to build: " +
            (built.report.diagnostics.empty() ? std::string("?") : built.report.diagnostics.front().detail));
    return {std::move(built.brep), body};
}

FaceId threadFixtureFace(BrepBuilder& builder, SurfaceId surface, const std::vector<std::pair<EdgeId, bool>>& uses,
                         bool sense) {
    std::vector<EdgeUseId> edgeUses;
    for (const auto& [edge, forward] : uses) edgeUses.push_back(builder.addEdgeUse(edge, forward));
    const LoopId loop = builder.addLoop(std::move(edgeUses));
    return builder.addFace(surface, {builder.addFaceBound(loop, FaceBoundRole::outer, true)}, sense);
}

struct ShaftRim {
    VertexId vertex;
    EdgeId circle;
};

ShaftRim addShaftRim(BrepBuilder& builder, double radius, double z) {
    const VertexId vertex = builder.addVertex(Point3(radius, 0, z));
    const AxisPlacement3 frame(Point3(0, 0, z), Direction3(0, 0, 1), Direction3(1, 0, 0));
    return {vertex, builder.addEdge(builder.addCircle(frame, radius, {0.0, threadFullTurn}), vertex, vertex)};
}

EdgeId addShaftSegment(BrepBuilder& builder, VertexId a, VertexId b, const Point3& pa, const Point3& pb) {
    return builder.addEdge(builder.addLine(pa, Direction3(pb - pa), {0.0, (pb - pa).length()}), a, b);
}

// The chamfer cone between the cylinder's rim and the far rim; `high` for the
// upper end (the cone narrows upward, its axis points down).
FaceId addShaftChamfer(BrepBuilder& builder, const ShaftLayout& layout, bool high, const ShaftRim& rim,
                       const ShaftRim& far) {
    const double depth = high ? layout.highChamferDepth : layout.lowChamferDepth;
    const double length = high ? layout.highChamferLength : layout.lowChamferLength;
    const double zRim = high ? layout.z1 : layout.z0;
    const double zFar = high ? layout.z1 + length : layout.z0 - length;
    const double slant = std::hypot(depth, length);
    const double semiAngle = std::atan2(depth, length);
    const AxisPlacement3 frame(Point3(0, 0, zFar), Direction3(0, 0, high ? -1 : 1), Direction3(1, 0, 0));
    const SurfaceId cone =
        builder.addCone(frame, layout.radius - depth, semiAngle, {{0.0, threadFullTurn}, {0.0, slant}});
    const EdgeId seam = addShaftSegment(builder, far.vertex, rim.vertex, Point3(layout.radius - depth, 0, zFar),
                                        Point3(layout.radius, 0, zRim));
    // Angles on the cone run against the circles' when its axis points down.
    const double angleStart = high ? threadFullTurn : 0.0;
    const double angleStep = high ? -1.0 : 1.0;
    builder.addPCurve(far.circle, cone,
                      ParameterLine(ParameterPoint2(angleStart, 0), {angleStep, 0}, {0.0, threadFullTurn}));
    builder.addPCurve(rim.circle, cone,
                      ParameterLine(ParameterPoint2(angleStart, slant), {angleStep, 0}, {0.0, threadFullTurn}));
    builder.addPCurve(seam, cone, ParameterLine(ParameterPoint2(threadFullTurn, 0), {0, 1}, {0.0, slant}));
    builder.addPCurve(seam, cone, ParameterLine(ParameterPoint2(0, 0), {0, 1}, {0.0, slant}));
    return threadFixtureFace(builder, cone, {{far.circle, !high}, {seam, true}, {rim.circle, high}, {seam, false}},
                             true);
}

FaceId addShaftDisc(BrepBuilder& builder, const ShaftRim& rim, double z, bool up) {
    const SurfaceId plane = builder.addPlane(Point3(0, 0, z), Direction3(0, 0, up ? 1 : -1), Direction3(1, 0, 0));
    return threadFixtureFace(builder, plane, {{rim.circle, up}}, true);
}

// The quintic Hermite interpolation of the helix of one form point over
// [a, b] in `spans` pieces, C2 at the joins.
struct ToolHelixRow {
    std::vector<Point3> controls;
    std::vector<double> knots;
    std::vector<std::uint32_t> multiplicities;
};

ToolHelixRow toolHelixRow(const ThreadToolLayout& layout, std::size_t j, double a, double b) {
    const double r = layout.form[j].r;
    const double h = layout.hand;
    const double a0 = layout.startAngle;
    auto first = [&](double t) {
        return Vector3(-r * h * std::sin(h * t + a0), r * h * std::cos(h * t + a0), layout.pitch / threadFullTurn);
    };
    auto second = [&](double t) { return Vector3(-r * std::cos(h * t + a0), -r * std::sin(h * t + a0), 0.0); };
    ToolHelixRow row;
    const int n = layout.spansPerFace;
    for (int k = 0; k <= n; ++k) {
        row.knots.push_back(k == n ? b : a + (b - a) * k / n);
        row.multiplicities.push_back(k == 0 || k == n ? 6 : 5);
    }
    row.controls.push_back(helixPoint(layout, j, a));
    for (int k = 0; k < n; ++k) {
        const double t0 = row.knots[static_cast<std::size_t>(k)];
        const double t1 = row.knots[static_cast<std::size_t>(k + 1)];
        const double w = t1 - t0;
        const Point3 p0 = helixPoint(layout, j, t0);
        const Point3 p1 = helixPoint(layout, j, t1);
        row.controls.push_back(p0 + first(t0) * (w / 5));
        row.controls.push_back(p0 + first(t0) * (2 * w / 5) + second(t0) * (w * w / 20));
        row.controls.push_back(p1 - first(t1) * (2 * w / 5) + second(t1) * (w * w / 20));
        row.controls.push_back(p1 - first(t1) * (w / 5));
        row.controls.push_back(p1);
    }
    return row;
}

double toolSectionAngle(const ThreadToolLayout& layout, std::size_t i) {
    return threadFullTurn * static_cast<double>(i) / layout.facesPerTurn;
}

// Twice the signed area of the form in the (r, z) plane.
double threadFormOrientation(const std::vector<RZ>& form) {
    double sum = 0.0;
    for (std::size_t i = 0; i < form.size(); ++i) {
        const RZ& a = form[i];
        const RZ& b = form[(i + 1) % form.size()];
        sum += a.r * b.z - a.z * b.r;
    }
    return sum;
}

}  // namespace

Point3 helixPoint(const ThreadToolLayout& layout, std::size_t j, double theta) {
    const RZ& p = layout.form[j];
    const double angle = layout.hand * theta + layout.startAngle;
    return Point3(p.r * std::cos(angle), p.r * std::sin(angle), p.z + layout.pitch * theta / threadFullTurn);
}

std::size_t toolSections(const ThreadToolLayout& layout) {
    return static_cast<std::size_t>(std::lround(layout.turns * layout.facesPerTurn));
}

ToolFaceNet toolFaceNet(const ThreadToolLayout& layout, std::size_t edge, std::size_t section) {
    const double a = toolSectionAngle(layout, section);
    const double b = toolSectionAngle(layout, section + 1);
    const ToolHelixRow low = toolHelixRow(layout, edge, a, b);
    const ToolHelixRow high = toolHelixRow(layout, (edge + 1) % layout.form.size(), a, b);
    return {{low.controls, high.controls}, low.knots, low.multiplicities};
}

namespace {

// A whole cylinder face of radius r from z0 to z1 between two rims joined by
// a seam at angle 0; `outward` when the material lies inside it.
FaceId addShaftCylinder(BrepBuilder& builder, double r, double z0, double z1, const ShaftRim& bottom,
                        const ShaftRim& top, bool outward) {
    const SurfaceId cylinder =
        builder.addCylinder(AxisPlacement3(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0)), r,
                            {{0.0, threadFullTurn}, {z0, z1}});
    const EdgeId seam = addShaftSegment(builder, bottom.vertex, top.vertex, Point3(r, 0, z0), Point3(r, 0, z1));
    builder.addPCurve(bottom.circle, cylinder, ParameterLine(ParameterPoint2(0, z0), {1, 0}, {0.0, threadFullTurn}));
    builder.addPCurve(top.circle, cylinder, ParameterLine(ParameterPoint2(0, z1), {1, 0}, {0.0, threadFullTurn}));
    // The loop runs counter-clockwise in (u, v) about an outward face, else
    // clockwise; the seam's first use takes its first p-curve.
    const ParameterLine right(ParameterPoint2(threadFullTurn, z0), {0, 1}, {0.0, z1 - z0});
    const ParameterLine left(ParameterPoint2(0, z0), {0, 1}, {0.0, z1 - z0});
    builder.addPCurve(seam, cylinder, outward ? right : left);
    builder.addPCurve(seam, cylinder, outward ? left : right);
    if (outward)
        return threadFixtureFace(builder, cylinder,
                                 {{bottom.circle, true}, {seam, true}, {top.circle, false}, {seam, false}}, true);
    return threadFixtureFace(builder, cylinder,
                             {{seam, true}, {top.circle, true}, {seam, false}, {bottom.circle, false}}, false);
}

// A flat ring between two rims at height z, facing up or down.
FaceId addShaftAnnulus(BrepBuilder& builder, const ShaftRim& outer, const ShaftRim& inner, double z, bool up) {
    const SurfaceId plane = builder.addPlane(Point3(0, 0, z), Direction3(0, 0, up ? 1 : -1), Direction3(1, 0, 0));
    const LoopId outerLoop = builder.addLoop({builder.addEdgeUse(outer.circle, up)});
    const LoopId innerLoop = builder.addLoop({builder.addEdgeUse(inner.circle, !up)});
    return builder.addFace(plane,
                           {builder.addFaceBound(outerLoop, FaceBoundRole::outer, true),
                            builder.addFaceBound(innerLoop, FaceBoundRole::inner, true)},
                           true);
}

}  // namespace

PlanarSolid makeShaft(std::uint64_t idNamespace, const ShaftLayout& layout) {
    BrepBuilder builder(idNamespace, {}, standardBrepLimits());
    const double r = layout.radius;
    const ShaftRim bottom = addShaftRim(builder, r, layout.z0);
    const ShaftRim top = addShaftRim(builder, r, layout.z1);
    if (layout.bore) {
        const ShaftRim outerBottom = addShaftRim(builder, layout.outerRadius, layout.z0);
        const ShaftRim outerTop = addShaftRim(builder, layout.outerRadius, layout.z1);
        return publishThreadFixture(
            builder,
            {addShaftCylinder(builder, layout.outerRadius, layout.z0, layout.z1, outerBottom, outerTop, true),
             addShaftCylinder(builder, r, layout.z0, layout.z1, bottom, top, false),
             addShaftAnnulus(builder, outerBottom, bottom, layout.z0, false),
             addShaftAnnulus(builder, outerTop, top, layout.z1, true)},
            "tube");
    }
    std::vector<FaceId> faces{addShaftCylinder(builder, r, layout.z0, layout.z1, bottom, top, true)};
    if (layout.lowChamferDepth > 0.0) {
        const double z = layout.z0 - layout.lowChamferLength;
        const ShaftRim far = addShaftRim(builder, r - layout.lowChamferDepth, z);
        faces.push_back(addShaftChamfer(builder, layout, false, bottom, far));
        faces.push_back(addShaftDisc(builder, far, z, false));
    } else {
        faces.push_back(addShaftDisc(builder, bottom, layout.z0, false));
    }
    if (layout.highChamferDepth > 0.0) {
        const double z = layout.z1 + layout.highChamferLength;
        const ShaftRim far = addShaftRim(builder, r - layout.highChamferDepth, z);
        faces.push_back(addShaftChamfer(builder, layout, true, top, far));
        faces.push_back(addShaftDisc(builder, far, z, true));
    } else {
        faces.push_back(addShaftDisc(builder, top, layout.z1, true));
    }
    return publishThreadFixture(builder, std::move(faces), "shaft");
}

PlanarSolid makeThreadTool(std::uint64_t idNamespace, const ThreadToolLayout& layout) {
    BrepBuilder builder(idNamespace, {}, standardBrepLimits());
    const std::size_t m = layout.form.size();
    const std::size_t n = toolSections(layout);
    std::vector<std::vector<VertexId>> vertex(m, std::vector<VertexId>(n + 1));
    for (std::size_t j = 0; j < m; ++j)
        for (std::size_t i = 0; i <= n; ++i)
            vertex[j][i] = builder.addVertex(helixPoint(layout, j, toolSectionAngle(layout, i)));
    // Section lines across the form, and helix edges along it.
    std::vector<std::vector<EdgeId>> across(n + 1, std::vector<EdgeId>(m));
    std::vector<std::vector<double>> acrossLength(n + 1, std::vector<double>(m));
    for (std::size_t i = 0; i <= n; ++i) {
        for (std::size_t j = 0; j < m; ++j) {
            const double theta = toolSectionAngle(layout, i);
            const Point3 a = helixPoint(layout, j, theta);
            const Point3 b = helixPoint(layout, (j + 1) % m, theta);
            across[i][j] = addShaftSegment(builder, vertex[j][i], vertex[(j + 1) % m][i], a, b);
            acrossLength[i][j] = (b - a).length();
        }
    }
    std::vector<std::vector<EdgeId>> along(m, std::vector<EdgeId>(n));
    for (std::size_t j = 0; j < m; ++j) {
        for (std::size_t i = 0; i < n; ++i) {
            ToolHelixRow row = toolHelixRow(layout, j, toolSectionAngle(layout, i), toolSectionAngle(layout, i + 1));
            along[j][i] = builder.addEdge(builder.addBSplineCurve(5, std::move(row.controls), std::move(row.knots),
                                                                  std::move(row.multiplicities), false, false),
                                          vertex[j][i], vertex[j][i + 1]);
        }
    }
    // Su x Sv points out of the tool when the form turns against the hand.
    const bool sweptSense = layout.hand * threadFormOrientation(layout.form) < 0.0;
    std::vector<FaceId> faces;
    for (std::size_t j = 0; j < m; ++j) {
        for (std::size_t i = 0; i < n; ++i) {
            ToolFaceNet net = toolFaceNet(layout, j, i);
            const double v0 = toolSectionAngle(layout, i);
            const double v1 = toolSectionAngle(layout, i + 1);
            const SurfaceId surface =
                builder.addBSplineSurface(1, 5, std::move(net.rows), {0.0, 1.0}, {2, 2}, std::move(net.knots),
                                          std::move(net.multiplicities), false, false, false, false);
            const std::size_t k = (j + 1) % m;
            builder.addPCurve(
                across[i][j], surface,
                ParameterLine(ParameterPoint2(0, v0), {1.0 / acrossLength[i][j], 0}, {0.0, acrossLength[i][j]}));
            builder.addPCurve(across[i + 1][j], surface,
                              ParameterLine(ParameterPoint2(0, v1), {1.0 / acrossLength[i + 1][j], 0},
                                            {0.0, acrossLength[i + 1][j]}));
            builder.addPCurve(along[k][i], surface, ParameterLine(ParameterPoint2(1, 0), {0, 1}, {v0, v1}));
            builder.addPCurve(along[j][i], surface, ParameterLine(ParameterPoint2(0, 0), {0, 1}, {v0, v1}));
            // The loop runs counter-clockwise in (u, v); about the face's
            // normal only when that is the surface's.
            std::vector<std::pair<EdgeId, bool>> uses{
                {across[i][j], true}, {along[k][i], true}, {across[i + 1][j], false}, {along[j][i], false}};
            if (!sweptSense) {
                std::reverse(uses.begin(), uses.end());
                for (auto& use : uses) use.second = !use.second;
            }
            faces.push_back(threadFixtureFace(builder, surface, uses, sweptSense));
        }
    }
    // The caps: planes through the axis, normals out of the tool.
    for (const std::size_t i : {std::size_t{0}, n}) {
        const double theta = toolSectionAngle(layout, i);
        const double angle = layout.hand * theta + layout.startAngle;
        const Vector3 tangent(-std::sin(angle), std::cos(angle), 0.0);
        const Vector3 outward = tangent * (i == 0 ? -layout.hand : layout.hand);
        Vector3 turning(0, 0, 0);
        for (std::size_t j = 0; j < m; ++j)
            turning = turning + cross(geometry::toVector(helixPoint(layout, j, theta)),
                                      geometry::toVector(helixPoint(layout, (j + 1) % m, theta)));
        const bool forward = dot(turning, outward) > 0.0;
        std::vector<std::pair<EdgeId, bool>> uses;
        for (std::size_t j = 0; j < m; ++j) uses.emplace_back(across[i][j], true);
        if (!forward) {
            std::reverse(uses.begin(), uses.end());
            for (auto& use : uses) use.second = false;
        }
        const SurfaceId plane =
            builder.addPlane(Point3(0, 0, layout.pitch * theta / threadFullTurn), Direction3(outward),
                             Direction3(std::cos(angle), std::sin(angle), 0.0));
        faces.push_back(threadFixtureFace(builder, plane, uses, true));
    }
    return publishThreadFixture(builder, std::move(faces), "thread tool");
}

double shaftVolume(const ShaftLayout& shaft) {
    const double r = shaft.radius;
    if (shaft.bore) return std::numbers::pi * (shaft.outerRadius * shaft.outerRadius - r * r) * (shaft.z1 - shaft.z0);
    auto frustum = [](double h, double r0, double r1) {
        return std::numbers::pi * h * (r0 * r0 + r0 * r1 + r1 * r1) / 3;
    };
    return std::numbers::pi * r * r * (shaft.z1 - shaft.z0) +
           frustum(shaft.lowChamferLength, r, r - shaft.lowChamferDepth) +
           frustum(shaft.highChamferLength, r, r - shaft.highChamferDepth);
}

namespace {

// Adaptive Gauss-Legendre (five points against the two halves).
double adaptiveThreadIntegral(const std::function<double(double)>& f, double a, double b, double tolerance,
                              int depth = 0) {
    static constexpr std::array<double, 5> x{0.0, 0.5384693101056831, -0.5384693101056831, 0.9061798459386640,
                                             -0.9061798459386640};
    static constexpr std::array<double, 5> w{0.5688888888888889, 0.4786286704993665, 0.4786286704993665,
                                             0.2369268850561891, 0.2369268850561891};
    auto gauss = [&](double lo, double hi) {
        double sum = 0.0;
        for (std::size_t k = 0; k < 5; ++k) sum += w[k] * f(0.5 * (lo + hi) + 0.5 * (hi - lo) * x[k]);
        return 0.5 * (hi - lo) * sum;
    };
    const double m = 0.5 * (a + b);
    const double whole = gauss(a, b);
    const double halves = gauss(a, m) + gauss(m, b);
    if (std::abs(whole - halves) <= tolerance || depth > 40) return halves;
    return adaptiveThreadIntegral(f, a, m, tolerance / 2, depth + 1) +
           adaptiveThreadIntegral(f, m, b, tolerance / 2, depth + 1);
}

}  // namespace

double sweptFormVolumeInShaft(const ThreadToolLayout& tool, const ShaftLayout& shaft, bool whole) {
    const std::vector<RZ>& form = tool.form;
    double rMin = 1e300;
    double rMax = -1e300;
    for (const RZ& p : form) {
        rMin = std::min(rMin, p.r);
        rMax = std::max(rMax, p.r);
    }
    const double infinite = 1e9;
    const double R = shaft.radius;
    // The form's z interval at radius r.
    auto formSpan = [&](double r) {
        double low = 1e300;
        double high = -1e300;
        for (std::size_t i = 0; i < form.size(); ++i) {
            const RZ& a = form[i];
            const RZ& b = form[(i + 1) % form.size()];
            if (r < std::min(a.r, b.r) || r > std::max(a.r, b.r)) continue;
            if (a.r == b.r) {
                low = std::min({low, a.z, b.z});
                high = std::max({high, a.z, b.z});
                continue;
            }
            const double z = a.z + (r - a.r) / (b.r - a.r) * (b.z - a.z);
            low = std::min(low, z);
            high = std::max(high, z);
        }
        return std::pair{low, high};
    };
    auto materialLow = [&](double r) {
        if (whole) return -infinite;
        if (shaft.lowChamferDepth <= 0.0) return shaft.z0;
        return shaft.z0 - shaft.lowChamferLength * std::min(1.0, (R - r) / shaft.lowChamferDepth);
    };
    auto materialHigh = [&](double r) {
        if (whole) return infinite;
        if (shaft.highChamferDepth <= 0.0) return shaft.z1;
        return shaft.z1 + shaft.highChamferLength * std::min(1.0, (R - r) / shaft.highChamferDepth);
    };
    const double rise = tool.pitch * tool.turns;
    // The length of material along the helix rise s in [0, rise], at radius r,
    // integrated exactly: piecewise linear in s.
    auto alongHelix = [&](double r) {
        const auto [a, b] = formSpan(r);
        if (!(b > a)) return 0.0;
        const double lo = materialLow(r);
        const double hi = materialHigh(r);
        auto length = [&](double s) { return std::max(0.0, std::min(b + s, hi) - std::max(a + s, lo)); };
        std::vector<double> breaks{0.0, rise};
        for (const double s : {lo - a, hi - b, lo - b, hi - a})
            if (s > 0.0 && s < rise) breaks.push_back(s);
        std::sort(breaks.begin(), breaks.end());
        double sum = 0.0;
        for (std::size_t k = 0; k + 1 < breaks.size(); ++k)
            sum += 0.5 * (length(breaks[k]) + length(breaks[k + 1])) * (breaks[k + 1] - breaks[k]);
        return sum * r;
    };
    // The material's radii: inside the shaft, or between the bore and the
    // tube's outside.
    const double low = whole ? rMin : std::max(rMin, shaft.bore ? R : 0.0);
    const double high = whole ? rMax : std::min(rMax, shaft.bore ? shaft.outerRadius : R);
    std::vector<double> radii{low, high};
    for (const RZ& p : form) radii.push_back(p.r);
    for (const double c : {shaft.lowChamferDepth, shaft.highChamferDepth})
        if (c > 0.0 && !whole) radii.push_back(R - c);
    std::sort(radii.begin(), radii.end());
    double volume = 0.0;
    for (std::size_t k = 0; k + 1 < radii.size(); ++k) {
        const double a = std::max(radii[k], low);
        const double b = std::min(radii[k + 1], high);
        if (b > a) volume += adaptiveThreadIntegral(alongHelix, a, b, 1e-13);
    }
    return volume * threadFullTurn / tool.pitch;
}

namespace {

constexpr std::array<double, 10> threadGaussX{
    -0.9739065285171717, -0.8650633666889845, -0.6794095682990244, -0.4333953941292472, -0.1488743389816312,
    0.1488743389816312,  0.4333953941292472,  0.6794095682990244,  0.8650633666889845,  0.9739065285171717};
constexpr std::array<double, 10> threadGaussW{
    0.0666713443086881, 0.1494513491505806, 0.2190863625159820, 0.2692667193099963, 0.2955242247147529,
    0.2955242247147529, 0.2692667193099963, 0.2190863625159820, 0.1494513491505806, 0.0666713443086881};

// Sum of f over [a, b] in `pieces` equal parts, ten Gauss points each.
template <class F>
double threadGaussSum(F&& f, double a, double b, int pieces) {
    double sum = 0.0;
    for (int p = 0; p < pieces; ++p) {
        const double lo = a + (b - a) * p / pieces;
        const double hi = a + (b - a) * (p + 1) / pieces;
        for (std::size_t k = 0; k < 10; ++k)
            sum += threadGaussW[k] * 0.5 * (hi - lo) * f(0.5 * (lo + hi) + 0.5 * (hi - lo) * threadGaussX[k]);
    }
    return sum;
}

// The breakpoints of a curve's parameter range: its knots, or its ends.
std::vector<double> threadCurveBreaks(const geometry::ParameterDomain& domain, const std::vector<double>& knots) {
    std::vector<double> breaks;
    for (const double k : knots)
        if (k > domain.lower && k < domain.upper) breaks.push_back(k);
    breaks.insert(breaks.begin(), domain.lower);
    breaks.push_back(domain.upper);
    return breaks;
}

// One traversed piece of a face bound: the curve's range in walking order.
struct ThreadBoundWalk {
    const Edge* edge;
    double from;
    double to;
    std::size_t occurrence;
};

std::vector<ThreadBoundWalk> threadBoundWalk(const Brep& brep, const FaceBound& bound) {
    const Loop& loop = *brep.findLoop(bound.loop);
    std::map<EdgeId, std::size_t> seen;
    std::vector<std::size_t> occurrences;
    for (const EdgeUseId& id : loop.edgeUses) occurrences.push_back(seen[brep.findEdgeUse(id)->edge]++);
    std::vector<ThreadBoundWalk> walk;
    const std::size_t n = loop.edgeUses.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t index = bound.orientation ? i : n - 1 - i;
        const EdgeUse& use = *brep.findEdgeUse(loop.edgeUses[index]);
        const Edge& edge = *brep.findEdge(use.edge);
        const geometry::ParameterDomain domain = brep.findCurve(edge.curve)->domain();
        const bool along = (use.orientation == edge.sameSense) == bound.orientation;
        walk.push_back(
            {&edge, along ? domain.lower : domain.upper, along ? domain.upper : domain.lower, occurrences[index]});
    }
    return walk;
}

const geometry::ParametricCurve& threadPCurveOf(const Brep& brep, const EdgeId& edge, const SurfaceId& surface,
                                                std::size_t occurrence) {
    std::vector<const PCurve*> found;
    for (const PCurve& pcurve : brep.storage.pCurves)
        if (pcurve.edge == edge && pcurve.surface == surface) found.push_back(&pcurve);
    std::stable_sort(found.begin(), found.end(),
                     [](const PCurve* a, const PCurve* b) { return a->occurrence < b->occurrence; });
    if (occurrence >= found.size()) throw std::runtime_error("an edge has no p-curve on its face");
    return found[occurrence]->curve;
}

// The flux of (0, 0, z) through a plane perpendicular to z: z times the
// signed area its bounds enclose about +z.
double threadDiscFlux(const Brep& brep, const Face& face, double z) {
    double twiceArea = 0.0;
    for (const FaceBoundId& boundId : face.bounds) {
        for (const ThreadBoundWalk& piece : threadBoundWalk(brep, *brep.findFaceBound(boundId))) {
            const geometry::AnalyticCurve& curve = *brep.findCurve(piece.edge->curve);
            std::vector<double> knots;
            int pieces = 4;
            if (const auto* spline = std::get_if<geometry::BSplineCurve>(&curve.value())) knots = spline->knotValues();
            if (curve.kind() == geometry::CurveKind::circular) pieces = 16;
            const std::vector<double> breaks = threadCurveBreaks(curve.domain(), knots);
            const double sign = piece.from < piece.to ? 1.0 : -1.0;
            for (std::size_t k = 0; k + 1 < breaks.size(); ++k) {
                twiceArea += sign * threadGaussSum(
                                        [&](double t) {
                                            const geometry::CurveEvaluation e = curve.evaluate(t);
                                            return e.point.x() * e.derivative.y() - e.point.y() * e.derivative.x();
                                        },
                                        breaks[k], breaks[k + 1], pieces);
            }
        }
    }
    return z * 0.5 * twiceArea;
}

// The flux of (0, 0, z) through a curved face: by Green's theorem in its
// parameters, minus the closed integral of G du with G(u, v) the integral
// of z (S_u x S_v)_z from the domain's lower v.
double threadCurvedFlux(const Brep& brep, const Face& face, const geometry::AnalyticSurface& surface,
                        double zReference) {
    std::function<geometry::SurfaceDerivatives(double, double)> evaluate;
    std::vector<double> vKnots;
    double v0 = 0.0;
    if (const auto* spline = std::get_if<geometry::BSplineSurface>(&surface.value())) {
        evaluate = [spline](double u, double v) { return spline->derivatives(u, v); };
        vKnots = spline->knotValuesV();
        v0 = spline->domain().v.lower;
    } else if (const auto* cone = std::get_if<geometry::ConicalSurface>(&surface.value())) {
        evaluate = [cone](double u, double v) {
            const geometry::SurfaceEvaluation e = cone->evaluatePeriodic(u, v);
            return geometry::SurfaceDerivatives{e.point, e.derivativeU, e.derivativeV};
        };
        v0 = cone->domain().v.lower;
    } else {
        throw std::runtime_error("an unexpected surface in the threaded body");
    }
    auto density = [&](double u, double v) {
        const geometry::SurfaceDerivatives d = evaluate(u, v);
        return (d.point.z() - zReference) * cross(d.derivativeU, d.derivativeV).z();
    };
    auto lifted = [&](double u, double v) {
        std::vector<double> breaks{v0};
        for (const double k : vKnots)
            if (k > v0 && k < v) breaks.push_back(k);
        breaks.push_back(v);
        double sum = 0.0;
        for (std::size_t k = 0; k + 1 < breaks.size(); ++k)
            sum += threadGaussSum([&](double s) { return density(u, s); }, breaks[k], breaks[k + 1],
                                  vKnots.empty() ? 4 : 1);
        return sum;
    };
    double flux = 0.0;
    for (const FaceBoundId& boundId : face.bounds) {
        for (const ThreadBoundWalk& piece : threadBoundWalk(brep, *brep.findFaceBound(boundId))) {
            const geometry::ParametricCurve& pcurve =
                threadPCurveOf(brep, piece.edge->id, face.surface, piece.occurrence);
            if (const auto* line = std::get_if<ParameterLine>(&pcurve.value());
                line != nullptr && line->direction().u == 0.0)
                continue;
            std::vector<double> knots;
            if (const auto* spline = std::get_if<geometry::ParameterBSplineCurve>(&pcurve.value()))
                knots = spline->knotValues();
            const std::vector<double> breaks = threadCurveBreaks(pcurve.domain(), knots);
            const double sign = piece.from < piece.to ? 1.0 : -1.0;
            for (std::size_t k = 0; k + 1 < breaks.size(); ++k) {
                flux -= sign * threadGaussSum(
                                   [&](double t) {
                                       const geometry::ParameterCurveEvaluation e = pcurve.evaluate(t);
                                       return lifted(e.point.u, e.point.v) * e.derivative.u;
                                   },
                                   breaks[k], breaks[k + 1], 2);
            }
        }
    }
    return flux;
}

}  // namespace

double threadedBodyVolume(const Brep& brep, double zReference) {
    double volume = 0.0;
    for (const Face& face : brep.storage.faces) {
        const geometry::AnalyticSurface& surface = *brep.findSurface(face.surface);
        if (const auto* plane = std::get_if<geometry::PlanarSurface>(&surface.value())) {
            const double nz = plane->placement().axis().z();
            if (std::abs(nz) < 1e-12) continue;
            if (std::abs(std::abs(nz) - 1.0) > 1e-12) throw std::runtime_error("a plane across the axis at a slant");
            volume += threadDiscFlux(brep, face, plane->placement().origin().z() - zReference);
            continue;
        }
        if (const auto* cylinder = std::get_if<geometry::CylindricalSurface>(&surface.value())) {
            if (std::abs(std::abs(cylinder->placement().axis().z()) - 1.0) > 1e-12)
                throw std::runtime_error("a cylinder off the axis");
            continue;
        }
        volume += threadCurvedFlux(brep, face, surface, zReference);
    }
    return volume;
}

std::vector<RZ> grooveForm(double radius, double z) {
    return {
        {radius + 0.3, z - 0.46875}, {radius - 0.4, z - 0.075}, {radius - 0.4, z + 0.075}, {radius + 0.3, z + 0.46875}};
}

std::vector<RZ> ridgeForm(double radius, double z) {
    return {{radius - 0.3, z - 0.45}, {radius + 0.4, z - 0.1}, {radius + 0.4, z + 0.1}, {radius - 0.3, z + 0.45}};
}

ThreadCase threadCase(SolidBooleanOperation operation, double turns, int hand, ThreadEnds ends, double chamferDepth,
                      bool bore) {
    ThreadCase c;
    c.operation = operation;
    c.tool.turns = turns;
    c.tool.hand = hand;
    c.shaft.bore = bore;
    c.shaft.outerRadius = bore ? 8.0 : 0.0;
    const double start = ends == ThreadEnds::runsOutAtBoth ? -0.2 : 2.0;
    // The form reaches into the material for a cut and out of it for a join.
    const bool ridge = (operation == SolidBooleanOperation::unite) != bore;
    c.tool.form = ridge ? ridgeForm(c.shaft.radius, start) : grooveForm(c.shaft.radius, start);
    c.shaft.z0 = 0.0;
    c.shaft.z1 = ends == ThreadEnds::inside ? start + turns + 3.0 : start + turns - 0.3;
    if (chamferDepth > 0.0) {
        c.shaft.lowChamferDepth = c.shaft.highChamferDepth = chamferDepth;
        c.shaft.lowChamferLength = 0.4;
        c.shaft.highChamferLength = 0.6;
    }
    return c;
}

double threadVolume(const ThreadCase& c) {
    const double inShaft = sweptFormVolumeInShaft(c.tool, c.shaft);
    return c.operation == SolidBooleanOperation::unite ? sweptFormVolumeInShaft(c.tool, c.shaft, true) - inShaft
                                                       : inShaft;
}

double expectedVolume(const ThreadCase& c) {
    const double thread = threadVolume(c);
    return shaftVolume(c.shaft) + (c.operation == SolidBooleanOperation::unite ? thread : -thread);
}

double measuredVolume(const ThreadCase& c, const Brep& result) {
    return threadedBodyVolume(result, 0.5 * (c.shaft.z0 + c.shaft.z1));
}

BrepCounts brepCounts(const Brep& brep) {
    return {brep.storage.faces.size(), brep.storage.edges.size(), brep.storage.vertices.size()};
}

}  // namespace morvi::topology::testing
