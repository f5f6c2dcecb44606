// The plan built into the threaded body: every surviving plan face with its
// own surface, its edges and vertices built once with their curves and
// p-curves, the cylinder body's other faces copied with their end circles
// replaced by the ends' new outlines, all closed into one shell, validated,
// and every entity given its operand sources.

#include <algorithm>
#include <numbers>
#include <set>

#include "geometry/curves/analytic_curve.h"
#include "geometry/primitives/two_pi.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/boolean/screw_cut/screw_cut_engine.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"
#include "topology/copy/placed_geometry.h"

namespace morvi::topology::screw_cut_detail {

using geometry::AxisPlacement3;
using geometry::Direction3;
using geometry::ParameterLine;
using geometry::ParameterPoint2;
using geometry::Point3;
using geometry::twoPi;

void Engine::recordProvenance(const ResultEntity& entity, Sources sources, bool inherit) {
    std::sort(sources.begin(), sources.end());
    sources.erase(std::unique(sources.begin(), sources.end()), sources.end());
    provenance.push_back({entity, std::move(sources), true, inherit});
}

bool Engine::isChamferFace(const FaceId& face) const {
    return std::any_of(ends.begin(), ends.end(),
                       [&](const EndCircle& end) { return end.chamferFace.isValid() && end.chamferFace == face; });
}

VertexId Engine::builtVertex(int index) {
    PlanVertex& vertex = vertices[static_cast<std::size_t>(index)];
    if (vertex.built.isValid()) return vertex.built;
    const VertexId id = builder.addVertex(vertex.point);
    vertices[static_cast<std::size_t>(index)].built = id;
    recordProvenance(id, vertices[static_cast<std::size_t>(index)].sources,
                     vertices[static_cast<std::size_t>(index)].inherits);
    return id;
}

EdgeId Engine::builtEdge(int index) {
    if (edges[static_cast<std::size_t>(index)].built.isValid()) return edges[static_cast<std::size_t>(index)].built;
    const VertexId start = builtVertex(edges[static_cast<std::size_t>(index)].startVertex);
    const VertexId end = builtVertex(edges[static_cast<std::size_t>(index)].endVertex);
    const PlanEdge& edge = edges[static_cast<std::size_t>(index)];
    EdgeId id;
    switch (edge.kind) {
        case straightEdge: {
            const Point3& a = vertexPoint(edge.startVertex);
            const Point3& b = vertexPoint(edge.endVertex);
            const CurveId curve = edge.unitSegment
                                      ? builder.addBSplineCurve(1, {a, b}, {0.0, 1.0}, {2, 2}, false, false)
                                      : builder.addLine(a, Direction3(b - a), {0.0, (b - a).length()});
            id = builder.addEdge(curve, start, end);
            break;
        }
        case sweptLineEdge: {
            const SweptFace& swept = sweptFaces[static_cast<std::size_t>(edge.sweptFace)];
            const geometry::BSplineSurface& surface = *swept.surface;
            const double w = (edge.u - swept.uMin) / (swept.uMax - swept.uMin);
            const std::vector<Point3>& row0 = surface.controlNet()[0];
            const std::vector<Point3>& row1 = surface.controlNet()[1];
            std::vector<Point3> controls;
            for (std::size_t j = 0; j < row0.size(); ++j) controls.push_back(row0[j] + (row1[j] - row0[j]) * w);
            BSplinePiece piece{std::move(controls), surface.knotValuesV(), surface.multiplicitiesV()};
            if (edge.vMin != swept.vMin || edge.vMax != swept.vMax) {
                if (!(edge.vMin < edge.vMax)) refuse("an edge of the thread has no length");
                piece = bsplineSubCurve(surface.degreeV(), piece.controlPoints, piece.knotValues, piece.multiplicities,
                                        edge.vMin, edge.vMax);
            }
            const CurveId curve =
                builder.addBSplineCurve(surface.degreeV(), std::move(piece.controlPoints), std::move(piece.knotValues),
                                        std::move(piece.multiplicities), false, false);
            id = builder.addEdge(curve, start, end);
            break;
        }
        case arcEdge: {
            if (edge.endIndex >= 0 && edge.level != ends[static_cast<std::size_t>(edge.endIndex)].axialPosition)
                refuse("the thread does not reach the end of the cylinder it was laid out past");
            const CurveId curve = builder.addCircle(edge.circle->placement(), edge.circle->radius(),
                                                    {edge.parameterStart, edge.parameterEnd});
            id = builder.addEdgeWithSense(curve, start, end, true);
            break;
        }
        case meetingEdge: {
            std::vector<std::uint32_t> multiplicities(edge.breakpoints.size(), 3);
            multiplicities.front() = 4;
            multiplicities.back() = 4;
            const CurveId curve = builder.addBSplineCurve(3, edge.controlPoints, edge.breakpoints,
                                                          std::move(multiplicities), false, false);
            id = builder.addEdge(curve, start, end);
            break;
        }
        default:
            refuse("an edge of the thread has no points");
    }
    edges[static_cast<std::size_t>(index)].built = id;
    recordProvenance(id, edges[static_cast<std::size_t>(index)].sources,
                     edges[static_cast<std::size_t>(index)].inherits);
    return id;
}

FaceId Engine::addPlanFace(const SurfaceId& surface, std::vector<std::pair<EdgeId, bool>> uses, bool sense,
                           bool reverse) {
    if (reverse) {
        std::reverse(uses.begin(), uses.end());
        for (auto& use : uses) use.second = !use.second;
    }
    std::vector<EdgeUseId> edgeUses;
    for (const auto& [edge, forward] : uses) edgeUses.push_back(builder.addEdgeUse(edge, forward));
    const LoopId loop = builder.addLoop(std::move(edgeUses));
    const FaceBoundId bound = builder.addFaceBound(loop, FaceBoundRole::outer, true);
    return builder.addFace(surface, {bound}, sense);
}

geometry::ParametricCurve Engine::cylinderPCurve(int index, const EdgeRef& ref) const {
    const PlanEdge& edge = edges[static_cast<std::size_t>(index)];
    switch (edge.kind) {
        case sweptLineEdge: {
            double a = helixAngleOf(vertexPoint(edge.startVertex));
            if (a > twoPi - 1e-7) a = 0.0;
            return layMeetingCurve(edge.built, a);
        }
        case arcEdge: {
            const EndCircle& end = ends[static_cast<std::size_t>(edge.endIndex)];
            const double sigma = end.sense * hand;
            const double d = 0.5 * (edge.parameterStart + edge.parameterEnd);
            const double l = helixAngleOf(edge.circle->evaluate(d).point);
            const double u0 = hand > 0 ? l : twoPi - l;
            return ParameterLine(ParameterPoint2(u0 - d * sigma, edge.level), {sigma, 0.0},
                                 {edge.parameterStart, edge.parameterEnd});
        }
        case straightEdge: {
            const double la = axialPosition(vertexPoint(edge.startVertex));
            const double lb = axialPosition(vertexPoint(edge.endVertex));
            const double u = hand > 0 ? ref.key : twoPi - ref.key;
            if (edge.unitSegment) return ParameterLine(ParameterPoint2(u, la), {0.0, lb - la}, {0.0, 1.0});
            const double length = (vertexPoint(edge.endVertex) - vertexPoint(edge.startVertex)).length();
            return ParameterLine(ParameterPoint2(u, la), {0.0, la < lb ? 1.0 : -1.0}, {0.0, length});
        }
        default:
            refuse("an edge of the cylinder has no curve on it");
    }
}

void Engine::buildPlanFaces() {
    const Brep& tool = *toolOperand->brep;
    for (std::size_t f = 0; f < faces.size(); ++f) {
        if (faces[f].dropped) continue;
        pollCancel();
        const PlanFace face = faces[f];
        SurfaceId surface;
        FaceId sourceFace;
        bool fromTool = true;
        switch (face.kind) {
            case sweptPart: {
                const Face& toolFace = *sweptFaces[static_cast<std::size_t>(face.sweptFace)].face;
                surface = appendTransformedSurface(builder, *tool.findSurface(toolFace.surface),
                                                   geometry::Transform3::identity());
                sourceFace = toolFace.id;
                break;
            }
            case formEnd: {
                surface = appendTransformedSurface(builder, *tool.findSurface(tool.findFace(face.cap)->surface),
                                                   geometry::Transform3::identity());
                sourceFace = face.cap;
                break;
            }
            case chamferPart: {
                const EndCircle& end = ends[static_cast<std::size_t>(face.index)];
                const geometry::ConicalSurface& cone = *end.chamferCone;
                surface = builder.addCone(AxisPlacement3(cone.placement().origin(), cone.placement().axis(),
                                                         Direction3(radialDirection(face.referenceAngle))),
                                          cone.referenceRadius(), cone.semiAngle(), {{0.0, twoPi}, cone.domain().v});
                sourceFace = end.chamferFace;
                fromTool = false;
                break;
            }
            default: {
                surface =
                    builder.addCylinder(AxisPlacement3(axisOrigin, Direction3(axis), Direction3(xDirection)), radius,
                                        {{0.0, twoPi}, {ends[0].axialPosition - 1.0, ends[1].axialPosition + 1.0}});
                sourceFace = cylinderFace->id;
                fromTool = false;
                break;
            }
        }
        std::vector<std::pair<EdgeId, bool>> uses;
        for (const EdgeRef& ref : face.loop) {
            const EdgeId edge = builtEdge(ref.edge);
            uses.emplace_back(edge, ref.forward);
            switch (face.kind) {
                case cylinderBand:
                    builder.addPCurve(edge, surface, cylinderPCurve(ref.edge, ref));
                    break;
                case chamferPart:
                    builder.addPCurve(edge, surface, chamferPCurve(face, ref.edge));
                    break;
                case sweptPart:
                    builder.addPCurve(edge, surface, sweptPCurve(face, ref.edge));
                    break;
                default:
                    break;
            }
        }
        const FaceId id = addPlanFace(surface, std::move(uses), face.resultSense, face.reversed);
        resultFaces.push_back(id);
        const EntitySource source = fromTool ? toolSource(sourceFace) : cylinderSource(sourceFace);
        faceOrigins.push_back({id, source.operand, sourceFace});
        recordProvenance(id, {source}, false);
    }
}

void Engine::copyOtherFaces() {
    const Brep& brep = *cylinderOperand->brep;
    auto outlineOf = [](const EndCircle& end) -> const std::vector<KeptEdge>& {
        return end.chamferDepth > 0.0 ? end.keptFarArcs : end.keptArcs;
    };
    for (const EndCircle& end : ends) {
        if (outlineOf(end).empty()) refuse("an end circle of the cylinder has nothing to stand for it");
        if (!end.reached && end.firstVertex >= 0 && vertices[static_cast<std::size_t>(end.firstVertex)].built.isValid())
            vertexSubstitutions[end.vertex] = vertices[static_cast<std::size_t>(end.firstVertex)].built;
    }
    std::map<EdgeId, EdgeId> copiedEdges;
    std::set<std::pair<EdgeId, SurfaceId>> pcurvesDone;
    auto sourcePCurves = [&](const EdgeId& edge, const SurfaceId& surface) {
        std::vector<const PCurve*> found;
        for (const PCurve& pcurve : brep.storage.pCurves)
            if (pcurve.edge == edge && pcurve.surface == surface) found.push_back(&pcurve);
        std::stable_sort(found.begin(), found.end(),
                         [](const PCurve* a, const PCurve* b) { return a->occurrence < b->occurrence; });
        return found;
    };
    auto copiedVertex = [&](const VertexId& source) {
        if (const auto known = vertexSubstitutions.find(source); known != vertexSubstitutions.end())
            return known->second;
        const VertexId id = builder.addVertex(brep.findVertex(source)->position);
        vertexSubstitutions[source] = id;
        recordProvenance(id, {cylinderSource(source)}, true);
        return id;
    };

    const Shell& shell = *brep.findShell(brep.findBody(cylinderOperand->body)->shells.front());
    for (const FaceId& faceId : shell.faces) {
        const Face& face = *brep.findFace(faceId);
        if (face.id == cylinderFace->id || isChamferFace(face.id)) continue;
        pollCancel();
        SurfaceId surface;
        if (const auto known = copiedSurfaces_.find(face.surface); known != copiedSurfaces_.end()) {
            surface = known->second;
        } else {
            surface =
                appendTransformedSurface(builder, *brep.findSurface(face.surface), geometry::Transform3::identity());
            copiedSurfaces_[face.surface] = surface;
        }
        std::vector<FaceBoundId> bounds;
        for (const FaceBoundId& boundId : face.bounds) {
            const FaceBound& bound = *brep.findFaceBound(boundId);
            std::vector<EdgeUseId> uses;
            for (const EdgeUseId& useId : brep.findLoop(bound.loop)->edgeUses) {
                const EdgeUse& use = *brep.findEdgeUse(useId);
                const Edge& edge = *brep.findEdge(use.edge);
                const EndCircle* end = nullptr;
                for (const EndCircle& candidate : ends)
                    if (use.edge == (candidate.chamferDepth > 0.0 ? candidate.farEdge : candidate.edge))
                        end = &candidate;
                const bool firstOnSurface = pcurvesDone.insert({use.edge, face.surface}).second;
                if (end != nullptr) {
                    std::vector<KeptEdge> outline = outlineOf(*end);
                    if (!use.orientation) {
                        std::reverse(outline.begin(), outline.end());
                        for (KeptEdge& kept : outline) kept.second = !kept.second;
                    }
                    for (const auto& [planEdge, forward] : outline)
                        uses.push_back(builder.addEdgeUse(builtEdge(planEdge), forward));
                    if (!firstOnSurface) continue;
                    for (const PCurve* pcurve : sourcePCurves(use.edge, face.surface)) {
                        const auto* line = std::get_if<ParameterLine>(&pcurve->curve.value());
                        if (line == nullptr || end->reached)
                            refuse("a face beside the cylinder holds its circle in a form this does not divide");
                        for (const KeptEdge& kept : outlineOf(*end)) {
                            const PlanEdge& arc = edges[static_cast<std::size_t>(kept.first)];
                            builder.addPCurve(builtEdge(kept.first), surface,
                                              ParameterLine(line->origin(), line->direction(),
                                                            {arc.parameterStart, arc.parameterEnd}));
                        }
                    }
                    continue;
                }
                EdgeId copy;
                if (const auto known = copiedEdges.find(use.edge); known != copiedEdges.end()) {
                    copy = known->second;
                } else {
                    const CurveId curve =
                        appendTransformedCurve(builder, *brep.findCurve(edge.curve), geometry::Transform3::identity());
                    const VertexId start = copiedVertex(edge.start);
                    const VertexId stop = copiedVertex(edge.end);
                    copy = builder.addEdgeWithSense(curve, start, stop, edge.sameSense);
                    copiedEdges[use.edge] = copy;
                    recordProvenance(copy, {cylinderSource(use.edge)}, true);
                }
                uses.push_back(builder.addEdgeUse(copy, use.orientation));
                if (!firstOnSurface) continue;
                for (const PCurve* pcurve : sourcePCurves(use.edge, face.surface))
                    builder.addPCurve(copy, surface, pcurve->curve);
            }
            bounds.push_back(builder.addFaceBound(builder.addLoop(std::move(uses)), bound.role, bound.orientation));
        }
        const FaceId id = builder.addFace(surface, std::move(bounds), face.sameSense);
        resultFaces.push_back(id);
        faceOrigins.push_back({id, cylinderOperand->identity, face.id});
        recordProvenance(id, {cylinderSource(face.id)}, true);
    }
}

SolidUnionResult Engine::finish() {
    const ShellId shell = builder.addShell(resultFaces, std::nullopt, ShellRole::outer, true);
    builder.addBody({shell}, true);
    BrepBuildResult built = builder.build();
    if (built.brep == nullptr) {
        std::string reason = "the threaded body did not validate";
        if (!built.report.diagnostics.empty()) reason += ": " + built.report.diagnostics.front().detail;
        refuse(reason);
    }
    SolidUnionResult result;
    result.brep = std::move(built.brep);
    result.faceSources = std::move(faceOrigins);
    result.entityProvenance = std::move(provenance);
    result.provenanceResolved = true;
    return result;
}

}  // namespace morvi::topology::screw_cut_detail
