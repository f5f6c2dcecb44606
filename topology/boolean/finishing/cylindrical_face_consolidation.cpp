#include "topology/boolean/finishing/cylindrical_face_consolidation.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <set>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

#include "geometry/kernel/geometry_revision.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/surfaces/surface_axis_functions.h"
#include "topology/boolean/finishing/consolidation_frame.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"
#include "topology/seams/seam_placement.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology {

namespace {

using geometry::Point3;
using geometry::Vector3;
constexpr double fullTurn = 2 * std::numbers::pi;

const ConsolidationTexts cylindricalTexts{
    "Cylindrical consolidation requires a validated result",
    "Cylindrical consolidation found an invalid ID",
    "Cylindrical consolidation requires one result ID namespace",
    "Cylindrical consolidation exhausted result IDs",
    "Cylindrical consolidated result failed validation",
    "Cylindrical face consolidation exceeded its work budget",
    "union_cylindrical_consolidation",
};

struct CylindricalFaceRecord {
    FaceId face;
    const geometry::CylindricalSurface* cylinder = nullptr;
    bool sense = true;
};

struct AngularCoverage {
    bool full = false;
    double seamAngle = 0.0;
};

bool sameCylinder(const CylindricalFaceRecord& a, const CylindricalFaceRecord& b, double linear, double angular) {
    const Vector3 a1 = a.cylinder->placement().axis().vector();
    const Vector3 a2 = b.cylinder->placement().axis().vector();
    if (a.sense != b.sense || std::abs(a.cylinder->radius() - b.cylinder->radius()) > linear) return false;
    if (!(geometry::dot(a1, a2) > 0) || geometry::cross(a1, a2).length() > std::sin(angular)) return false;
    const Vector3 m = b.cylinder->placement().origin() - a.cylinder->placement().origin();
    return (m - a1 * geometry::dot(a1, m)).length() <= linear;
}

// The middle of the largest gap between sorted angles in [0, 2 pi), the
// wrap-around gap first.
double largestAngularGapMiddle(const std::vector<std::pair<double, double>>& covered, double* gapOut = nullptr) {
    double gap = covered.front().first + fullTurn - covered.back().second;
    double middle = std::fmod(covered.back().second + gap / 2, fullTurn);
    for (std::size_t i = 1; i < covered.size(); ++i) {
        const double inner = covered[i].first - covered[i - 1].second;
        if (inner > gap) {
            gap = inner;
            middle = covered[i - 1].second + inner / 2;
        }
    }
    if (gapOut != nullptr) *gapOut = gap;
    return middle;
}

class CylindricalAttempt {
public:
    CylindricalAttempt(const Brep& brep, const BrepValidationPolicy& policy, const SolidUnionLimits& limits,
                       const std::function<bool()>& cancel, const CylindricalMergeFlags& flags, bool sweepSeamLine)
        : brep_(brep), policy_(policy), budget_(cancel, limits), flags_(flags), sweep_(sweepSeamLine) {}

    void run(SolidUnionResult& result) {
        const BrepValidationReport report = validateConsolidationInput(brep_, policy_, cylindricalTexts);
        tolerances_ = {report.tolerance, policy_.tolerance.angular, policy_.tolerance.linear};
        ResultIdSequence ids = scanResultIds(brep_, cylindricalTexts);
        std::vector<CylindricalGroup> groups = findGroups();
        if (groups.empty()) return;

        BrepStorage storage = brep_.storage;
        std::map<EdgeId, std::uint64_t> occurrences;
        for (const PCurve& record : brep_.storage.pCurves)
            occurrences[record.edge] = std::max(occurrences[record.edge], record.occurrence + 1);
        std::vector<ConsolidatedFace> merges;
        for (CylindricalGroup& group : groups) {
            std::optional<FaceId> face = mergeGroup(group, storage, ids, occurrences);
            if (face) merges.push_back({*face, group.faces});
        }
        if (merges.empty()) return;
        rewriteShellFaces(storage, merges);
        pruneUnreachableEntities(storage);
        std::shared_ptr<const Brep> merged = publishConsolidatedBrep(std::move(storage), policy_, cylindricalTexts);
        installFaceMerges(result, std::move(merged), merges, false);
    }

private:
    std::vector<CylindricalGroup> findGroups() {
        std::vector<CylindricalGroup> groups;
        for (const Body& body : brep_.storage.bodies) {
            if (!body.solid) continue;
            for (const ShellId& shellId : body.shells) {
                const Shell* shell = brep_.findShell(shellId);
                if (shell == nullptr) continue;
                std::vector<CylindricalFaceRecord> records;
                std::vector<FaceId> faceIds;
                for (const FaceId& faceId : shell->faces) {
                    const Face* face = brep_.findFace(faceId);
                    const geometry::AnalyticSurface* surface =
                        face != nullptr ? brep_.findSurface(face->surface) : nullptr;
                    const auto* cylinder =
                        surface != nullptr ? std::get_if<geometry::CylindricalSurface>(&surface->value()) : nullptr;
                    if (cylinder == nullptr) continue;
                    records.push_back({faceId, cylinder, face->sameSense});
                    faceIds.push_back(faceId);
                }
                std::vector<std::size_t> parent(records.size());
                for (std::size_t i = 0; i < parent.size(); ++i) parent[i] = i;
                for (const auto& [edge, indices] : edgeFaceIndices(brep_, faceIds)) {
                    budget_.charge(indices.size());
                    for (std::size_t j = 0; j < indices.size(); ++j) {
                        for (std::size_t k = j + 1; k < indices.size(); ++k) {
                            if (!sameCylinder(records[indices[j]], records[indices[k]], tolerances_.linear,
                                              tolerances_.angular))
                                continue;
                            const std::size_t rootM = findSetRootHalving(parent, indices[k]);
                            parent[rootM] = findSetRootHalving(parent, indices[j]);
                        }
                    }
                }
                std::map<std::size_t, std::vector<FaceId>> byRoot;
                for (std::size_t i = 0; i < records.size(); ++i)
                    byRoot[findSetRootHalving(parent, i)].push_back(records[i].face);
                for (auto& [root, faces] : byRoot) {
                    if (faces.size() < 2) continue;
                    std::sort(faces.begin(), faces.end());
                    CylindricalGroup group;
                    group.faces = std::move(faces);
                    groups.push_back(std::move(group));
                }
            }
        }
        std::sort(groups.begin(), groups.end(),
                  [](const CylindricalGroup& a, const CylindricalGroup& b) { return a.faces < b.faces; });
        return groups;
    }

    const geometry::CylindricalSurface& cylinderOf(const FaceId& id) const {
        return std::get<geometry::CylindricalSurface>(brep_.findSurface(brep_.findFace(id)->surface)->value());
    }

    AngularCoverage angularCoverage(const CylindricalGroup& group, const geometry::CylindricalSurface& reference) {
        std::set<SurfaceId> seen;
        std::vector<std::pair<double, double>> intervals;
        const double alpha = tolerances_.angular;
        for (const FaceId& faceId : group.faces) {
            const Face* face = brep_.findFace(faceId);
            if (!seen.insert(face->surface).second) continue;
            const geometry::CylindricalSurface& s = cylinderOf(faceId);
            const geometry::ParameterDomain u = s.domain().u;
            const double span = std::min(u.upper - u.lower, fullTurn);
            if (span >= fullTurn - alpha) return {true, 0.0};
            const Point3 p = s.evaluate(u.lower, (s.domain().v.lower + s.domain().v.upper) / 2).point;
            const double start = geometry::angleAboutSurfaceAxis(reference.placement(), p);
            if (start + span <= fullTurn + alpha) {
                intervals.emplace_back(start, std::min(start + span, fullTurn));
            } else {
                intervals.emplace_back(start, fullTurn);
                intervals.emplace_back(0.0, start + span - fullTurn);
            }
        }
        if (intervals.empty()) throw ConsolidationFailure("Cylindrical consolidation has no angular coverage");
        std::sort(intervals.begin(), intervals.end());
        std::vector<std::pair<double, double>> merged;
        for (const auto& interval : intervals) {
            if (!merged.empty() && interval.first <= merged.back().second + alpha) {
                merged.back().second = std::max(merged.back().second, interval.second);
            } else {
                merged.push_back(interval);
            }
        }
        double gap = 0.0;
        const double middle = largestAngularGapMiddle(merged, &gap);
        return {gap <= alpha, middle};
    }

    bool axial(const CylindricalGroup& group, const EdgeId& edge) const {
        return axialEdge(brep_, edge, group.axis, tolerances_.linear, tolerances_.angular);
    }

    double axialPosition(const CylindricalGroup& group, const VertexId& vertex) const {
        return geometry::dot(brep_.findVertex(vertex)->position - group.origin, group.axis);
    }

    std::optional<EdgeId> sweepForSeamLine(const CylindricalGroup& group, bool selfSeam) {
        double vmin = 1e300;
        double vmax = -1e300;
        struct Candidate {
            EdgeId edge;
            Vector3 radial;
            double low;
            double high;
        };
        std::vector<Candidate> candidates;
        for (const auto& [edgeId, uses] : group.incidences) {
            const Edge* edge = brep_.findEdge(edgeId);
            if (edge == nullptr) continue;
            const double a = axialPosition(group, edge->start);
            const double b = axialPosition(group, edge->end);
            vmin = std::min({vmin, a, b});
            vmax = std::max({vmax, a, b});
            if (uses.size() != 2 || (uses[0].face == uses[1].face && !selfSeam) || !axial(group, edgeId)) continue;
            const std::optional<Vector3> radial =
                radialDirectionOf(brep_, edgeId, group.origin, group.axis, tolerances_.linear);
            if (radial) candidates.push_back({edgeId, *radial, std::min(a, b), std::max(a, b)});
        }
        for (const Candidate& c : candidates) {
            budget_.charge(candidates.size());
            std::vector<std::pair<double, double>> spans;
            for (const Candidate& d : candidates)
                if (geometry::dot(d.radial, c.radial) > 0 &&
                    geometry::cross(d.radial, c.radial).length() <= std::sin(tolerances_.angular))
                    spans.emplace_back(d.low, d.high);
            std::sort(spans.begin(), spans.end());
            double reach = vmin;
            for (const auto& [low, high] : spans)
                if (low <= reach + tolerances_.linear) reach = std::max(reach, high);
            if (reach >= vmax - tolerances_.linear) return c.edge;
        }
        return std::nullopt;
    }

    double boundarySampleGap(const CylindricalGroup& group, const geometry::AxisPlacement3& reference) const {
        std::vector<double> angles;
        for (const auto& [edgeId, uses] : group.incidences) {
            if (uses.size() != 1) continue;
            const geometry::AnalyticCurve* curve = brep_.findCurve(brep_.findEdge(edgeId)->curve);
            const geometry::ParameterDomain d = curve->domain();
            for (int j = 0; j <= 16; ++j)
                angles.push_back(geometry::angleAboutSurfaceAxis(
                    reference, curve->pointAt(d.lower + (d.upper - d.lower) * (j / 16.0))));
        }
        std::sort(angles.begin(), angles.end());
        std::vector<std::pair<double, double>> points;
        for (double a : angles) points.emplace_back(a, a);
        return largestAngularGapMiddle(points);
    }

    std::optional<FaceId> mergeGroup(CylindricalGroup& group, BrepStorage& storage, ResultIdSequence& ids,
                                     std::map<EdgeId, std::uint64_t>& occurrences) {
        const geometry::CylindricalSurface& reference = cylinderOf(group.faces.front());
        group.origin = reference.placement().origin();
        group.axis = reference.placement().axis().vector();
        group.radius = reference.radius();
        group.sense = brep_.findFace(group.faces.front())->sameSense;
        group.incidences = groupIncidences(brep_, group.faces);

        const AngularCoverage coverage = angularCoverage(group, reference);
        bool axialBoundary = false;
        bool selfSeam = false;
        for (const auto& [edge, uses] : group.incidences) {
            if (uses.size() == 1 && uses[0].boundRole == 0 && axial(group, edge)) axialBoundary = true;
            if (uses.size() == 2 && uses[0].face == uses[1].face && axial(group, edge) &&
                geometry::geometryRevisionAtLeast(geometry::kRevisionCylindricalSelfSeams))
                selfSeam = true;
        }
        bool full = coverage.full;
        double seamAngle = coverage.seamAngle;
        const bool sweepNow = sweep_ && coverage.full && axialBoundary;
        if (sweepNow || selfSeam) {
            if (!coverage.full) return std::nullopt;
            group.seamLine = sweepForSeamLine(group, selfSeam);
            group.seamSwept = group.seamLine.has_value();
            if (selfSeam && !group.seamLine) return std::nullopt;
        }
        if (full && axialBoundary && !group.seamLine) {
            seamAngle = boundarySampleGap(group, reference.placement());
            full = false;
        }
        if (!full && !flags_.allowPartialCoverage) return std::nullopt;
        if (full && !group.seamLine) {
            for (const auto& [edge, uses] : group.incidences) {
                if (uses.size() == 2 && axial(group, edge)) {
                    group.seamLine = edge;
                    break;
                }
            }
            if (!group.seamLine) return std::nullopt;
        }
        group.full = full;
        collectCylindricalBoundary(brep_, group, flags_, tolerances_, budget_);

        if (group.seamLine) {
            group.xDirection = *radialDirectionOf(brep_, *group.seamLine, group.origin, group.axis, tolerances_.linear);
        } else {
            group.xDirection = geometry::radialDirection(reference.placement(), seamAngle);
        }
        double vlow = 1e300;
        double vhigh = -1e300;
        for (const FaceEdgeIncidence& use : group.boundary) {
            const Edge* edge = brep_.findEdge(use.edge);
            for (const VertexId& v : {edge->start, edge->end}) {
                vlow = std::min(vlow, axialPosition(group, v));
                vhigh = std::max(vhigh, axialPosition(group, v));
            }
        }
        group.surface = ids.next<geometry::SurfaceIdTag>();
        storage.surfaces.push_back(
            geometry::CylindricalSurface(group.surface,
                                         geometry::AxisPlacement3(group.origin, geometry::Direction3(group.axis),
                                                                  geometry::Direction3(group.xDirection)),
                                         group.radius, {{0.0, fullTurn}, {vlow, vhigh}}));
        const std::size_t surfaceIndex = storage.surfaces.size() - 1;
        std::optional<FaceId> face =
            rebuildCylindricalFace(brep_, group, flags_, tolerances_, storage, ids, occurrences);
        if (!face && storage.surfaces.size() == surfaceIndex + 1) storage.surfaces.pop_back();
        return face;
    }

    const Brep& brep_;
    const BrepValidationPolicy& policy_;
    ConsolidationBudget budget_;
    CylindricalMergeFlags flags_;
    bool sweep_;
    CylindricalTolerances tolerances_;
};

SolidUnionResult runCylindricalAttempt(SolidUnionResult result, const BrepValidationPolicy& policy,
                                       const SolidUnionLimits& limits, const std::function<bool()>& cancel,
                                       const CylindricalMergeFlags& flags, bool sweep) {
    return runConsolidationPass(std::move(result), cylindricalTexts, [&](SolidUnionResult& working) {
        const std::shared_ptr<const Brep> input = working.brep;
        CylindricalAttempt(*input, policy, limits, cancel, flags, sweep).run(working);
    });
}

}  // namespace

SolidUnionResult consolidateCylindricalFaces(SolidUnionResult result, BrepValidationPolicy policy,
                                             SolidUnionLimits limits, std::function<bool()> cancel,
                                             CylindricalMergeFlags flags) {
    if (geometry::activeGeometryRevision() > 14 && flags.allowPartialCoverage && flags.joinAtSeam) {
        SolidUnionResult first = runCylindricalAttempt(result, policy, limits, cancel, flags, true);
        if (first.settled() || first.code == unionCancelledCode || first.code == unionBudgetCode) return first;
    }
    std::optional<SolidUnionResult> kept;
    if (geometry::geometryRevisionAtLeast(geometry::kRevisionCylindricalMergeKeepsInput) && result.brep != nullptr)
        kept = result;
    SolidUnionResult second = runCylindricalAttempt(std::move(result), policy, limits, cancel, flags, false);
    if (kept && second.code == "union_cylindrical_consolidation") return std::move(*kept);
    return second;
}

}  // namespace morvi::topology
