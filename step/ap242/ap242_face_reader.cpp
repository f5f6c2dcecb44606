#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "geometry/primitives/finite.h"
#include "step/ap242/ap242_brep_builder.h"
#include "step/ap242/ap242_value_readers.h"
#include "step/part21/part21_graph.h"

namespace morvi::application {
namespace {

constexpr double faceFullTurn = 2.0 * std::numbers::pi;

enum class FaceSurfaceKind { plane, cylinder, cone, sphere, torus, bspline, revolution };

struct ClassifiedSurface {
    FaceSurfaceKind kind;
    const step::Part21EntityRecord* record;  // the analytic record, or null
};

bool isCurvedKind(FaceSurfaceKind kind) {
    return kind == FaceSurfaceKind::cylinder || kind == FaceSurfaceKind::cone || kind == FaceSurfaceKind::sphere ||
           kind == FaceSurfaceKind::torus;
}

std::optional<ClassifiedSurface> classifyFaceSurface(const step::Part21Instance& surface) {
    if (const auto* record = findRecord(surface, "B_SPLINE_SURFACE_WITH_KNOTS"))
        return ClassifiedSurface{FaceSurfaceKind::bspline, record};
    if (const auto* record = findRecord(surface, "SURFACE_OF_REVOLUTION"))
        return ClassifiedSurface{FaceSurfaceKind::revolution, record};
    if (const auto* record = findRecord(surface, "PLANE")) return ClassifiedSurface{FaceSurfaceKind::plane, record};
    if (const auto* record = findRecord(surface, "CYLINDRICAL_SURFACE"))
        return ClassifiedSurface{FaceSurfaceKind::cylinder, record};
    if (const auto* record = findRecord(surface, "CONICAL_SURFACE"))
        return ClassifiedSurface{FaceSurfaceKind::cone, record};
    if (const auto* record = findRecord(surface, "SPHERICAL_SURFACE"))
        return ClassifiedSurface{FaceSurfaceKind::sphere, record};
    // A degenerate torus stands for its outer part; whether it says so is
    // checked by the face reader.
    if (const auto* record = findRecord(surface, "DEGENERATE_TOROIDAL_SURFACE"))
        return ClassifiedSurface{FaceSurfaceKind::torus, record};
    if (const auto* record = findRecord(surface, "TOROIDAL_SURFACE"))
        return ClassifiedSurface{FaceSurfaceKind::torus, record};
    return std::nullopt;
}

// The angle about the frame's axis from its x direction, in [0, 2pi); a hair
// below a full turn counts as 0.
double frameAngle(const geometry::Vector3& d, const geometry::AxisPlacement3& frame) {
    double angle = std::atan2(geometry::dot(d, frame.yDirection().vector()), geometry::dot(d, frame.xDirection().vector()));
    if (angle < 0.0) angle += faceFullTurn;
    if (angle > faceFullTurn - 1e-9) angle = 0.0;
    return angle;
}

// The same, also rounding tiny positive angles to 0: how loops are wound
// and seams recognised.
double windingAngle(const geometry::Vector3& d, const geometry::AxisPlacement3& frame) {
    const double angle = frameAngle(d, frame);
    return angle < 1e-9 ? 0.0 : angle;
}

geometry::Vector3 fromOrigin(const geometry::Point3& p, const geometry::Point3& origin) {
    return geometry::Vector3(geometry::checkedValue(p.x() - origin.x()), geometry::checkedValue(p.y() - origin.y()),
                             geometry::checkedValue(p.z() - origin.z()));
}

}  // namespace

std::optional<geometry::ParameterDomain> coveringAngularDomain(std::vector<double> angles) {
    if (angles.empty()) return std::nullopt;
    std::sort(angles.begin(), angles.end());
    std::vector<double> kept;
    kept.reserve(angles.size());
    for (const double angle : angles)
        if (kept.empty() || angle - kept.back() > 1e-12) kept.push_back(angle);
    if (kept.size() == 1) return geometry::ParameterDomain{kept.front(), kept.front() + faceFullTurn};
    const std::size_t n = kept.size();
    double bestGap = -1.0;
    std::size_t after = 0;  // the index of the angle after the largest gap
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const double gap = kept[i + 1] - kept[i];
        if (gap > bestGap) {
            bestGap = gap;
            after = i + 1;
        }
    }
    if (kept.front() + faceFullTurn - kept.back() > bestGap) after = 0;
    const double start = kept[after];
    double end = kept[(after + n - 1) % n];
    if (end <= start + 1e-12) end += faceFullTurn;
    return geometry::ParameterDomain{start, std::min(start + faceFullTurn, end)};
}

std::optional<topology::FaceId> Ap242BrepBuilder::readFace(const step::Part21Instance& face, bool advanced) {
    const auto refuse = [&](std::string message, const step::Part21Instance* named) {
        addDiagnostic(Ap242DiagnosticCode::malformedGeometry, std::move(message), named);
        return std::nullopt;
    };
    const step::Part21EntityRecord* record = findRecord(face, advanced ? "ADVANCED_FACE" : "FACE_SURFACE");
    if (record == nullptr || record->parameters.size() <= 2)
        return refuse("closed shell contains a non-FACE_SURFACE entity", &face);
    const step::Part21Value* bounds = lastAggregateParameter(*record);
    if (bounds == nullptr) return refuse("FACE_SURFACE has no bound aggregate", &face);

    const step::Part21Instance* surface = nullptr;
    std::optional<ClassifiedSurface> classified;
    for (const step::Part21Value& parameter : record->parameters) {
        if (!parameter.isReference()) continue;
        const step::Part21Instance* candidate = graph.find(parameter.asReference());
        if (candidate == nullptr) continue;
        classified = classifyFaceSurface(*candidate);
        if (!classified) continue;
        surface = candidate;
        break;
    }
    const std::optional<bool> sameSense = booleanValue(record->parameters.back());
    if (surface == nullptr || !sameSense)
        return refuse("FACE_SURFACE requires a supported analytic surface and Boolean same_sense", &face);
    if (classified->kind == FaceSurfaceKind::torus && classified->record->name == "DEGENERATE_TOROIDAL_SURFACE") {
        const std::optional<bool> selectOuter =
            classified->record->parameters.empty() ? std::nullopt : booleanValue(classified->record->parameters.back());
        if (!selectOuter || !*selectOuter)
            return refuse("DEGENERATE_TOROIDAL_SURFACE is supported only as its outer part", surface);
    }

    bool faceSense = *sameSense;
    std::optional<topology::SurfaceId> surfaceId;
    const geometry::AxisPlacement3* frame = nullptr;
    if (classified->kind == FaceSurfaceKind::bspline) {
        surfaceId = readBSplineSurface(*surface);
        if (!surfaceId) return std::nullopt;
        surfaceCache.try_emplace(surface->id, *surfaceId);
        pcurveScales.insert_or_assign(*surfaceId, Ap242PCurveScale{});
    } else if (classified->kind == FaceSurfaceKind::revolution) {
        if (const auto cached = surfaceCache.find(surface->id); cached != surfaceCache.end()) {
            surfaceId = cached->second;
        } else {
            surfaceId = readRevolutionSurface(*surface);
            if (!surfaceId) return std::nullopt;
            surfaceCache.try_emplace(surface->id, *surfaceId);
            // The file writes (swept-curve parameter, angle); the kernel
            // takes them the other way round.
            pcurveScales.insert_or_assign(*surfaceId, Ap242PCurveScale{1.0, angleFactor});
        }
        faceSense = !*sameSense;
    } else {
        const step::Part21Instance* placementInstance = lastReference(*classified->record);
        if (placementInstance == nullptr) return refuse("Analytic surface must reference AXIS2_PLACEMENT_3D", surface);
        const auto indexed = placementIndex.find(placementInstance->id);
        if (indexed == placementIndex.end())
            return refuse("Surface placement was not validated by the AP242 adapter", surface);
        frame = &indexed->second;
    }

    Ap242FaceScratch& scratch = faceScratch;
    scratch.boundarySamples.clear();
    scratch.edgeUseCounts.clear();
    scratch.hasCircleLoopAxis = false;
    scratch.loopPolylines.clear();
    scratch.collectLoopPolylines = isCurvedKind(classified->kind);
    scratch.sawSplineEdge = false;

    // Writers often give every bound as a FACE_BOUND; the kernel needs one
    // outer bound, so a face without FACE_OUTER_BOUND takes its first bound
    // as the outer one.
    const auto& boundElements = bounds->asAggregate().elements;
    const bool namesOuterBound = std::any_of(boundElements.begin(), boundElements.end(), [&](const step::Part21Value& element) {
        const step::Part21Instance* bound = referencedInstance(graph, element);
        return bound != nullptr && hasRecord(*bound, "FACE_OUTER_BOUND");
    });
    std::vector<topology::FaceBoundId> boundIds;
    boundIds.reserve(boundElements.size());
    for (const step::Part21Value& element : boundElements) {
        const step::Part21Instance* bound = referencedInstance(graph, element);
        if (bound == nullptr) return refuse("FACE_SURFACE bound must be a reference", &face);
        const std::optional<topology::FaceBoundId> boundId =
            readFaceBound(*bound, advanced, !namesOuterBound && boundIds.empty());
        if (!boundId) return std::nullopt;
        boundIds.push_back(*boundId);
    }

    if (classified->kind == FaceSurfaceKind::plane) {
        (void)stepInstanceTag(surface->id);
        surfaceId = builder.addPlane(frame->origin(), frame->axis(), frame->xDirection());
        surfaceCache.try_emplace(surface->id, *surfaceId);
        pcurveScales.insert_or_assign(*surfaceId, Ap242PCurveScale{lengthFactor, lengthFactor});
    } else if (isCurvedKind(classified->kind)) {
        std::vector<double> numbers;
        for (const step::Part21Value& parameter : classified->record->parameters)
            if (const std::optional<double> number = numericValue(parameter)) numbers.push_back(*number);
        const std::size_t expected =
            classified->kind == FaceSurfaceKind::cone || classified->kind == FaceSurfaceKind::torus ? 2 : 1;
        if (numbers.size() != expected || !(numbers[0] > 0.0) ||
            (classified->kind == FaceSurfaceKind::torus && !(numbers[1] > 0.0)))
            return refuse("Curved surface has malformed radius or semi-angle", surface);
        const double radius = lengthFactor * numbers[0];
        const double semiAngle = classified->kind == FaceSurfaceKind::cone ? angleFactor * numbers[1] : 0.0;
        if (classified->kind == FaceSurfaceKind::cone && !(std::cos(semiAngle) > 0.0))
            return refuse("CONICAL_SURFACE semi-angle is outside the supported range", surface);
        const double minor = classified->kind == FaceSurfaceKind::torus ? lengthFactor * numbers[1] : 0.0;

        // Parameter domains from the samples of the face's boundary.
        const geometry::Point3& origin = frame->origin();
        const geometry::Vector3 axis = frame->axis().vector();
        std::vector<double> angles;
        std::vector<double> tubeAngles;
        angles.reserve(scratch.boundarySamples.size());
        double vmin = std::numeric_limits<double>::infinity();
        double vmax = -std::numeric_limits<double>::infinity();
        const auto tubeAngleAt = [&](const geometry::Point3& p) {
            const geometry::Vector3 d = fromOrigin(p, origin);
            const double h = geometry::dot(d, axis);
            const geometry::Vector3 radial(geometry::checkedValue(d.x() - h * axis.x()),
                                           geometry::checkedValue(d.y() - h * axis.y()),
                                           geometry::checkedValue(d.z() - h * axis.z()));
            double phi = std::atan2(h, radial.length() - radius);
            if (phi < 0.0) phi += faceFullTurn;
            if (phi > faceFullTurn - 1e-9) phi = 0.0;
            return phi;
        };
        for (const geometry::Point3& p : scratch.boundarySamples) {
            const geometry::Vector3 d = fromOrigin(p, origin);
            angles.push_back(frameAngle(d, *frame));
            const double h = geometry::dot(d, axis);
            double v = h;
            switch (classified->kind) {
            case FaceSurfaceKind::torus: tubeAngles.push_back(tubeAngleAt(p)); continue;
            case FaceSurfaceKind::sphere: v = std::asin(std::clamp(h / radius, -1.0, 1.0)); break;
            case FaceSurfaceKind::cone: v = h / std::cos(semiAngle); break;
            default: break;
            }
            vmin = std::min(vmin, v);
            vmax = std::max(vmax, v);
        }
        const bool torus = classified->kind == FaceSurfaceKind::torus;
        if (scratch.sawSplineEdge && !torus && vmax > vmin) {
            const double pad = 0.01 * (vmax - vmin);
            double lo = vmin - pad;
            double hi = vmax + pad;
            if (classified->kind == FaceSurfaceKind::cone)
                lo = std::max(lo, (vmin - radius / std::sin(semiAngle)) / 2.0);
            if (classified->kind == FaceSurfaceKind::sphere) {
                lo = std::max(lo, -std::numbers::pi / 2.0);
                hi = std::min(hi, std::numbers::pi / 2.0);
            }
            vmin = std::min(lo, vmin);
            vmax = std::max(hi, vmax);
        }
        std::optional<geometry::ParameterDomain> angular = coveringAngularDomain(angles);

        if (classified->kind == FaceSurfaceKind::sphere && boundIds.size() == 1 && scratch.hasCircleLoopAxis &&
            std::abs(vmax - vmin) < 1e-9) {
            const auto& c = scratch.circleLoopAxis;
            const double along = axis.x() * c[0] + axis.y() * c[1] + axis.z() * c[2];
            if (std::abs(std::abs(along) - 1.0) < 1e-10) {
                angular = geometry::ParameterDomain{0.0, faceFullTurn};
                if ((along > 0.0) == *sameSense)
                    vmax = std::numbers::pi / 2.0;
                else
                    vmin = -std::numbers::pi / 2.0;
            }
        }
        for (const std::vector<geometry::Point3>& polyline : scratch.loopPolylines) {
            const std::size_t n = polyline.size();
            double winding = 0.0;
            for (std::size_t i = 0; i < n; ++i) {
                const double from = windingAngle(fromOrigin(polyline[i], origin), *frame);
                const double to = windingAngle(fromOrigin(polyline[(i + 1) % n], origin), *frame);
                winding += std::remainder(to - from, faceFullTurn);
            }
            if (std::abs(winding) > std::numbers::pi) {
                const double start = angular ? angular->lower : 0.0;
                angular = geometry::ParameterDomain{start, start + faceFullTurn};
                break;
            }
        }
        if (angular) {
            for (const auto& [edge, use] : scratch.edgeUseCounts) {
                if (use.count < 2) continue;
                const double middle = windingAngle(fromOrigin(use.midpoint, origin), *frame);
                const double start = windingAngle(fromOrigin(use.domainStart, origin), *frame);
                if (std::abs(middle - start) > 1e-9) continue;
                angular = geometry::ParameterDomain{middle, middle + faceFullTurn};
                break;
            }
        }
        const auto widen = [&](std::optional<geometry::ParameterDomain>& domain) {
            if (!domain || !scratch.sawSplineEdge) return;
            const double w = domain->upper - domain->lower;
            const double pad = std::min((faceFullTurn - w) / 2.0, 0.01 * w);
            if (pad <= 0.0) return;
            domain->lower -= pad;
            domain->upper += pad;
        };
        widen(angular);
        std::optional<geometry::ParameterDomain> tube;
        if (torus) {
            tube = coveringAngularDomain(tubeAngles);
            // A seam round the axis (an edge used twice at one tube angle)
            // closes the tube as the axial seam closes the turn above;
            // without it a closed torus would miss a sliver of its tube.
            if (tube) {
                for (const auto& [edge, use] : scratch.edgeUseCounts) {
                    if (use.count < 2) continue;
                    const double middle = tubeAngleAt(use.midpoint);
                    if (std::abs(middle - tubeAngleAt(use.domainStart)) > 1e-9) continue;
                    tube = geometry::ParameterDomain{middle, middle + faceFullTurn};
                    break;
                }
            }
            widen(tube);
        }
        if (!angular || (torus ? !tube : !(vmax > vmin)))
            return refuse("Curved surface requires finite angular and longitudinal face domains", surface);
        const geometry::SurfaceParameterDomain domains{*angular, torus ? *tube : geometry::ParameterDomain{vmin, vmax}};

        (void)stepInstanceTag(surface->id);
        Ap242PCurveScale scale{angleFactor, lengthFactor};
        switch (classified->kind) {
        case FaceSurfaceKind::cylinder: surfaceId = builder.addCylinder(*frame, radius, domains); break;
        case FaceSurfaceKind::cone:
            surfaceId = builder.addCone(*frame, radius, semiAngle, domains);
            scale.v = lengthFactor / std::cos(semiAngle);
            break;
        case FaceSurfaceKind::sphere:
            surfaceId = builder.addSphere(*frame, radius, domains);
            scale.v = angleFactor;
            break;
        default:
            surfaceId = builder.addTorus(*frame, radius, minor, domains);
            scale.v = angleFactor;
            break;
        }
        surfaceCache.try_emplace(surface->id, *surfaceId);
        pcurveScales.insert_or_assign(*surfaceId, scale);
    }
    return builder.addFace(*surfaceId, std::move(boundIds), faceSense, stepInstanceTag(face.id));
}

}  // namespace morvi::application
