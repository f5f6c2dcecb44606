// The analytic construction of a revolve: one exact face per profile piece
// (plane, cylinder, cone, sphere, torus or surface of revolution), an exact
// circle for the path of every profile vertex off the axis, the profile's
// edges at the start and end angles with the p-curves that trim each curved
// face, and the two planar caps of a partial solid turn.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <vector>

#include "geometry/pcurves/parameter_line.h"
#include "topology/brep/brep_entities.h"
#include "topology/features/revolve/revolve_build.h"
#include "topology/features/revolve/revolve_profile_checks.h"

namespace morvi::topology {

namespace {

using geometry::ParameterPoint2;
using geometry::Point3;
using geometry::Vector3;

constexpr double kAnalyticTwoPi = 2.0 * std::numbers::pi;

std::optional<RevolveFaceClass> elementaryFaceClass(const RevolvePiece& piece, const RevolveModelFrame& frame,
                                                    double tol) {
    const RevolveSketchAxis& axis = frame.sketchAxis();
    if (isPieceOnRevolveAxis(piece, axis, tol)) return RevolveFaceClass::none;
    const double nearEnd = std::min(frame.radius(piece.start), frame.radius(piece.end));
    if (piece.isLine()) {
        const double dr = frame.radius(piece.end) - frame.radius(piece.start);
        const double dz = axis.height(piece.end) - axis.height(piece.start);
        if (std::fabs(dz) <= tol && std::fabs(dr) > tol) return RevolveFaceClass::plane;
        if (std::fabs(dr) <= tol && std::fabs(dz) > tol && nearEnd > tol) return RevolveFaceClass::cylinder;
        if (std::fabs(dr) > tol && nearEnd > tol) return RevolveFaceClass::cone;
    }
    if (piece.isArc) {
        const double centre = frame.radius(piece.center);
        if (std::fabs(centre) <= tol) return RevolveFaceClass::sphere;
        if (centre > tol && nearEnd > tol) return RevolveFaceClass::torus;
    }
    return std::nullopt;
}

// The meridian angle of a point about the arc's centre in the (radius,
// signed height) half-plane.
double meridianAngle(const RevolveModelFrame& frame, const ParameterPoint2& p, const ParameterPoint2& centre) {
    return std::atan2(frame.signedHeight(p) - frame.signedHeight(centre), frame.radius(p) - frame.radius(centre));
}

class AnalyticRevolve {
public:
    AnalyticRevolve(RevolveBuild& build, const std::vector<RevolveFaceClass>& classes)
        : b_(build),
          classes_(classes),
          startVertices_(build.vertexCount),
          endVertices_(build.vertexCount),
          circles_(build.vertexCount),
          startEdges_(build.pieces.size()),
          endEdges_(build.pieces.size()),
          lengths_(build.pieces.size(), 0.0),
          windingSign_(build.frame.sense() * build.request.winding > 0.0 ? 1.0 : -1.0) {}

    void run() {
        addVerticesAndCircles();
        addProfileEdges();
        for (std::size_t j = 0; j < b_.pieces.size(); ++j) {
            if (classes_[j] == RevolveFaceClass::none) continue;
            b_.stopIfCancelled();
            addPieceFace(j);
        }
        if (b_.request.solid && !b_.request.fullTurn) {
            addCap(0);
            addCap(1);
        }
    }

private:
    bool full() const noexcept { return b_.request.fullTurn; }
    const RevolvePiece& piece(std::size_t j) const { return b_.pieces[j]; }
    const RevolveModelFrame& frame() const noexcept { return b_.frame; }
    BrepBuilder& builder() const noexcept { return b_.builder; }

    bool vertexNeeded(std::size_t k) const {
        if (!full() || !b_.onAxis(b_.vertexPoint(k))) return true;
        const std::size_t n = b_.pieces.size();
        const auto flat = [&](std::size_t j) {
            return classes_[j] == RevolveFaceClass::none || classes_[j] == RevolveFaceClass::plane;
        };
        if (b_.request.closed) return !(flat(k) && flat((k + n - 1) % n));
        if (k == 0) return !flat(0);
        if (k == n) return !flat(n - 1);
        return !(flat(k) && flat(k - 1));
    }

    void addVerticesAndCircles() {
        for (std::size_t k = 0; k < b_.vertexCount; ++k) {
            if (!vertexNeeded(k)) continue;
            const ParameterPoint2& p = b_.vertexPoint(k);
            const bool onAxis = b_.onAxis(p);
            startVertices_[k] = builder().addVertex(onAxis ? frame().axisFoot(p) : frame().rotateSketchPoint(p, 0.0));
            endVertices_[k] = startVertices_[k];
            if (onAxis) continue;
            if (!full()) endVertices_[k] = builder().addVertex(frame().rotateSketchPoint(p, b_.endAngle()));
            const geometry::AxisPlacement3 placement(frame().axisFoot(p), frame().turningAxis(),
                                                     geometry::Direction3(frame().radialDirection()));
            const CurveId circle = builder().addCircle(placement, frame().radius(p), {0.0, b_.extent()});
            circles_[k] = builder().addEdgeWithSense(circle, *startVertices_[k], *endVertices_[k], true);
        }
    }

    void addProfileEdges() {
        for (std::size_t j = 0; j < b_.pieces.size(); ++j) {
            const std::size_t next = b_.nextVertex(j);
            const bool curved = classes_[j] != RevolveFaceClass::none && classes_[j] != RevolveFaceClass::plane;
            if (curved || !full()) startEdges_[j] = pieceEdge(j, 0.0, *startVertices_[j], *startVertices_[next]);
            if (!full() && classes_[j] != RevolveFaceClass::none)
                endEdges_[j] = pieceEdge(j, b_.endAngle(), *endVertices_[j], *endVertices_[next]);
            else
                endEdges_[j] = startEdges_[j];
        }
    }

    // The piece's edge turned by theta.
    EdgeId pieceEdge(std::size_t j, double theta, VertexId start, VertexId end) {
        const RevolvePiece& p = piece(j);
        if (classes_[j] == RevolveFaceClass::revolution) return b_.revolvedSplineEdge(p, theta, start, end);
        if (p.isArc) {
            const geometry::AxisPlacement3& sketch = frame().sketchFrame();
            const geometry::AxisPlacement3 placement(
                frame().rotateSketchPoint(p.center, theta),
                geometry::Direction3(frame().rotateAboutAxis(sketch.axis().vector(), theta)),
                geometry::Direction3(frame().rotateAboutAxis(sketch.xDirection().vector(), theta)));
            const CurveId circle = builder().addCircle(
                placement, p.radius, {std::min(p.startAngle, p.endAngle), std::max(p.startAngle, p.endAngle)});
            return builder().addEdgeWithSense(circle, start, end, p.endAngle > p.startAngle);
        }
        if (p.isLine()) {
            const Point3 s = b_.onAxis(p.start) ? frame().axisFoot(p.start) : frame().rotateSketchPoint(p.start, theta);
            const Point3 f = b_.onAxis(p.end) ? frame().axisFoot(p.end) : frame().rotateSketchPoint(p.end, theta);
            const Vector3 run = f - s;
            lengths_[j] = run.length();
            const CurveId line = builder().addLine(s, geometry::Direction3(run), {0.0, lengths_[j]});
            return builder().addEdgeWithSense(line, start, end, true);
        }
        return b_.revolvedSplineEdge(p, theta, start, end);
    }

    // Start edge (along), the end vertex's circle (along), end edge
    // (against), the start vertex's circle (against); circles only off the
    // axis.
    std::vector<EdgeUseId> pieceLoopUses(std::size_t j) {
        const std::size_t next = b_.nextVertex(j);
        std::vector<EdgeUseId> uses;
        uses.push_back(builder().addEdgeUse(*startEdges_[j], true));
        if (circles_[next]) uses.push_back(builder().addEdgeUse(*circles_[next], true));
        uses.push_back(builder().addEdgeUse(*endEdges_[j], false));
        if (circles_[j]) uses.push_back(builder().addEdgeUse(*circles_[j], false));
        return uses;
    }

    void addPieceFace(std::size_t j) {
        switch (classes_[j]) {
            case RevolveFaceClass::plane:
                addPlaneFace(j);
                return;
            case RevolveFaceClass::revolution:
                addRevolutionFace(j);
                return;
            default:
                addElementaryFace(j);
                return;
        }
    }

    void addPlaneFace(std::size_t j) {
        const RevolvePiece& p = piece(j);
        const Vector3& axis = frame().axisDirection();
        const Vector3& radial = frame().radialDirection();
        const Point3 s3 = frame().rotateSketchPoint(p.start, 0.0);
        const Point3 f3 = frame().rotateSketchPoint(p.end, 0.0);
        const bool outward = geometry::dot(f3 - s3, radial) > 0.0;
        const double e = outward == (b_.request.winding > 0.0) ? -1.0 : 1.0;
        const SurfaceId plane =
            builder().addPlane(frame().axisFoot(p.start), geometry::Direction3(axis * e), geometry::Direction3(radial));
        const std::size_t next = b_.nextVertex(j);
        const bool startOuter = frame().radius(p.start) > frame().radius(p.end);
        const std::size_t outer = startOuter ? j : next;
        const std::size_t inner = startOuter ? next : j;
        const bool a = e == frame().sense();
        std::vector<FaceBoundId> bounds;
        if (!full()) {
            const LoopId loop = builder().addLoop(pieceLoopUses(j));
            bounds.push_back(builder().addFaceBound(loop, FaceBoundRole::outer, outward == a));
        } else {
            const LoopId outerLoop = builder().addLoop({builder().addEdgeUse(*circles_[outer], a)});
            bounds.push_back(builder().addFaceBound(outerLoop, FaceBoundRole::outer, true));
            if (circles_[inner]) {
                const LoopId innerLoop = builder().addLoop({builder().addEdgeUse(*circles_[inner], !a)});
                bounds.push_back(builder().addFaceBound(innerLoop, FaceBoundRole::inner, true));
            }
        }
        b_.faces.push_back(builder().addFace(plane, std::move(bounds), true));
    }

    // Cylinder, cone, sphere and torus: the edge parameter t in [t0, t1]
    // runs linearly along the surface's v from o to m.
    void addElementaryFace(std::size_t j) {
        const RevolvePiece& p = piece(j);
        const RevolveFaceClass kind = classes_[j];
        const RevolveModelFrame& f = frame();
        const double c = f.sense();
        const Vector3& radial = f.radialDirection();
        const Vector3 turning = f.turningAxis().vector();
        double o = 0.0, m = 0.0, t0 = 0.0, t1 = 0.0, b = 1.0, halfAngle = 0.0, baseHeight = 0.0;
        switch (kind) {
            case RevolveFaceClass::cylinder:
                o = f.signedHeight(p.start);
                m = f.signedHeight(p.end);
                t1 = lengths_[j];
                break;
            case RevolveFaceClass::cone: {
                const double dz = f.signedHeight(p.end) - f.signedHeight(p.start);
                const double dr = f.radius(p.end) - f.radius(p.start);
                b = (dz > 0.0) != (dr > 0.0) ? -1.0 : 1.0;
                halfAngle = std::atan(std::fabs(dr) / std::fabs(dz));
                baseHeight = f.radius(p.start) >= f.radius(p.end) ? f.signedHeight(p.start) : f.signedHeight(p.end);
                o = (f.signedHeight(p.start) - baseHeight) * b / std::cos(halfAngle);
                m = (f.signedHeight(p.end) - baseHeight) * b / std::cos(halfAngle);
                t1 = lengths_[j];
                break;
            }
            case RevolveFaceClass::sphere: {
                const double pole = std::numbers::pi / 2.0;
                o = std::clamp(meridianAngle(f, p.start, p.center), -pole, pole);
                m = std::clamp(meridianAngle(f, p.end, p.center), -pole, pole);
                t0 = p.startAngle;
                t1 = p.endAngle;
                break;
            }
            default: {
                o = meridianAngle(f, p.start, p.center);
                m = o + (p.endAngle - p.startAngle) * c * f.side();
                const double shift = -kAnalyticTwoPi * std::floor(std::min(o, m) / kAnalyticTwoPi);
                o += shift;
                m += shift;
                t0 = p.startAngle;
                t1 = p.endAngle;
                break;
            }
        }
        const double g = (m - o) / (t1 - t0);
        const geometry::ParameterDomain vRange{std::min(o, m), std::max(o, m)};
        const double u0 = b > 0.0 ? 0.0 : kAnalyticTwoPi;
        const double u1 = u0 + b * b_.extent();
        const geometry::SurfaceParameterDomain domain{{std::min(u0, u1), std::max(u0, u1)}, vRange};

        const geometry::Direction3 radialDirection(radial);
        SurfaceId surface;
        Vector3 normal = radial;
        switch (kind) {
            case RevolveFaceClass::cylinder:
                surface =
                    builder().addCylinder(geometry::AxisPlacement3(f.axisOrigin(), f.turningAxis(), radialDirection),
                                          (f.radius(p.start) + f.radius(p.end)) / 2.0, domain);
                break;
            case RevolveFaceClass::cone:
                surface =
                    builder().addCone(geometry::AxisPlacement3(f.axisOrigin() + turning * baseHeight,
                                                               geometry::Direction3(turning * b), radialDirection),
                                      std::max(f.radius(p.start), f.radius(p.end)), halfAngle, domain);
                normal = radial * std::cos(halfAngle) - turning * (b * std::sin(halfAngle));
                break;
            case RevolveFaceClass::sphere:
                surface = builder().addSphere(
                    geometry::AxisPlacement3(f.axisFoot(p.center), f.turningAxis(), radialDirection), p.radius, domain);
                normal = turning * std::sin((o + m) / 2.0) + radial * std::cos((o + m) / 2.0);
                break;
            default:
                surface =
                    builder().addTorus(geometry::AxisPlacement3(f.axisFoot(p.center), f.turningAxis(), radialDirection),
                                       f.radius(p.center), p.radius, domain);
                normal = turning * std::sin((o + m) / 2.0) + radial * std::cos((o + m) / 2.0);
                break;
        }
        const bool sense = geometry::dot(materialDirection(p), normal) > 0.0;

        const std::size_t next = b_.nextVertex(j);
        const geometry::ParameterDomain tRange{std::min(t0, t1), std::max(t0, t1)};
        const geometry::ParameterDomain turnRange{0.0, b_.extent()};
        addLinePCurve(*startEdges_[j], surface, u0, o - g * t0, 0.0, g, tRange);
        addLinePCurve(*endEdges_[j], surface, u1, o - g * t0, 0.0, g, tRange);
        if (circles_[j]) addLinePCurve(*circles_[j], surface, u0, o, b, 0.0, turnRange);
        if (circles_[next]) addLinePCurve(*circles_[next], surface, u0, m, b, 0.0, turnRange);
        const LoopId loop = builder().addLoop(pieceLoopUses(j));
        const bool orientation = ((u1 - u0) * (o - m) > 0.0) == sense;
        const FaceBoundId bound = builder().addFaceBound(loop, FaceBoundRole::outer, orientation);
        b_.faces.push_back(builder().addFace(surface, {bound}, sense));
    }

    // The side of the piece where the material lies, turned into model space
    // at angle 0: the piece's direction in the (radius, height) half-plane
    // turned a quarter, signed by the sense and the winding.
    Vector3 materialDirection(const RevolvePiece& p) const {
        const RevolveModelFrame& f = frame();
        double dr = 0.0;
        double dz = 0.0;
        if (p.isArc) {
            const double phi = (p.startAngle + p.endAngle) / 2.0;
            const double sigma = p.endAngle > p.startAngle ? 1.0 : -1.0;
            const double tu = -sigma * std::sin(phi);
            const double tv = sigma * std::cos(phi);
            const geometry::ParameterPoint2& d = f.sketchAxis().direction;
            dr = f.side() * (tu * d.v - tv * d.u);
            dz = f.sense() * (tu * d.u + tv * d.v);
        } else {
            dr = f.radius(p.end) - f.radius(p.start);
            dz = f.signedHeight(p.end) - f.signedHeight(p.start);
        }
        return (f.radialDirection() * dz - f.turningAxis().vector() * dr) * windingSign_;
    }

    void addLinePCurve(EdgeId edge, SurfaceId surface, double u, double v, double du, double dv,
                       const geometry::ParameterDomain& range) {
        builder().addPCurve(edge, surface,
                            geometry::ParameterLine(ParameterPoint2(u, v), geometry::ParameterVector2{du, dv}, range));
    }

    void addRevolutionFace(std::size_t j) {
        const RevolvePiece& p = piece(j);
        const RevolveModelFrame& f = frame();
        const bool line = p.isLine();
        if (!line && !(p.from < p.to)) throw std::invalid_argument("revolve_profile_orientation");
        std::vector<ParameterPoint2> profilePoints;
        profilePoints.reserve(p.controlPoints.size());
        for (const ParameterPoint2& c : p.controlPoints) profilePoints.emplace_back(f.radius(c), f.signedHeight(c));
        const geometry::ParametricCurve profile =
            p.weights.empty()
                ? geometry::ParametricCurve(geometry::ParameterBSplineCurve(p.degree, std::move(profilePoints), p.knots,
                                                                            p.multiplicities, false, false))
                : geometry::ParametricCurve(geometry::ParameterRationalBSplineCurve(
                      p.degree, std::move(profilePoints), p.knots, p.multiplicities, p.weights, false, false));
        const geometry::ParameterDomain range =
            line ? geometry::ParameterDomain{0.0, 1.0} : geometry::ParameterDomain{p.from, p.to};
        const double extent = b_.extent();
        const SurfaceId surface = builder().addRevolutionSurface(
            geometry::AxisPlacement3(f.axisOrigin(), f.turningAxis(), geometry::Direction3(f.radialDirection())),
            profile, {{0.0, extent}, range});
        const std::size_t next = b_.nextVertex(j);
        const geometry::ParameterDomain turnRange{0.0, extent};
        addLinePCurve(*startEdges_[j], surface, 0.0, 0.0, 0.0, 1.0, range);
        addLinePCurve(*endEdges_[j], surface, extent, 0.0, 0.0, 1.0, range);
        if (circles_[j]) addLinePCurve(*circles_[j], surface, 0.0, range.lower, 1.0, 0.0, turnRange);
        if (circles_[next]) addLinePCurve(*circles_[next], surface, 0.0, range.upper, 1.0, 0.0, turnRange);
        const LoopId loop = builder().addLoop(pieceLoopUses(j));
        const bool sense = windingSign_ > 0.0;
        const FaceBoundId bound = builder().addFaceBound(loop, FaceBoundRole::outer, !sense);
        b_.faces.push_back(builder().addFace(surface, {bound}, sense));
    }

    // Cap 0 at angle 0, cap 1 at the end angle.
    void addCap(int i) {
        const RevolveModelFrame& f = frame();
        const bool reverse = b_.request.reverse;
        const double theta = i == 0 ? 0.0 : b_.endAngle();
        const Vector3 radial = f.rotateAboutAxis(f.radialDirection(), theta);
        const double flip = (i == 0) == reverse ? 1.0 : -1.0;
        const geometry::Direction3 normal(geometry::cross(f.axisDirection(), radial) * flip);
        const geometry::Direction3 xDirection(radial);
        const bool h = (i == 1) != reverse;
        const bool q = b_.request.winding < 0.0;
        const std::size_t n = b_.pieces.size();
        std::vector<EdgeUseId> uses;
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t index = h == q ? k : n - 1 - k;
            const EdgeId edge = i == 0 ? *startEdges_[index] : *endEdges_[index];
            uses.push_back(builder().addEdgeUse(edge, h == q));
        }
        const LoopId loop = builder().addLoop(std::move(uses));
        const FaceBoundId bound = builder().addFaceBound(loop, FaceBoundRole::outer, true);
        const SurfaceId plane = builder().addPlane(f.axisOrigin(), normal, xDirection);
        b_.faces.push_back(builder().addFace(plane, {bound}, true));
    }

    RevolveBuild& b_;
    const std::vector<RevolveFaceClass>& classes_;
    std::vector<std::optional<VertexId>> startVertices_;
    std::vector<std::optional<VertexId>> endVertices_;
    std::vector<std::optional<EdgeId>> circles_;
    std::vector<std::optional<EdgeId>> startEdges_;
    std::vector<std::optional<EdgeId>> endEdges_;
    std::vector<double> lengths_;
    double windingSign_;  // M_sign: +1 when c w > 0
};

}  // namespace

std::optional<std::vector<RevolveFaceClass>> classifyRevolvePieces(const std::vector<RevolvePiece>& pieces,
                                                                   const RevolveModelFrame& frame, double tol,
                                                                   bool revolutionSurfaces) {
    std::vector<RevolveFaceClass> classes;
    classes.reserve(pieces.size());
    for (const RevolvePiece& piece : pieces) {
        if (const std::optional<RevolveFaceClass> kind = elementaryFaceClass(piece, frame, tol)) {
            classes.push_back(*kind);
        } else if (revolutionSurfaces) {
            classes.push_back(RevolveFaceClass::revolution);
        } else {
            return std::nullopt;
        }
    }
    return classes;
}

void addAnalyticRevolveFaces(RevolveBuild& build, const std::vector<RevolveFaceClass>& classes) {
    AnalyticRevolve(build, classes).run();
}

}  // namespace morvi::topology
