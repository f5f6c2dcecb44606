#include "topology/boolean/finishing/coplanar_face_consolidation.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

#include "geometry/kernel/geometry_revision.h"
#include "geometry/primitives/finite.h"
#include "topology/boolean/finishing/consolidation_frame.h"
#include "topology/boolean/finishing/face_group_boundary.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"
#include "topology/seams/seam_placement.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology {

namespace {

using geometry::Point3;
using geometry::Vector3;

const ConsolidationTexts coplanarTexts{
    "Coplanar consolidation requires a validated Boolean result",
    "Coplanar consolidation found an invalid ID",
    "Coplanar consolidation requires one result ID namespace",
    "Coplanar consolidation exhausted result IDs",
    "Coplanar consolidated result failed validation",
    "Coplanar face consolidation exceeded its work budget",
    "union_face_consolidation",
};

constexpr const char* coplanarMissingEdgeText = "Coplanar boundary references a missing edge";
constexpr const char* coplanarAmbiguousIncidenceText = "Coplanar consolidation found ambiguous edge incidence";

[[noreturn]] void failCoplanar(const char* text) { throw ConsolidationFailure(text); }

void requireFiniteArea(double value) {
    if (!std::isfinite(value)) throw std::invalid_argument("Geometry coordinates must be finite");
}

struct PlanarFaceRecord {
    FaceId face;
    const geometry::PlanarSurface* plane = nullptr;
    Vector3 normal{0, 0, 1};
    double offset = 0.0;
};

struct CoplanarFaceGroup {
    ShellId shell;
    std::vector<FaceId> faces;
    const geometry::PlanarSurface* plane = nullptr;
    SurfaceId surface;
    bool sense = true;
};

bool sameOrientedPlane(const PlanarFaceRecord& a, const PlanarFaceRecord& b, double linear, double angular) {
    const Vector3 c = geometry::cross(a.normal, b.normal);
    return c.length() <= std::sin(angular) && geometry::dot(a.normal, b.normal) > 0.0 &&
           std::abs(a.offset - b.offset) <= linear;
}

class CoplanarConsolidation {
public:
    CoplanarConsolidation(const Brep& brep, const BrepValidationPolicy& policy, const SolidUnionLimits& limits,
                          const std::function<bool()>& cancel, bool classifyAllCycles, bool classifyOnRoleConflict)
        : brep_(brep),
          policy_(policy),
          budget_(cancel, limits),
          classifyAllCycles_(classifyAllCycles),
          classifyOnRoleConflict_(classifyOnRoleConflict) {}

    void run(SolidUnionResult& result) {
        const BrepValidationReport report = validateConsolidationInput(brep_, policy_, coplanarTexts);
        linear_ = report.tolerance;
        ResultIdSequence ids = scanResultIds(brep_, coplanarTexts);
        ids.requireFresh();
        const std::vector<CoplanarFaceGroup> groups = findGroups();
        if (groups.empty()) return;

        BrepStorage storage = brep_.storage;
        std::vector<ConsolidatedFace> merges;
        for (const CoplanarFaceGroup& group : groups) merges.push_back(mergeGroup(group, storage, ids));
        rewriteShellFaces(storage, merges);
        pruneUnreachableEntities(storage);
        std::shared_ptr<const Brep> merged = publishConsolidatedBrep(std::move(storage), policy_, coplanarTexts);
        installFaceMerges(result, std::move(merged), merges, true);
    }

private:
    std::vector<CoplanarFaceGroup> findGroups() {
        std::vector<CoplanarFaceGroup> groups;
        for (const Shell& shell : brep_.storage.shells) {
            budget_.charge(1);
            std::vector<PlanarFaceRecord> records;
            for (const FaceId& faceId : shell.faces) {
                const Face* face = brep_.findFace(faceId);
                const geometry::AnalyticSurface* surface = face != nullptr ? brep_.findSurface(face->surface) : nullptr;
                const auto* plane =
                    surface != nullptr ? std::get_if<geometry::PlanarSurface>(&surface->value()) : nullptr;
                if (plane == nullptr) continue;
                const Vector3 axis = plane->placement().axis().vector();
                const Vector3 normal = face->sameSense ? axis : -axis;
                const double offset = geometry::dot(normal, geometry::toVector(plane->placement().origin()));
                records.push_back({faceId, plane, normal, offset});
            }
            std::vector<FaceId> faceIds;
            for (const PlanarFaceRecord& record : records) faceIds.push_back(record.face);
            std::vector<std::size_t> parent(records.size());
            for (std::size_t i = 0; i < parent.size(); ++i) parent[i] = i;
            for (const auto& [edge, indices] : edgeFaceIndices(brep_, faceIds)) {
                budget_.charge(indices.size());
                for (std::size_t i = 0; i < indices.size(); ++i) {
                    for (std::size_t j = i + 1; j < indices.size(); ++j) {
                        const std::size_t a = indices[i];
                        const std::size_t b = indices[j];
                        if (a == b || !sameOrientedPlane(records[a], records[b], linear_, policy_.tolerance.angular))
                            continue;
                        const std::size_t rootB = findSetRootHalving(parent, b);
                        parent[rootB] = findSetRootHalving(parent, a);
                    }
                }
            }
            std::map<std::size_t, std::vector<FaceId>> byRoot;
            for (std::size_t i = 0; i < records.size(); ++i)
                byRoot[findSetRootHalving(parent, i)].push_back(records[i].face);
            for (auto& [root, faces] : byRoot) {
                if (faces.size() < 2) continue;
                std::sort(faces.begin(), faces.end());
                // A copy for the lambda: clang 14 cannot capture a structured binding.
                const FaceId smallestFace = faces.front();
                const auto smallest = std::find_if(records.begin(), records.end(),
                                                   [&](const PlanarFaceRecord& r) { return r.face == smallestFace; });
                const Face* face = brep_.findFace(smallest->face);
                groups.push_back({shell.id, std::move(faces), smallest->plane, face->surface, face->sameSense});
            }
        }
        std::sort(groups.begin(), groups.end(),
                  [](const CoplanarFaceGroup& a, const CoplanarFaceGroup& b) { return a.faces < b.faces; });
        return groups;
    }

    std::vector<FaceEdgeIncidence> groupBoundary(const CoplanarFaceGroup& group) {
        std::vector<FaceEdgeIncidence> boundary;
        for (const auto& [edge, incidences] : groupIncidences(brep_, group.faces)) {
            budget_.charge(incidences.size());
            if (incidences.size() == 1) {
                boundary.push_back(incidences.front());
                continue;
            }
            if (incidences.size() > 2 || incidences[0].face == incidences[1].face)
                failCoplanar(coplanarAmbiguousIncidenceText);
            const auto [s0, e0] = traversalVertices(brep_, incidences[0], coplanarMissingEdgeText);
            const auto [s1, e1] = traversalVertices(brep_, incidences[1], coplanarMissingEdgeText);
            if (!(s0 == e1 && e0 == s1))
                failCoplanar("Coplanar adjacent faces traverse their shared edge inconsistently");
        }
        if (boundary.empty()) failCoplanar("Coplanar consolidation produced no exterior boundary");
        return boundary;
    }

    std::vector<BoundaryCycle> traceCycles(const std::vector<FaceEdgeIncidence>& boundary) {
        auto [ends, startingAt] = boundaryTraversal(brep_, boundary, coplanarMissingEdgeText);
        std::vector<bool> visited(boundary.size(), false);
        std::vector<BoundaryCycle> cycles;
        for (std::size_t first = 0; first < boundary.size(); ++first) {
            if (visited[first]) continue;
            BoundaryCycle cycle;
            const VertexId start = ends[first].first;
            std::size_t k = first;
            for (;;) {
                visited[k] = true;
                cycle.incidences.push_back(boundary[k]);
                const VertexId end = ends[k].second;
                if (end == start) break;
                auto found = startingAt.find(end);
                if (found == startingAt.end()) failCoplanar("Coplanar boundary cycle is open");
                std::vector<std::size_t> candidates;
                for (std::size_t index : found->second)
                    if (!visited[index]) candidates.push_back(index);
                if (candidates.size() != 1) failCoplanar("Coplanar boundary cycle has an ambiguous junction");
                k = candidates.front();
            }
            cycle.hole = std::all_of(cycle.incidences.begin(), cycle.incidences.end(),
                                     [](const FaceEdgeIncidence& i) { return i.boundRole == 1; })
                             ? 1
                             : 0;
            cycles.push_back(std::move(cycle));
        }
        return cycles;
    }

    void classifyPlanarCycle(const CoplanarFaceGroup& group, BoundaryCycle& cycle) const {
        const Vector3 axis = group.plane->placement().axis().vector();
        const Vector3 n = group.sense ? axis : -axis;
        const Point3& o = group.plane->placement().origin();
        auto chord = [&](const Point3& a, const Point3& b) {
            return 0.5 * geometry::dot(n, geometry::cross(a - o, b - o));
        };
        double area = 0.0;
        for (const FaceEdgeIncidence& incidence : cycle.incidences) {
            const Edge* edge = brep_.findEdge(incidence.edge);
            if (edge == nullptr) failCoplanar(coplanarMissingEdgeText);
            const auto [startId, endId] = traversalVertices(brep_, incidence, coplanarMissingEdgeText);
            const Vertex* startVertex = brep_.findVertex(startId);
            const Vertex* endVertex = brep_.findVertex(endId);
            const geometry::AnalyticCurve* curve = brep_.findCurve(edge->curve);
            if (startVertex == nullptr || endVertex == nullptr || curve == nullptr)
                failCoplanar(coplanarMissingEdgeText);
            const Point3& ps = startVertex->position;
            const Point3& pe = endVertex->position;
            const double chordTerm = chord(ps, pe);
            area += chordTerm;
            requireFiniteArea(area);
            const bool along = edge->sameSense == incidence.forward;
            if (curve->kind() == geometry::CurveKind::straightLine) continue;
            if (const auto* circle = std::get_if<geometry::CircularCurve>(&curve->value())) {
                const double theta = (circle->domain().upper - circle->domain().lower) * (along ? 1.0 : -1.0);
                const double r = circle->radius();
                area += (theta - std::sin(theta)) * r * r / 2.0 * geometry::dot(n, circle->placement().axis().vector());
                requireFiniteArea(area);
                continue;
            }
            if (!geometry::geometryRevisionAtLeast(geometry::kRevisionCoplanarSplineBoundaryArea))
                failCoplanar("Created planar holes require line/circular boundaries");
            const geometry::ParameterDomain domain = curve->domain();
            const double u0 = along ? domain.lower : domain.upper;
            const double u1 = along ? domain.upper : domain.lower;
            Point3 previous = ps;
            for (int i = 1; i <= 64; ++i) {
                const Point3 next = i == 64 ? pe : curve->pointAt(u0 + (static_cast<double>(i) / 64.0) * (u1 - u0));
                area += chord(previous, next);
                previous = next;
            }
            area -= chordTerm;
            requireFiniteArea(area);
        }
        const double l = policy_.tolerance.linear;
        if (!std::isfinite(area) || !(std::abs(area) > l * l))
            failCoplanar("Created planar boundary has ambiguous orientation");
        cycle.hole = area > 0.0 ? 0 : 1;
    }

    std::vector<BoundaryCycle> orderedCycles(const CoplanarFaceGroup& group, std::vector<BoundaryCycle> cycles) const {
        if (classifyAllCycles_) {
            for (BoundaryCycle& cycle : cycles) classifyPlanarCycle(group, cycle);
        }
        auto exteriorCount = [&] {
            return std::count_if(cycles.begin(), cycles.end(), [](const BoundaryCycle& c) { return c.hole == 0; });
        };
        if (!classifyAllCycles_ && classifyOnRoleConflict_ && exteriorCount() != 1) {
            for (BoundaryCycle& cycle : cycles) classifyPlanarCycle(group, cycle);
        }
        if (exteriorCount() != 1) failCoplanar("Coplanar consolidation requires exactly one exterior cycle");
        std::stable_partition(cycles.begin(), cycles.end(), [](const BoundaryCycle& c) { return c.hole == 0; });
        return cycles;
    }

    ConsolidatedFace mergeGroup(const CoplanarFaceGroup& group, BrepStorage& storage, ResultIdSequence& ids) {
        budget_.pollCancel();
        std::vector<BoundaryCycle> cycles = orderedCycles(group, traceCycles(groupBoundary(group)));
        Face merged;
        for (const BoundaryCycle& cycle : cycles) {
            Loop loop;
            for (const FaceEdgeIncidence& incidence : cycle.incidences) {
                const EdgeUseId useId = ids.next<geometry::EdgeUseIdTag>();
                storage.edgeUses.push_back({useId, incidence.edge, incidence.forward, std::nullopt});
                loop.edgeUses.push_back(useId);
            }
            loop.id = ids.next<geometry::LoopIdTag>();
            storage.loops.push_back(loop);
            const FaceBoundId boundId = ids.next<geometry::FaceBoundIdTag>();
            storage.faceBounds.push_back(
                {boundId, loop.id, cycle.hole == 0 ? FaceBoundRole::outer : FaceBoundRole::inner, true, std::nullopt});
            merged.bounds.push_back(boundId);
        }
        merged.id = ids.next<geometry::FaceIdTag>();
        merged.surface = group.surface;
        merged.sameSense = group.sense;
        storage.faces.push_back(merged);
        return {merged.id, group.faces};
    }

    const Brep& brep_;
    const BrepValidationPolicy& policy_;
    ConsolidationBudget budget_;
    bool classifyAllCycles_;
    bool classifyOnRoleConflict_;
    double linear_ = 0.0;
};

}  // namespace

SolidUnionResult consolidateCoplanarFaces(SolidUnionResult result, BrepValidationPolicy policy, SolidUnionLimits limits,
                                          std::function<bool()> cancel, bool classifyAllCycles,
                                          bool classifyOnRoleConflict) {
    return runConsolidationPass(std::move(result), coplanarTexts, [&](SolidUnionResult& working) {
        const std::shared_ptr<const Brep> input = working.brep;
        CoplanarConsolidation(*input, policy, limits, cancel, classifyAllCycles, classifyOnRoleConflict).run(working);
    });
}

}  // namespace morvi::topology
