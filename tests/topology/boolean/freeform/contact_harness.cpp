#include "tests/topology/boolean/freeform/contact_harness.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <utility>

#include "geometry/kernel/kernel_context.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/surfaces/surface_point_evaluation.h"
#include "tests/topology/boolean/freeform/freeform_fixtures.h"
#include "topology/arrangement/face_arrangement.h"
#include "topology/arrangement/retained_region_assembly.h"
#include "topology/boolean/freeform/freeform_failure.h"
#include "topology/boolean/freeform/freeform_measures.h"
#include "topology/boolean/freeform/freeform_passes.h"
#include "topology/classification/solid_classification.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology::testing {

using freeform_detail::Engine;
using freeform_detail::FaceData;

std::unique_ptr<Engine> contactStagedEngine(const std::vector<SolidUnionOperand>& operands,
                                            SolidBooleanOperation operation, std::uint32_t revision, bool sheetMode) {
    const GeometryRevisionScope scope(revision);
    std::unique_ptr<Engine> engine = makeEngine({}, {}, operation);
    engine->sheetMode = sheetMode;
    engine->prepare(operands);
    runFreeformContactStages(*engine);
    return engine;
}

std::unique_ptr<Engine> pairStagedEngine(const std::vector<SolidUnionOperand>& operands, SolidUnionLimits limits,
                                         std::function<bool()> cancel) {
    std::unique_ptr<Engine> engine = makeEngine(limits, std::move(cancel));
    engine->prepare(operands);
    runFreeformContactStages(*engine);
    freeform_detail::builtInFreeformPasses().run(*engine);
    return engine;
}

geometry::Point3 contactRootPosition(const Engine& engine, std::size_t junction) {
    return engine.junctions[engine.findJunction(junction)].position;
}

const geometry::AnalyticCurve& contactStoredCurve(const Engine& engine, const CurveId& id) {
    for (const geometry::AnalyticCurve& curve : engine.storage.curves)
        if (curve.id() == id) return curve;
    throw std::out_of_range("no such curve");
}

geometry::Point3 contactVertexPosition(const Engine& engine, const VertexId& id) {
    for (const Vertex& vertex : engine.storage.vertices)
        if (vertex.id == id) return vertex.position;
    throw std::out_of_range("no such vertex");
}

std::size_t contactPlanarFace(const Engine& engine, std::uint64_t operand, const geometry::Vector3& normal,
                              double level) {
    for (std::size_t i = 0; i < engine.faces.size(); ++i) {
        if (!(engine.faces[i].operand == IdentityWords{1, operand})) continue;
        const geometry::PlanarSurface* plane = engine.facePlane(i);
        if (plane == nullptr) continue;
        const geometry::Vector3 n = plane->placement().axis().vector() * (engine.faces[i].outwardNormal ? 1.0 : -1.0);
        if ((n - normal).length() > 1e-9) continue;
        if (std::fabs(dot(n, plane->placement().origin() - geometry::Point3(0, 0, 0)) - level) > 1e-9) continue;
        return i;
    }
    throw std::out_of_range("no such planar face");
}

std::size_t contactCylinderFace(const Engine& engine, std::uint64_t operand, std::optional<double> radius) {
    for (std::size_t i = 0; i < engine.faces.size(); ++i) {
        if (!(engine.faces[i].operand == IdentityWords{1, operand})) continue;
        const geometry::AnalyticSurface* s = engine.faceSurface(i);
        const auto* cylinder = s != nullptr ? std::get_if<geometry::CylindricalSurface>(&s->value()) : nullptr;
        if (cylinder != nullptr && (!radius || std::fabs(cylinder->radius() - *radius) < 1e-12)) return i;
    }
    throw std::out_of_range("no such cylindrical face");
}

std::size_t contactSplineFace(const Engine& engine, std::uint64_t operand) {
    for (std::size_t i = 0; i < engine.faces.size(); ++i) {
        const geometry::AnalyticSurface* s = engine.faceSurface(i);
        if (engine.faces[i].operand == IdentityWords{1, operand} && s != nullptr &&
            s->kind() == geometry::SurfaceKind::bspline)
            return i;
    }
    throw std::out_of_range("no such spline face");
}

geometry::ParameterPoint2 contactPlaneUV(const Engine& engine, std::size_t face, const geometry::Point3& point) {
    const geometry::PlanarSurface& plane = *engine.facePlane(face);
    const geometry::Vector3 d = point - plane.placement().origin();
    return geometry::ParameterPoint2(dot(d, plane.placement().xDirection()), dot(d, plane.placement().yDirection()));
}

EdgeId contactEdgeBetween(const Engine& engine, std::uint64_t operand, const geometry::Point3& a,
                          const geometry::Point3& b) {
    for (const FaceData& face : engine.faces) {
        if (!(face.operand == IdentityWords{1, operand})) continue;
        for (const NativeTrimOccurrenceSource& source : face.trims.sources) {
            const Edge* edge = source.edge.isValid() ? engine.brep->findEdge(source.edge) : nullptr;
            if (edge == nullptr) continue;
            const geometry::Point3& s = engine.brep->findVertex(edge->start)->position;
            const geometry::Point3& e = engine.brep->findVertex(edge->end)->position;
            if (((s - a).length() < 1e-12 && (e - b).length() < 1e-12) ||
                ((s - b).length() < 1e-12 && (e - a).length() < 1e-12))
                return edge->id;
        }
    }
    throw std::out_of_range("no such edge");
}

std::vector<geometry::Point3> contactCurveJunctions(const Engine& engine) {
    std::vector<geometry::Point3> points;
    for (std::size_t j = 0; j < engine.junctions.size(); ++j)
        if (engine.findJunction(j) == j && !engine.junctions[j].vertex.isValid())
            points.push_back(engine.junctions[j].position);
    return points;
}

void runFreeformContactStages(Engine& engine) {
    engine.prepareEntryContacts();
    engine.prepareCoincidentPlanarFaces();
    engine.preparePlanarContacts();
    engine.prepareRoundContacts();
    engine.prepareSplineContacts();
    engine.prepareEdgeContacts();
}

void splitEdgesForContactTest(Engine& engine) { engine.splitNativeEdges(); }

ContactBooleanOutcome runContactBoolean(const std::vector<SolidUnionOperand>& operands, SolidBooleanOperation operation,
                                        std::uint32_t revision) {
    const GeometryRevisionScope scope(revision);
    ContactBooleanOutcome outcome;
    outcome.engine = makeEngine({}, {}, operation);
    Engine& engine = *outcome.engine;
    try {
        engine.prepare(operands);
        runFreeformContactStages(engine);
        splitEdgesForContactTest(engine);
        engine.addPlanarContactFragments();
        engine.addRoundContactFragments();
        engine.addSplineContactFragments();
        engine.addEmbeddedEdgeFragments();
    } catch (const std::exception& error) {
        outcome.failure = std::string("contact stages: ") + error.what();
        return outcome;
    }

    std::map<PCurveId, const PCurve*> pcurves;
    std::vector<RetainedFaceRegion> kept;
    const std::size_t pcurveCount = engine.storage.pCurves.size();
    for (std::size_t k = 0; k < pcurveCount; ++k)
        pcurves.emplace(engine.storage.pCurves[k].id, &engine.storage.pCurves[k]);
    std::vector<PCurve> regionPCurves;
    for (std::size_t i = 0; i < engine.faces.size(); ++i) {
        if (engine.entryContactDroppedFaces.contains(i)) continue;
        FaceData& face = engine.faces[i];
        const NativeFaceArrangement arranged = reconstructNativeFaceArrangement(
            face.fragments, face.trims.loops, face.parameterTolerance,
            FaceArrangementLimits{engine.itemLimit, engine.itemLimit, 4000000, freeform_detail::freeformTrimLimits()},
            {});
        if (arranged.code != "face_arrangement_ready") {
            outcome.failure = "arrangement of face " + std::to_string(i) + ": " + arranged.message;
            for (const NativeFaceArrangementFragment& f : face.fragments) {
                const auto a = f.pcurve.evaluate(f.first).point;
                const auto b = f.pcurve.evaluate(f.last).point;
                outcome.failure += "\n  edge " + std::to_string(f.identity[1]) + " " + std::to_string(f.startJunction) +
                                   "->" + std::to_string(f.endJunction) + " same " + std::to_string(f.sameSense) +
                                   " boundary " + std::to_string(f.faceBoundary) + " (" + std::to_string(a.u) + "," +
                                   std::to_string(a.v) + ")-(" + std::to_string(b.u) + "," + std::to_string(b.v) + ")";
            }
            return outcome;
        }
        const geometry::AnalyticSurface& surface = *engine.faceSurface(i);
        for (const FaceArrangementRegion& region : arranged.regions) {
            ContactRegionDecision decision{i, region.witness, {}, false};
            try {
                decision.contact = engine.contactPatchRetained(i, region.witness);
            } catch (const std::exception& error) {
                outcome.failure = "contact decision of face " + std::to_string(i) + ": " + error.what();
                return outcome;
            }
            if (decision.contact) {
                decision.kept = *decision.contact;
            } else if (engine.entryContactFaces.contains(i)) {
                decision.kept = true;
            } else {
                const geometry::Point3 x = geometry::surfacePointAt(surface, region.witness.u, region.witness.v);
                bool keep = true;
                for (const SolidUnionOperand& other : engine.operands) {
                    if (other.identity == face.operand) continue;
                    NativeSolidClassification c =
                        classifyNativeBodyPoint(*engine.brep, other.body, x, engine.policy, {}, {});
                    if (!c.isResolved()) {
                        // A point on the other operand's surface beyond its
                        // face: the points just off both sides tell.
                        const geometry::SurfaceDerivatives d =
                            geometry::surfaceDerivativesAt(surface, region.witness.u, region.witness.v);
                        const geometry::Vector3 n = cross(d.derivativeU, d.derivativeV);
                        const geometry::Vector3 step = n * (64.0 * engine.tolerance / n.length());
                        const NativeSolidClassification above =
                            classifyNativeBodyPoint(*engine.brep, other.body, x + step, engine.policy, {}, {});
                        const NativeSolidClassification below =
                            classifyNativeBodyPoint(*engine.brep, other.body, x - step, engine.policy, {}, {});
                        if (above.isResolved() && above.location == below.location) c = above;
                    }
                    if (!c.isResolved()) {
                        outcome.failure = "region of face " + std::to_string(i) + " is unresolved: " + c.message;
                        return outcome;
                    }
                    const bool inside = c.location == SolidPointLocation::inside;
                    keep = keep && (operation == SolidBooleanOperation::intersect ? inside : !inside);
                }
                decision.kept = keep;
            }
            outcome.regions.push_back(decision);
            if (!decision.kept) continue;
            const SurfaceId regionSurface = engine.identities.next<geometry::SurfaceIdTag>();
            engine.storage.surfaces.push_back(surface.withId(regionSurface));
            RetainedFaceRegion retained{kept.size() + 1, 1, regionSurface, face.sameSense, 0, region.loops};
            for (FaceArrangementLoop& loop : retained.bounds) {
                std::map<EdgeId, std::uint64_t> uses;
                for (FaceArrangementLoopEdge& trim : loop.edges) {
                    const PCurve& original = *pcurves.at(PCurveId(trim.identity[2], trim.identity[3]));
                    const PCurveId copy = engine.identities.next<geometry::PCurveIdTag>();
                    regionPCurves.push_back(PCurve{copy, original.edge, regionSurface, uses[original.edge]++,
                                                   original.curve, std::nullopt});
                    trim.identity[2] = copy.namespaceWord();
                    trim.identity[3] = copy.value();
                }
            }
            kept.push_back(std::move(retained));
        }
    }
    BrepStorage source = engine.storage;
    source.pCurves.insert(source.pCurves.end(), regionPCurves.begin(), regionPCurves.end());
    const std::shared_ptr<const Brep> sourceBrep = makeBrep(std::move(source));
    const TrimAssemblyResult assembled =
        assembleRetainedFaceRegions(*sourceBrep, kept, engine.policy, {100000, 1000000, 10000000}, {}, false);
    if (assembled.code != "trim_assembly_ready") {
        outcome.failure = "assembly: " + assembled.message;
        return outcome;
    }
    outcome.result = assembled.brep;
    for (const auto& body : assembled.report.bodyVolumes) outcome.volume += body.volume;
    return outcome;
}

}  // namespace morvi::topology::testing
