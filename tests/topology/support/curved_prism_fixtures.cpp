#include "tests/topology/support/curved_prism_fixtures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>
#include <variant>

#include "geometry/curves/analytic_curve.h"
#include "geometry/pcurves/parameter_line.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/brep/brep_builder.h"

namespace morvi::topology::testing {

namespace {

using geometry::AxisPlacement3;
using geometry::Direction3;
using geometry::ParameterLine;
using geometry::ParameterPoint2;
using geometry::Point3;
using geometry::Vector3;

// 16-point Gauss-Legendre nodes and weights on [-1, 1] (positive half).
constexpr std::array<double, 8> gaussNodes{0.0950125098376374, 0.2816035507792589, 0.4580167776572274,
                                           0.6178762444026438, 0.7554044083550030, 0.8656312023878318,
                                           0.9445750230732326, 0.9894009349916499};
constexpr std::array<double, 8> gaussWeights{0.1894506104550685, 0.1826034150449236, 0.1691565193950025,
                                             0.1495959888165767, 0.1246289712555339, 0.0951585116824928,
                                             0.0622535239386479, 0.0271524594117541};

// The integral of x dy - y dx of a curve over [a, b], 16 Gauss points on
// each of `pieces` equal parts.
template <class Evaluate>
double greenIntegral(const Evaluate& evaluate, double a, double b, int pieces) {
    double sum = 0.0;
    const double width = (b - a) / pieces;
    for (int k = 0; k < pieces; ++k) {
        const double middle = a + (k + 0.5) * width;
        const double half = 0.5 * width;
        for (std::size_t q = 0; q < gaussNodes.size(); ++q) {
            for (const double sign : {-1.0, 1.0}) {
                const geometry::CurveEvaluation e = evaluate(middle + sign * half * gaussNodes[q]);
                sum += gaussWeights[q] * half * (e.point.x() * e.derivative.y() - e.point.y() * e.derivative.x());
            }
        }
    }
    return sum;
}

geometry::AnalyticCurve profileSpline(const ProfileCurve& c, double z) {
    std::vector<Point3> points;
    for (const XY& p : c.controlPoints) points.emplace_back(p.x, p.y, z);
    if (c.weights.empty())
        return geometry::BSplineCurve({1, 1}, c.degree, points, c.knotValues, c.multiplicities, false, false);
    return geometry::RationalBSplineCurve({1, 1}, c.degree, points, c.knotValues, c.multiplicities, c.weights, false,
                                          false);
}

// Builds the prism entity by entity.
class CurvedPrismBuilder {
public:
    CurvedPrismBuilder(std::uint64_t idNamespace, double z0, double z1)
        : builder_(idNamespace, {}, standardBrepLimits()), z0_(z0), z1_(z1) {}

    PlanarSolid build(const Profile& outline, const std::vector<Profile>& holes) {
        std::vector<Ring> rings;
        rings.push_back(ring(outline));
        for (const Profile& hole : holes) rings.push_back(ring(hole));
        std::vector<FaceBoundId> bottomBounds;
        std::vector<FaceBoundId> topBounds;
        for (std::size_t r = 0; r < rings.size(); ++r) {
            const FaceBoundRole role = r == 0 ? FaceBoundRole::outer : FaceBoundRole::inner;
            std::vector<EdgeUseId> bottom;
            std::vector<EdgeUseId> top;
            for (std::size_t i = rings[r].bottomEdges.size(); i-- > 0;)
                bottom.push_back(builder_.addEdgeUse(rings[r].bottomEdges[i], false));
            for (const EdgeId& edge : rings[r].topEdges) top.push_back(builder_.addEdgeUse(edge, true));
            bottomBounds.push_back(builder_.addFaceBound(builder_.addLoop(std::move(bottom)), role, true));
            topBounds.push_back(builder_.addFaceBound(builder_.addLoop(std::move(top)), role, true));
        }
        faces_.push_back(builder_.addFace(
            builder_.addPlane(Point3(0, 0, z0_), Direction3(0, 0, -1), Direction3(1, 0, 0)), bottomBounds, true));
        faces_.push_back(builder_.addFace(
            builder_.addPlane(Point3(0, 0, z1_), Direction3(0, 0, 1), Direction3(1, 0, 0)), topBounds, true));
        const ShellId shell = builder_.addShell(faces_, std::nullopt, ShellRole::outer, true);
        const BodyId body = builder_.addBody({shell}, true);
        BrepBuildResult built = builder_.build();
        if (built.brep == nullptr) {
            throw std::runtime_error(
                "curved prism fixture failed to build: " +
                (built.report.diagnostics.empty() ? std::string("?") : built.report.diagnostics.front().detail));
        }
        return {std::move(built.brep), body};
    }

private:
    struct Ring {
        std::vector<EdgeId> bottomEdges;
        std::vector<EdgeId> topEdges;
    };

    Ring ring(const Profile& profile) {
        const std::size_t n = profile.size();
        std::vector<VertexId> bottom;
        std::vector<VertexId> top;
        std::vector<EdgeId> verticals;
        for (const ProfileCurve& c : profile) {
            bottom.push_back(builder_.addVertex(Point3(c.start.x, c.start.y, z0_)));
            top.push_back(builder_.addVertex(Point3(c.start.x, c.start.y, z1_)));
            verticals.push_back(builder_.addEdge(
                builder_.addLine(Point3(c.start.x, c.start.y, z0_), Direction3(0, 0, 1), {0.0, z1_ - z0_}),
                bottom.back(), top.back()));
        }
        Ring result;
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t j = (i + 1) % n;
            const ProfileCurve& c = profile[i];
            const EdgeId low = rim(c, z0_, bottom[i], bottom[j]);
            const EdgeId high = rim(c, z1_, top[i], top[j]);
            result.bottomEdges.push_back(low);
            result.topEdges.push_back(high);
            sideFace(c, low, high, verticals[i], verticals[j]);
        }
        return result;
    }

    EdgeId rim(const ProfileCurve& c, double z, VertexId from, VertexId to) {
        switch (c.kind) {
            case ProfileCurve::Kind::line: {
                const Vector3 span(c.end.x - c.start.x, c.end.y - c.start.y, 0);
                return builder_.addEdge(
                    builder_.addLine(Point3(c.start.x, c.start.y, z), Direction3(span), {0.0, span.length()}), from,
                    to);
            }
            case ProfileCurve::Kind::arc: {
                const AxisPlacement3 frame(Point3(c.centre.x, c.centre.y, z), Direction3(0, 0, 1), Direction3(1, 0, 0));
                const double a = c.startAngle;
                const double b = c.startAngle + c.sweep;
                return builder_.addEdgeWithSense(builder_.addCircle(frame, c.radius, {std::min(a, b), std::max(a, b)}),
                                                 from, to, c.sweep > 0);
            }
            case ProfileCurve::Kind::spline:
                break;
        }
        std::vector<Point3> points;
        for (const XY& p : c.controlPoints) points.emplace_back(p.x, p.y, z);
        const CurveId curve =
            c.weights.empty() ? builder_.addBSplineCurve(c.degree, points, c.knotValues, c.multiplicities, false, false)
                              : builder_.addRationalBSplineCurve(c.degree, points, c.knotValues, c.multiplicities,
                                                                 c.weights, false, false);
        return builder_.addEdge(curve, from, to);
    }

    void sideFace(const ProfileCurve& c, EdgeId low, EdgeId high, EdgeId startUp, EdgeId endUp) {
        const LoopId loop = builder_.addLoop({builder_.addEdgeUse(low, true), builder_.addEdgeUse(endUp, true),
                                              builder_.addEdgeUse(high, false), builder_.addEdgeUse(startUp, false)});
        const std::vector<FaceBoundId> bounds{builder_.addFaceBound(loop, FaceBoundRole::outer, true)};
        switch (c.kind) {
            case ProfileCurve::Kind::line: {
                const Vector3 span(c.end.x - c.start.x, c.end.y - c.start.y, 0);
                const SurfaceId plane = builder_.addPlane(Point3(c.start.x, c.start.y, z0_),
                                                          Direction3(span.y(), -span.x(), 0), Direction3(span));
                faces_.push_back(builder_.addFace(plane, bounds, true));
                return;
            }
            case ProfileCurve::Kind::arc: {
                const double a = c.startAngle;
                const double b = c.startAngle + c.sweep;
                const geometry::ParameterDomain angles{std::min(a, b), std::max(a, b)};
                const SurfaceId cylinder = builder_.addCylinder(
                    AxisPlacement3(Point3(c.centre.x, c.centre.y, 0), Direction3(0, 0, 1), Direction3(1, 0, 0)),
                    c.radius, {angles, {z0_, z1_}});
                addSidePCurves(cylinder, low, high, startUp, endUp, angles, a, b);
                faces_.push_back(builder_.addFace(cylinder, bounds, c.sweep > 0));
                return;
            }
            case ProfileCurve::Kind::spline:
                break;
        }
        std::vector<std::vector<Point3>> net;
        std::vector<std::vector<double>> weights;
        for (std::size_t i = 0; i < c.controlPoints.size(); ++i) {
            const XY& p = c.controlPoints[i];
            net.push_back({Point3(p.x, p.y, z0_), Point3(p.x, p.y, z1_)});
            if (!c.weights.empty()) weights.push_back({c.weights[i], c.weights[i]});
        }
        const SurfaceId surface =
            c.weights.empty()
                ? builder_.addBSplineSurface(c.degree, 1, net, c.knotValues, c.multiplicities, {z0_, z1_}, {2, 2},
                                             false, false, false, false)
                : builder_.addRationalBSplineSurface(c.degree, 1, net, c.knotValues, c.multiplicities, {z0_, z1_},
                                                     {2, 2}, weights, false, false, false, false);
        const geometry::ParameterDomain range{c.knotValues.front(), c.knotValues.back()};
        addSidePCurves(surface, low, high, startUp, endUp, range, range.lower, range.upper);
        faces_.push_back(builder_.addFace(surface, bounds, true));
    }

    // The surface's u is the rim curve's parameter and v the height z.
    void addSidePCurves(SurfaceId surface, EdgeId low, EdgeId high, EdgeId startUp, EdgeId endUp,
                        const geometry::ParameterDomain& range, double startU, double endU) {
        builder_.addPCurve(low, surface, ParameterLine(ParameterPoint2(0, z0_), {1, 0}, range));
        builder_.addPCurve(high, surface, ParameterLine(ParameterPoint2(0, z1_), {1, 0}, range));
        builder_.addPCurve(startUp, surface, ParameterLine(ParameterPoint2(startU, z0_), {0, 1}, {0.0, z1_ - z0_}));
        builder_.addPCurve(endUp, surface, ParameterLine(ParameterPoint2(endU, z0_), {0, 1}, {0.0, z1_ - z0_}));
    }

    BrepBuilder builder_;
    double z0_;
    double z1_;
    std::vector<FaceId> faces_;
};

// The signed area swept from the origin by a cap loop's edge curves.
double loopGreenArea(const Brep& brep, const Loop& loop) {
    double sum = 0.0;
    for (const EdgeUseId& useId : loop.edgeUses) {
        const EdgeUse& use = *brep.findEdgeUse(useId);
        const Edge& edge = *brep.findEdge(use.edge);
        const geometry::AnalyticCurve& curve = *brep.findCurve(edge.curve);
        const geometry::ParameterDomain domain = curve.domain();
        const double along = use.orientation == edge.sameSense ? 1.0 : -1.0;
        const int pieces = curve.kind() == geometry::CurveKind::straightLine ? 1 : 16;
        sum += along * greenIntegral([&](double t) { return curve.evaluate(t); }, domain.lower, domain.upper, pieces);
    }
    return 0.5 * sum;
}

}  // namespace

ProfileCurve lineCurve(XY a, XY b) {
    ProfileCurve c;
    c.kind = ProfileCurve::Kind::line;
    c.start = a;
    c.end = b;
    return c;
}

ProfileCurve arcCurve(XY centre, double radius, double startAngle, double sweep) {
    ProfileCurve c;
    c.kind = ProfileCurve::Kind::arc;
    c.centre = centre;
    c.radius = radius;
    c.startAngle = startAngle;
    c.sweep = sweep;
    c.start = {centre.x + radius * std::cos(startAngle), centre.y + radius * std::sin(startAngle)};
    c.end = {centre.x + radius * std::cos(startAngle + sweep), centre.y + radius * std::sin(startAngle + sweep)};
    return c;
}

ProfileCurve splineCurve(std::uint32_t degree, std::vector<XY> controlPoints, std::vector<double> knotValues,
                         std::vector<std::uint32_t> multiplicities, std::vector<double> weights) {
    ProfileCurve c;
    c.kind = ProfileCurve::Kind::spline;
    c.start = controlPoints.front();
    c.end = controlPoints.back();
    c.degree = degree;
    c.controlPoints = std::move(controlPoints);
    c.knotValues = std::move(knotValues);
    c.multiplicities = std::move(multiplicities);
    c.weights = std::move(weights);
    return c;
}

Profile polygonProfile(const std::vector<XY>& points) {
    Profile profile;
    for (std::size_t i = 0; i < points.size(); ++i)
        profile.push_back(lineCurve(points[i], points[(i + 1) % points.size()]));
    return profile;
}

Profile rectangleProfile(double x0, double y0, double x1, double y1) {
    return polygonProfile({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

Profile circleProfile(XY centre, double radius, bool counterClockwise, double seamAngle) {
    const double half = counterClockwise ? std::numbers::pi : -std::numbers::pi;
    Profile profile{arcCurve(centre, radius, seamAngle, half), arcCurve(centre, radius, seamAngle + half, half)};
    // The two halves share their end points exactly.
    profile[1].start = profile[0].end;
    profile[1].end = profile[0].start;
    return profile;
}

Profile slotProfile(XY a, XY b, double radius) {
    const double angle = std::atan2(b.y - a.y, b.x - a.x);
    const XY normal{-std::sin(angle) * radius, std::cos(angle) * radius};
    Profile profile{lineCurve({a.x - normal.x, a.y - normal.y}, {b.x - normal.x, b.y - normal.y}),
                    arcCurve(b, radius, angle - std::numbers::pi / 2, std::numbers::pi),
                    lineCurve({b.x + normal.x, b.y + normal.y}, {a.x + normal.x, a.y + normal.y}),
                    arcCurve(a, radius, angle + std::numbers::pi / 2, std::numbers::pi)};
    profile[1].start = profile[0].end;
    profile[1].end = profile[2].start;
    profile[3].start = profile[2].end;
    profile[3].end = profile[0].start;
    return profile;
}

Profile reversedProfile(const Profile& profile) {
    Profile reversed;
    for (std::size_t i = profile.size(); i-- > 0;) {
        ProfileCurve c = profile[i];
        std::swap(c.start, c.end);
        if (c.kind == ProfileCurve::Kind::arc) {
            c.startAngle += c.sweep;
            c.sweep = -c.sweep;
        }
        if (c.kind == ProfileCurve::Kind::spline) {
            std::reverse(c.controlPoints.begin(), c.controlPoints.end());
            std::reverse(c.weights.begin(), c.weights.end());
            std::reverse(c.multiplicities.begin(), c.multiplicities.end());
            const double first = c.knotValues.front();
            const double last = c.knotValues.back();
            std::reverse(c.knotValues.begin(), c.knotValues.end());
            for (double& k : c.knotValues) k = first + last - k;
        }
        reversed.push_back(std::move(c));
    }
    return reversed;
}

double profileArea(const Profile& profile) {
    double sum = 0.0;
    for (const ProfileCurve& c : profile) {
        switch (c.kind) {
            case ProfileCurve::Kind::line:
                sum += 0.5 * (c.start.x * c.end.y - c.end.x * c.start.y);
                break;
            case ProfileCurve::Kind::arc:
                sum += 0.5 * ((c.end.y - c.start.y) * c.centre.x - (c.end.x - c.start.x) * c.centre.y +
                              c.radius * c.radius * c.sweep);
                break;
            case ProfileCurve::Kind::spline: {
                const geometry::AnalyticCurve curve = profileSpline(c, 0.0);
                for (std::size_t k = 0; k + 1 < c.knotValues.size(); ++k)
                    sum += 0.5 * greenIntegral([&](double t) { return curve.evaluate(t); }, c.knotValues[k],
                                               c.knotValues[k + 1], c.weights.empty() ? 1 : 8);
                break;
            }
        }
    }
    return sum;
}

PlanarSolid makeCurvedPrism(std::uint64_t idNamespace, const Profile& outline, double z0, double z1,
                            const std::vector<Profile>& holes) {
    return CurvedPrismBuilder(idNamespace, z0, z1).build(outline, holes);
}

PlanarSolid makeBandCylinder(std::uint64_t idNamespace, XY centre, double radius, double z0, double z1,
                             double seamAngle) {
    BrepBuilder builder(idNamespace, {}, standardBrepLimits());
    const double a = seamAngle;
    const double b = seamAngle + std::numbers::pi;
    const double c = seamAngle + 2.0 * std::numbers::pi;
    auto frame = [&](double z) {
        return AxisPlacement3(Point3(centre.x, centre.y, z), Direction3(0, 0, 1), Direction3(1, 0, 0));
    };
    auto at = [&](double angle, double z) {
        return Point3(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle), z);
    };
    const VertexId low = builder.addVertex(at(a, z0));
    const VertexId lowHalf = builder.addVertex(at(b, z0));
    const VertexId high = builder.addVertex(at(a, z1));
    const VertexId highHalf = builder.addVertex(at(b, z1));
    const EdgeId bottomA = builder.addEdge(builder.addCircle(frame(z0), radius, {a, b}), low, lowHalf);
    const EdgeId bottomB = builder.addEdge(builder.addCircle(frame(z0), radius, {b, c}), lowHalf, low);
    const EdgeId topA = builder.addEdge(builder.addCircle(frame(z1), radius, {a, b}), high, highHalf);
    const EdgeId topB = builder.addEdge(builder.addCircle(frame(z1), radius, {b, c}), highHalf, high);
    const EdgeId seam = builder.addEdge(builder.addLine(at(a, z0), Direction3(0, 0, 1), {0.0, z1 - z0}), low, high);
    const SurfaceId cylinder =
        builder.addCylinder(AxisPlacement3(Point3(centre.x, centre.y, 0), Direction3(0, 0, 1), Direction3(1, 0, 0)),
                            radius, {{a, c}, {z0, z1}});
    builder.addPCurve(bottomA, cylinder, ParameterLine(ParameterPoint2(0, z0), {1, 0}, {a, b}));
    builder.addPCurve(bottomB, cylinder, ParameterLine(ParameterPoint2(0, z0), {1, 0}, {b, c}));
    builder.addPCurve(topA, cylinder, ParameterLine(ParameterPoint2(0, z1), {1, 0}, {a, b}));
    builder.addPCurve(topB, cylinder, ParameterLine(ParameterPoint2(0, z1), {1, 0}, {b, c}));
    builder.addPCurve(seam, cylinder, ParameterLine(ParameterPoint2(c, z0), {0, 1}, {0.0, z1 - z0}));
    builder.addPCurve(seam, cylinder, ParameterLine(ParameterPoint2(a, z0), {0, 1}, {0.0, z1 - z0}));
    const LoopId bandLoop = builder.addLoop({builder.addEdgeUse(bottomA, true), builder.addEdgeUse(bottomB, true),
                                             builder.addEdgeUse(seam, true), builder.addEdgeUse(topB, false),
                                             builder.addEdgeUse(topA, false), builder.addEdgeUse(seam, false)});
    const FaceId band = builder.addFace(cylinder, {builder.addFaceBound(bandLoop, FaceBoundRole::outer, true)}, true);
    const SurfaceId bottomPlane = builder.addPlane(Point3(0, 0, z0), Direction3(0, 0, -1), Direction3(1, 0, 0));
    const FaceId bottom = builder.addFace(
        bottomPlane,
        {builder.addFaceBound(builder.addLoop({builder.addEdgeUse(bottomB, false), builder.addEdgeUse(bottomA, false)}),
                              FaceBoundRole::outer, true)},
        true);
    const SurfaceId topPlane = builder.addPlane(Point3(0, 0, z1), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const FaceId top = builder.addFace(
        topPlane,
        {builder.addFaceBound(builder.addLoop({builder.addEdgeUse(topA, true), builder.addEdgeUse(topB, true)}),
                              FaceBoundRole::outer, true)},
        true);
    const ShellId shell = builder.addShell({band, bottom, top}, std::nullopt, ShellRole::outer, true);
    const BodyId body = builder.addBody({shell}, true);
    BrepBuildResult built = builder.build();
    if (built.brep == nullptr) {
        throw std::runtime_error(
            "band cylinder fixture failed to build: " +
            (built.report.diagnostics.empty() ? std::string("?") : built.report.diagnostics.front().detail));
    }
    return {std::move(built.brep), body};
}

double prismaticBrepVolume(const Brep& brep) {
    double volume = 0.0;
    for (const Face& face : brep.storage.faces) {
        const geometry::AnalyticSurface& surface = *brep.findSurface(face.surface);
        const auto* plane = std::get_if<geometry::PlanarSurface>(&surface.value());
        double normalZ = 0.0;
        if (plane != nullptr) normalZ = plane->placement().axis().z() * (face.sameSense ? 1.0 : -1.0);
        if (plane == nullptr || std::fabs(std::fabs(normalZ) - 1.0) > 1e-12) {
            // A face parallel to z adds nothing to the integral of z n_z.
            const bool vertical = (plane != nullptr && std::fabs(normalZ) < 1e-12) ||
                                  std::holds_alternative<geometry::CylindricalSurface>(surface.value()) ||
                                  std::holds_alternative<geometry::BSplineSurface>(surface.value()) ||
                                  std::holds_alternative<geometry::RationalBSplineSurface>(surface.value());
            if (!vertical) throw std::invalid_argument("prismaticBrepVolume: a face is neither a cap nor a side");
            continue;
        }
        double area = 0.0;
        for (const FaceBoundId& boundId : face.bounds) {
            const FaceBound& bound = *brep.findFaceBound(boundId);
            area += (bound.orientation ? 1.0 : -1.0) * loopGreenArea(brep, *brep.findLoop(bound.loop));
        }
        // Loops run counter-clockwise about the outward normal: seen from +z
        // a bottom cap's loops run the other way.
        volume += plane->placement().origin().z() * area;
    }
    return volume;
}

double farthestFromExpected(const std::vector<geometry::Point3>& points,
                            const std::vector<geometry::Point3>& expected) {
    double worst = 0.0;
    for (const Point3& p : points) {
        double nearest = std::numeric_limits<double>::infinity();
        for (const Point3& q : expected) nearest = std::min(nearest, (p - q).length());
        worst = std::max(worst, nearest);
    }
    return worst;
}

double vertexDeviation(const Brep& brep, const std::vector<geometry::Point3>& expected) {
    std::vector<Point3> vertices;
    for (const Vertex& vertex : brep.storage.vertices) vertices.push_back(vertex.position);
    return std::max(farthestFromExpected(vertices, expected), farthestFromExpected(expected, vertices));
}

}  // namespace morvi::topology::testing
