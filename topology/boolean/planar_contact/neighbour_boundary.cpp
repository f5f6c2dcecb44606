#include "topology/boolean/planar_contact/neighbour_boundary.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <set>
#include <utility>

#include "geometry/kernel/geometry_revision.h"
#include "geometry/pcurves/parametric_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/surfaces/surface_placement.h"
#include "geometry/trims/prepared_trim_curve.h"
#include "topology/boolean/planar_contact/contact_service_charge.h"
#include "topology/boolean/planar_contact/contact_support_bounds.h"
#include "topology/brep/brep.h"
#include "topology/trims/face_trim_resolution.h"

namespace morvi::topology {

namespace {

using namespace planar_contact_detail;
using geometry::Vector3;

constexpr double pi = std::numbers::pi;

// Height of a revolved surface's points at parameter v along its axis, and
// whether that height is monotonic over a v range.
struct RevolvedHeight {
    std::function<double(double)> height;
    std::function<bool(double, double)> monotonic;
};

bool inSphericalWindow(double a, double b) {
    const double c = 2 * pi * std::round((a + b) / 2 / (2 * pi));
    return a - c >= -pi / 2 && b - c <= pi / 2;
}

bool inToroidalWindow(double a, double b) {
    if (inSphericalWindow(a, b)) return true;
    const double c = 2 * pi * std::round(((a + b) / 2 - pi) / (2 * pi));
    return a - c >= pi / 2 && b - c <= 4.71238898038469;
}

std::optional<RevolvedHeight> revolvedHeightOf(const geometry::AnalyticSurface& surface) {
    auto always = [](double, double) { return true; };
    if (std::holds_alternative<geometry::CylindricalSurface>(surface.value()))
        return RevolvedHeight{[](double v) { return v; }, always};
    if (const auto* cone = std::get_if<geometry::ConicalSurface>(&surface.value())) {
        const double c = std::cos(cone->semiAngle());
        return RevolvedHeight{[c](double v) { return c * v; }, always};
    }
    if (const auto* sphere = std::get_if<geometry::SphericalSurface>(&surface.value())) {
        const double r = sphere->radius();
        return RevolvedHeight{[r](double v) { return r * std::sin(v); }, inSphericalWindow};
    }
    if (const auto* torus = std::get_if<geometry::ToroidalSurface>(&surface.value())) {
        const double r = torus->minorRadius();
        return RevolvedHeight{[r](double v) { return r * std::sin(v); }, inToroidalWindow};
    }
    return std::nullopt;
}

enum class NeighbourKind { planar, revolved, ruledRational };

// One test of the family; every "false" answer of a step is a plain return.
class NeighbourBoundaryTest {
public:
    NeighbourBoundaryTest(const Brep& a, const FaceId& contactFace, const FaceId& neighbour, const Brep& b,
                          const FaceId& opposedFace, BrepValidationPolicy policy, SolidUnionLimits limits,
                          std::function<bool()> cancel, bool looseTolerance)
        : a_(a),
          contactFace_(contactFace),
          neighbour_(neighbour),
          b_(b),
          opposedFace_(opposedFace),
          policy_(std::move(policy)),
          bounds_(limits, std::move(cancel)),
          charge_(bounds_),
          loose_(looseTolerance) {}

    bool run(NeighbourKind kind) {
        try {
            if (!open(kind)) return false;
            switch (kind) {
                case NeighbourKind::planar:
                    return planar();
                case NeighbourKind::revolved:
                    return revolved();
                case NeighbourKind::ruledRational:
                    return ruledRational();
            }
        } catch (const std::exception&) {}
        return false;
    }

private:
    [[nodiscard]] double tolerance() const { return policy_.tolerance.linear; }
    [[nodiscard]] double touch() const { return tolerance() / 128; }
    [[nodiscard]] double angular() const { return policy_.tolerance.angular; }

    // The opening every member shares: the three faces, their kinds, and
    // the shell holding P and N.
    bool open(NeighbourKind kind) {
        chargeWork(bounds_, 1);
        policy_.tolerance.validate();
        p_ = a_.findFace(contactFace_);
        n_ = a_.findFace(neighbour_);
        q_ = b_.findFace(opposedFace_);
        if (p_ == nullptr || n_ == nullptr || q_ == nullptr || neighbour_ == contactFace_) return false;
        planeP_ = planeOf(a_, *p_);
        planeQ_ = planeOf(b_, *q_);
        surfaceN_ = a_.findSurface(n_->surface);
        if (planeP_ == nullptr || planeQ_ == nullptr || surfaceN_ == nullptr) return false;
        const geometry::SurfaceKind nKind = surfaceN_->kind();
        const bool kindFits = kind == NeighbourKind::planar          ? nKind == geometry::SurfaceKind::planar
                              : kind == NeighbourKind::ruledRational ? nKind == geometry::SurfaceKind::rationalBSpline
                                                                     : revolvedHeightOf(*surfaceN_).has_value();
        if (!kindFits) return false;
        nP_ = planeP_->placement().axis();
        oP_ = planeP_->placement().origin();
        nQ_ = planeQ_->placement().axis();
        oQ_ = planeQ_->placement().origin();
        double scale = 1.0;
        for (const Vertex& vertex : a_.storage.vertices)
            scale = std::max(scale, geometry::toVector(vertex.position).length());
        contactGap_ = loose_ ? touch() : scale * 2.842170943040401e-14;
        for (const FaceBoundId& boundId : p_->bounds) {
            for (const EdgeUseId& useId : loopOf(a_, faceBoundOf(a_, boundId).loop).edgeUses) {
                const Edge& edge = edgeOf(a_, edgeUseOf(a_, useId).edge);
                edgesP_.insert(edge.id);
                verticesP_.insert(edge.start);
                verticesP_.insert(edge.end);
            }
        }
        return true;
    }

    [[nodiscard]] bool shareAShell() const {
        for (const Shell& shell : a_.storage.shells) {
            const auto has = [&](const FaceId& id) {
                return std::find(shell.faces.begin(), shell.faces.end(), id) != shell.faces.end();
            };
            if (has(contactFace_) && has(neighbour_)) return true;
        }
        return false;
    }

    [[nodiscard]] bool planesCoincide() const {
        if (1 - angular() > std::abs(geometry::dot(nQ_, nP_))) return false;
        return std::abs(geometry::dot(nQ_, oP_ - oQ_)) <= contactGap_;
    }

    [[nodiscard]] double heightAboveQ(const geometry::Point3& p) const { return geometry::dot(nQ_, p - oQ_); }

    std::optional<NativeFaceTrims> neighbourTrims() {
        const std::uint64_t limit = bounds_.limits.maxWork;
        const std::uint64_t used = bounds_.workUsed();
        NativeFaceTrims trims = resolveNativeFaceTrims(a_, neighbour_, bounds_.limits.maxCells, charge_.callback(),
                                                       used < limit ? limit - used : 0, touch(), 0.0, 0.0);
        charge_.rethrowStop();
        if (!trims.ready()) return std::nullopt;
        return trims;
    }

    static const NativeTrimOccurrenceSource* sourceWithKey(const NativeFaceTrims& trims, std::uint64_t key) {
        for (const NativeTrimOccurrenceSource& source : trims.sources) {
            if (source.index == key) return &source;
        }
        return nullptr;
    }

    // A trim line leaving the contact from one end: its vertices on the
    // plane must be the contact face's.
    [[nodiscard]] bool verticesOnPlaneArePs(const EdgeId& edgeId) const {
        const Edge& edge = edgeOf(a_, edgeId);
        for (const VertexId& vertex : {edge.start, edge.end}) {
            if (std::abs(heightAboveQ(positionOf(a_, vertex))) <= contactGap_ && !verticesP_.contains(vertex))
                return false;
        }
        return true;
    }

    bool planar() {
        if (geometry::cross(nP_, nQ_).length() > angular()) return false;
        const Vector3 nN = std::get<geometry::PlanarSurface>(surfaceN_->value()).placement().axis();
        if (geometry::cross(nN, nP_).length() <= angular()) return false;
        if (std::abs(geometry::dot(nP_, oQ_ - oP_)) > touch()) return false;
        if (!shareAShell()) return false;
        bool longEdge = false;
        for (const FaceBoundId& boundId : n_->bounds) {
            for (const EdgeUseId& useId : loopOf(a_, faceBoundOf(a_, boundId).loop).edgeUses) {
                chargeWork(bounds_, 1);
                const Edge& edge = edgeOf(a_, edgeUseOf(a_, useId).edge);
                if (!edgesP_.contains(edge.id)) continue;
                const SupportBound along = curveSupportBound(bounds_, curveOf(a_, edge.curve), oP_, nP_);
                if (std::max(std::abs(along.lower), std::abs(along.upper)) > touch()) return false;
                if ((positionOf(a_, edge.end) - positionOf(a_, edge.start)).length() > tolerance()) longEdge = true;
            }
        }
        if (!longEdge) return false;
        const SupportBound heights = faceSupportBound(bounds_, a_, *n_, oP_, nP_);
        return (heights.lower >= -touch() && heights.upper > tolerance()) ||
               (heights.upper <= touch() && heights.lower < -tolerance());
    }

    bool revolved() {
        const geometry::AxisPlacement3& frame = *geometry::surfacePlacement(*surfaceN_);
        const double s = geometry::dot(frame.axis(), nQ_);
        if (std::abs(std::abs(s) - 1) > angular()) return false;
        if (!planesCoincide() || !shareAShell()) return false;
        const std::optional<NativeFaceTrims> trims = neighbourTrims();
        if (!trims) return false;
        double vmin = std::numeric_limits<double>::infinity();
        double vmax = -std::numeric_limits<double>::infinity();
        forEachTrimRange(*trims, [&](const geometry::SurfaceParameterDomain& box) {
            vmin = std::min(vmin, box.v.lower);
            vmax = std::max(vmax, box.v.upper);
        });
        const RevolvedHeight shape = *revolvedHeightOf(*surfaceN_);
        if (!(vmin < vmax) || !shape.monotonic(vmin, vmax)) return false;
        const double d = heightAboveQ(frame.origin());
        const double d0 = s * shape.height(vmin) + d;
        const double d1 = s * shape.height(vmax) + d;
        const bool e0 = contactGap_ >= std::abs(d0);
        if (e0 == (contactGap_ >= std::abs(d1))) return false;
        if (tolerance() >= std::abs(e0 ? d1 : d0)) return false;
        const double m = e0 ? vmin : vmax;
        const double z = std::max(vmax - vmin, 1.0) * 1e-12;
        bool found = false;
        for (const geometry::NativeTrimLoop& loop : trims->loops) {
            for (const geometry::NativeTrimOccurrence& o : loop.occurrences) {
                chargeWork(bounds_, 1);
                const NativeTrimOccurrenceSource* source = sourceWithKey(*trims, o.index);
                if (source == nullptr) return false;
                if (!source->edge.isValid()) {
                    if (source->vertex) continue;
                    return false;
                }
                const geometry::ParameterDomain w = geometry::parameterBounds(o.curve, {o.lower, o.upper}).v;
                if (e0 ? w.upper <= m + z : w.lower >= m - z) {
                    if (!edgesP_.contains(source->edge)) return false;
                    found = true;
                } else if (e0 ? w.lower <= m + z : w.upper >= m - z) {
                    if (!leavesFromOneEnd(o, false, m, z) || !verticesOnPlaneArePs(source->edge)) return false;
                }
            }
        }
        return found;
    }

    // A straight trim with exactly one end on the contact line (coordinate
    // u or v equal to m within z).
    static bool leavesFromOneEnd(const geometry::NativeTrimOccurrence& o, bool useU, double m, double z) {
        if (!std::holds_alternative<geometry::ParameterLine>(o.curve.value())) return false;
        const geometry::ParameterPoint2 p0 = o.curve.evaluate(o.lower).point;
        const geometry::ParameterPoint2 p1 = o.curve.evaluate(o.upper).point;
        const double w0 = std::abs((useU ? p0.u : p0.v) - m);
        const double w1 = std::abs((useU ? p1.u : p1.v) - m);
        return (w0 <= z && w1 > z) || (w1 <= z && w0 > z);
    }

    template <class Visit>
    static void forEachTrimRange(const NativeFaceTrims& trims, Visit&& visit) {
        for (const geometry::NativeTrimLoop& loop : trims.loops) {
            for (const geometry::NativeTrimOccurrence& o : loop.occurrences)
                visit(geometry::parameterBounds(o.curve, {o.lower, o.upper}));
        }
    }

    bool ruledRational() {
        const auto& net = std::get<geometry::RationalBSplineSurface>(surfaceN_->value());
        const geometry::BSplineSurface& base = net.base();
        const bool ruled = base.degreeU() == 1 && base.controlNet().size() == 2 && !base.closedU() &&
                           !base.periodicU() && base.knotValuesU().size() == 2 &&
                           base.multiplicitiesU() == std::vector<std::uint32_t>{2, 2};
        if (!ruled || !planesCoincide() || !shareAShell()) return false;
        const std::vector<geometry::Point3>& row0 = base.controlNet()[0];
        const std::vector<geometry::Point3>& row1 = base.controlNet()[1];
        if (row0.empty() || row0.size() != row1.size()) return false;
        int side = 0;
        for (std::size_t i = 0; i < row0.size(); ++i) {
            chargeWork(bounds_, 1);
            if (!(net.weights()[0][i] > 0) || !(net.weights()[1][i] > 0)) return false;
            if (std::abs(heightAboveQ(row0[i])) > contactGap_) return false;
            const double d = heightAboveQ(row1[i]);
            if (tolerance() >= std::abs(d)) return false;
            const int columnSide = d > 0 ? 1 : -1;
            if (side != 0 && columnSide != side) return false;
            side = columnSide;
        }
        const std::optional<NativeFaceTrims> trims = neighbourTrims();
        if (!trims) return false;
        const double u0 = base.domain().u.lower;
        const double u1 = base.domain().u.upper;
        bool found = false;
        for (const geometry::NativeTrimLoop& loop : trims->loops) {
            for (const geometry::NativeTrimOccurrence& o : loop.occurrences) {
                chargeWork(bounds_, 1);
                const NativeTrimOccurrenceSource* source = sourceWithKey(*trims, o.index);
                if (source == nullptr || !source->edge.isValid()) return false;
                const geometry::ParameterDomain w = geometry::parameterBounds(o.curve, {o.lower, o.upper}).u;
                if (w.lower < u0 - 1e-12 || w.upper > u1 + 1e-12) return false;
                if (w.upper <= u0 + 1e-12) {
                    if (!edgesP_.contains(source->edge)) return false;
                    found = true;
                } else if (w.lower <= u0 + 1e-12) {
                    if (!leavesFromOneEnd(o, true, u0, 1e-12) || !verticesOnPlaneArePs(source->edge)) return false;
                }
            }
        }
        return found;
    }

    const Brep& a_;
    FaceId contactFace_;
    FaceId neighbour_;
    const Brep& b_;
    FaceId opposedFace_;
    BrepValidationPolicy policy_;
    Bounds bounds_;
    TrimServiceCharge charge_;
    bool loose_;
    const Face* p_ = nullptr;
    const Face* n_ = nullptr;
    const Face* q_ = nullptr;
    const geometry::PlanarSurface* planeP_ = nullptr;
    const geometry::PlanarSurface* planeQ_ = nullptr;
    const geometry::AnalyticSurface* surfaceN_ = nullptr;
    Vector3 nP_{0, 0, 1};
    Vector3 nQ_{0, 0, 1};
    geometry::Point3 oP_{0, 0, 0};
    geometry::Point3 oQ_{0, 0, 0};
    double contactGap_ = 0.0;
    std::set<EdgeId> edgesP_;
    std::set<VertexId> verticesP_;
};

}  // namespace

bool neighbourBoundary(const Brep& a, const FaceId& contactFace, const FaceId& neighbour, const Brep& b,
                       const FaceId& opposedFace, BrepValidationPolicy policy, SolidUnionLimits limits,
                       std::function<bool()> cancel, bool looseTolerance) {
    const Face* n = a.findFace(neighbour);
    if (n == nullptr || neighbour == contactFace) return false;
    const geometry::AnalyticSurface* surface = a.findSurface(n->surface);
    if (surface == nullptr) return false;
    NeighbourKind kind;
    switch (surface->kind()) {
        case geometry::SurfaceKind::rationalBSpline:
            kind = NeighbourKind::ruledRational;
            break;
        case geometry::SurfaceKind::planar:
            kind = NeighbourKind::planar;
            break;
        case geometry::SurfaceKind::cylindrical:
        case geometry::SurfaceKind::conical:
        case geometry::SurfaceKind::spherical:
        case geometry::SurfaceKind::toroidal:
            if (!geometry::geometryRevisionAtLeast(3)) return false;
            kind = NeighbourKind::revolved;
            break;
        default:
            return false;
    }
    NeighbourBoundaryTest test(a, contactFace, neighbour, b, opposedFace, std::move(policy), limits, std::move(cancel),
                               looseTolerance);
    return test.run(kind);
}

bool planarNeighbourBoundary(const Brep& a, const FaceId& contactFace, const FaceId& neighbour, const Brep& b,
                             const FaceId& opposedFace, BrepValidationPolicy policy, SolidUnionLimits limits,
                             std::function<bool()> cancel) {
    NeighbourBoundaryTest test(a, contactFace, neighbour, b, opposedFace, std::move(policy), limits, std::move(cancel),
                               false);
    return test.run(NeighbourKind::planar);
}

}  // namespace morvi::topology
