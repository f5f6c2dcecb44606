// The face-pair step of the freeform engine: the candidate pairs of faces of
// different operands, their parallel computation, and the merge on the
// calling thread in candidate order. The merge is what makes the outcome
// independent of the thread count: work and identities are charged to the
// engine pair by pair, and the first pair in candidate order whose failure
// is not tolerated is the one reported.

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

#include "geometry/intersection/coaxial_profile.h"
#include "geometry/kernel/evaluation_progress.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/trims/prepared_trim_curve.h"
#include "topology/boolean/freeform/face_pair_records.h"
#include "topology/boolean/freeform/freeform_engine.h"
#include "topology/boolean/freeform/freeform_failure.h"
#include "topology/boolean/freeform/item_work_context.h"
#include "topology/boolean/freeform/pairs/pair_failure_report.h"
#include "topology/boolean/freeform/parallel_items.h"
#include "topology/brep/brep.h"

namespace morvi::topology::freeform_detail {

namespace {

using geometry::Point3;
using geometry::Vector3;

void requireFinite(double value) {
    if (!std::isfinite(value)) throw std::invalid_argument("Geometry coordinates must be finite");
}

const geometry::ToroidalSurface* torusOf(const geometry::AnalyticSurface* surface) {
    return surface != nullptr ? std::get_if<geometry::ToroidalSurface>(&surface->value()) : nullptr;
}
const geometry::CylindricalSurface* cylinderOf(const geometry::AnalyticSurface* surface) {
    return surface != nullptr ? std::get_if<geometry::CylindricalSurface>(&surface->value()) : nullptr;
}

bool isSplineSurface(const geometry::AnalyticSurface* surface) {
    return surface != nullptr && surface->kind() == geometry::SurfaceKind::bspline;
}

}  // namespace

CurveId Engine::issueCurveIdentity() {
    if (ItemWorkContext* item = currentItemWorkContext()) {
        const CurveId id = item->identities.next<geometry::CurveIdTag>();
        ++item->idsIssued;
        return id;
    }
    return identities.next<geometry::CurveIdTag>();
}

bool Engine::contactCoversPair(std::size_t a, std::size_t b) {
    throwIfStopped();
    const auto covers = [a, b](std::size_t x, std::size_t y) { return (x == a && y == b) || (x == b && y == a); };
    if (contactPairs.count({std::min(a, b), std::max(a, b)}) != 0) return true;
    for (const PlanarContact& contact : planarContacts)
        if (covers(contact.faceA, contact.faceB)) return true;
    for (const RoundContact& contact : roundContacts)
        if (covers(contact.faceA, contact.faceB)) return true;
    for (const SplineContact& contact : splineContacts)
        if (covers(contact.faceA, contact.faceB)) return true;
    if (!geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformCylinderBoxes)) return false;
    for (const SeparatedPlanarPair& pair : separatedPlanarPairs)
        if (covers(pair.faceA, pair.faceB)) return true;
    return false;
}

bool Engine::pairCandidate(std::size_t i, std::size_t j) {
    throwIfStopped();
    if (entryContactFaces.count(i) != 0 || entryContactFaces.count(j) != 0) return false;
    if (contactPairs.count({i, j}) != 0 || redundantContactPair(i, j)) return false;

    if (geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformSplineContactPairs)) {
        for (const SplineContact& contact : splineContacts) {
            for (const auto& [e, keep, l] : {std::tuple{contact.faceA, contact.keepA, contact.faceB},
                                             std::tuple{contact.faceB, contact.keepB, contact.faceA}}) {
                for (const auto& [p, q] : {std::pair{i, j}, std::pair{j, i}}) {
                    if (e != p || l == q || !(faces.at(l).operand == faces.at(q).operand)) continue;
                    if (keep) return false;
                    if (!isSplineSurface(faceSurface(q))) continue;
                    const std::vector<EdgeId> edgesQ = faceEdges(q);
                    const std::vector<EdgeId> edgesL = faceEdges(l);
                    for (const EdgeId& edge : edgesQ)
                        if (std::find(edgesL.begin(), edgesL.end(), edge) != edgesL.end()) return false;
                }
            }
        }
    }
    if (geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformWidenedPairRetry) &&
        (nestedCylinderPair(i, j) || cylinderConeApart(i, j)))
        return false;
    if (geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformCylinderBoxes) &&
        (coincidentCylinderPair(i, j) || torusCylinderApart(i, j) || roundContactCoversPair(i, j)))
        return false;
    if (geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformCylinderBoxes)) {
        const std::uint32_t meeting = geometry::coaxialProfileMeeting(faceSurface(i), faceSurface(j), tolerance);
        if (meeting == 1 || meeting == 2) return false;
    }
    if (!geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformPlaneTorusCylinderPairs)) {
        if (geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformToleratedPairs) && embeddedEdgePair(i, j))
            return false;
        return true;
    }

    // A plane normal to a torus axis, beyond the tube.
    for (const auto& [a, b] : {std::pair{i, j}, std::pair{j, i}}) {
        const geometry::PlanarSurface* plane = facePlane(a);
        const geometry::ToroidalSurface* torus = torusOf(faceSurface(b));
        if (plane == nullptr || torus == nullptr) continue;
        const Vector3 n = plane->placement().axis().vector();
        const Vector3 z = torus->placement().axis().vector();
        const double offset = dot(n, torus->placement().origin() - plane->placement().origin());
        requireFinite(offset);
        if (std::fabs(dot(n, z)) <= 1e-12 &&
            std::fabs(offset) >= torus->majorRadius() + torus->minorRadius() - tolerance)
            return false;
    }

    // Crossed cylinders whose axial trim range stays clear of the other
    // cylinder's reach.
    const geometry::CylindricalSurface* ci = cylinderOf(faceSurface(i));
    const geometry::CylindricalSurface* cj = cylinderOf(faceSurface(j));
    if (ci != nullptr && cj != nullptr) {
        for (const auto& [o, mine, theirs] : {std::tuple{i, ci, cj}, std::tuple{j, cj, ci}}) {
            const Vector3 aB = mine->placement().axis().vector();
            const Vector3 aW = theirs->placement().axis().vector();
            const double in = dot(aW, aB);
            const Vector3 e = aB - aW * in;
            const double k = e.length();
            if (!(k > 1e-6)) continue;
            const Vector3 l = mine->placement().origin() - theirs->placement().origin();
            const Vector3 lp = l - aW * dot(aW, l);
            const double s0 = -dot(e, lp) / (k * k);
            const double h = (std::fabs(in) * mine->radius() + theirs->radius()) / k;
            requireFinite(s0);
            requireFinite(h);
            double vlo = std::numeric_limits<double>::infinity();
            double vhi = -std::numeric_limits<double>::infinity();
            bool any = false;
            for (const geometry::NativeTrimLoop& loop : faces.at(o).trims.loops) {
                for (const geometry::NativeTrimOccurrence& occurrence : loop.occurrences) {
                    const geometry::SurfaceParameterDomain box = geometry::parameterBounds(
                        occurrence.curve, geometry::ParameterDomain{occurrence.lower, occurrence.upper});
                    vlo = std::min(vlo, box.v.lower);
                    vhi = std::max(vhi, box.v.upper);
                    any = true;
                }
            }
            if (any && (vhi < s0 - h - tolerance || vlo > s0 + h + tolerance)) return false;
        }
    }
    return !embeddedEdgePair(i, j);
}

void Engine::run(const PairSink& sharedCuts) {
    std::vector<std::pair<std::size_t, std::size_t>> candidates;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        for (std::size_t j = i + 1; j < faces.size(); ++j) {
            if (faces[i].operand == faces[j].operand) continue;
            try {
                if (pairCandidate(i, j)) candidates.emplace_back(i, j);
            } catch (const Failure& failure) {
                throw pairFailure(failure, i, j, brep, faces[i], faces[j], tolerance);
            }
        }
    }

    std::vector<PairIntersection> slots(candidates.size());
    enterProgressStage(2, candidates.size());
    const std::uint64_t remaining = remainingWork();
    std::vector<ItemOutcome> outcomes = parallelFor(
        candidates.size(), remaining, cancel,
        [&](std::size_t k) { slots[k] = computePair(candidates[k].first, candidates[k].second); }, progress);

    for (std::size_t k = 0; k < candidates.size(); ++k) {
        const auto [i, j] = candidates[k];
        const ItemOutcome& outcome = outcomes[k];
        const std::uint64_t used = workUsed.load();
        workUsed.store(used + std::min(outcome.workUsed, workLimit - std::min(used, workLimit)));
        if (outcome.cancelled) cancelled.store(true);
        if (outcome.budgetExceeded || workUsed.load() >= workLimit) budgetExceeded.store(true);
        for (std::uint64_t n = 0; n < outcome.idsIssued; ++n) (void)identities.next<geometry::CurveIdTag>();

        bool tolerated = false;
        if (outcome.failure) {
            try {
                std::rethrow_exception(outcome.failure);
            } catch (const Failure& failure) {
                const bool stopped = failure.code == "union_budget" || failure.code == "union_cancelled";
                try {
                    tolerated = !stopped &&
                                geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformToleratedPairs) &&
                                (separatedNeighbourPair(i, j) ||
                                 (geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformWidenedPairRetry) &&
                                  (separatedFaceBounds(i, j) || contactCoversPair(i, j))) ||
                                 (geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformPlanarPairSampling) &&
                                  (planeSeparatesPair(i, j) || meetsOutsideOwnTrims(i, j))));
                } catch (const Failure& predicateFailure) {
                    throw pairFailure(predicateFailure, i, j, brep, faces[i], faces[j], tolerance);
                }
                const bool planes = facePlane(i) != nullptr && facePlane(j) != nullptr;
                if (!tolerated && geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformPlanarRecompute) &&
                    failure.code == "union_intersection_cover" && planes) {
                    planarRecompute = true;
                    try {
                        slots[k] = computePair(i, j);
                    } catch (const Failure& again) {
                        planarRecompute = false;
                        throw pairFailure(again, i, j, brep, faces[i], faces[j], tolerance);
                    }
                    planarRecompute = false;
                } else if (!tolerated) {
                    throw pairFailure(failure, i, j, brep, faces[i], faces[j], tolerance);
                }
            }
        }
        if (cancelled.load() || budgetExceeded.load()) {
            const bool exhausted = budgetExceeded.load();
            const Failure stop(exhausted ? "union_budget" : "union_cancelled",
                               exhausted ? freeformBudgetMessage : freeformCancelledMessage);
            throw pairFailure(stop, i, j, brep, faces[i], faces[j], tolerance);
        }
        if (tolerated) continue;
        try {
            sharedCuts(slots[k]);
        } catch (const Failure& failure) {
            throw pairFailure(failure, i, j, brep, faces[i], faces[j], tolerance);
        }
        slots[k] = PairIntersection{};
    }
}

}  // namespace morvi::topology::freeform_detail
