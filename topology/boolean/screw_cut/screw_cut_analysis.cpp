// Whether one candidate cylinder face and the tool make a thread this engine
// lays out, and the helix, sections, flanks, profile and reached ends when
// they do. Every check that fails refuses with a fixed sentence.

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "geometry/curves/analytic_curve.h"
#include "geometry/primitives/two_pi.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/boolean/screw_cut/screw_cut_engine.h"
#include "topology/brep/brep.h"

namespace morvi::topology::screw_cut_detail {

using geometry::Point3;
using geometry::twoPi;
using geometry::Vector3;

namespace {

const char* const notTwoCirclesAndSeam = "the cylinder is not bounded by two circles and a seam";
const char* const notPlainChamfer = "the thread runs to an end of the cylinder that is not a plain chamfer";

Point3 analysedSweptPoint(const SweptFace& face, double u, double v) { return face.surface->derivatives(u, v).point; }

// The edge uses of every bound of a face, loop by loop.
template <class Visit>
void forEachScrewCutEdgeUse(const Brep& brep, const Face& face, Visit&& visit) {
    for (const FaceBoundId& boundId : face.bounds) {
        const FaceBound* bound = brep.findFaceBound(boundId);
        const Loop* loop = bound != nullptr ? brep.findLoop(bound->loop) : nullptr;
        if (loop == nullptr) continue;
        for (const EdgeUseId& useId : loop->edgeUses)
            if (const EdgeUse* use = brep.findEdgeUse(useId)) visit(*use);
    }
}

bool faceUsesScrewCutEdge(const Brep& brep, const Face& face, const EdgeId& edge) {
    bool found = false;
    forEachScrewCutEdgeUse(brep, face, [&](const EdgeUse& use) { found = found || use.edge == edge; });
    return found;
}

const geometry::CircularCurve* circleOfScrewCutEdge(const Brep& brep, const Edge& edge) {
    const geometry::AnalyticCurve* curve = brep.findCurve(edge.curve);
    return curve != nullptr ? std::get_if<geometry::CircularCurve>(&curve->value()) : nullptr;
}

double screwCutAxisSkew(const Vector3& a, const Vector3& b) { return cross(a, b).length(); }

}  // namespace

void Engine::analyse(const Face& face) {
    readCylinderFace(face);
    readToolFaces();
    splitSweptFaces();
    deriveHelix();
    readBodyEnds();
    checkReach();
}

void Engine::readCylinderFace(const Face& face) {
    const Brep& brep = *cylinderOperand->brep;
    cylinderFace = &face;
    const geometry::AnalyticSurface* surface = brep.findSurface(face.surface);
    const auto* cylinder = surface != nullptr ? std::get_if<geometry::CylindricalSurface>(&surface->value()) : nullptr;
    if (cylinder == nullptr) refuse(notTwoCirclesAndSeam);
    axisOrigin = cylinder->placement().origin();
    axis = cylinder->placement().axis();
    xDirection = cylinder->placement().xDirection();
    yDirection = cross(axis, xDirection);
    radius = cylinder->radius();
    materialInside = face.sameSense;

    if (face.bounds.size() != 1) refuse("the cylinder has a hole in it");
    const FaceBound* bound = brep.findFaceBound(face.bounds.front());
    const Loop* loop = bound != nullptr ? brep.findLoop(bound->loop) : nullptr;
    if (loop == nullptr || loop->edgeUses.size() != 4) refuse(notTwoCirclesAndSeam);
    std::map<EdgeId, int> uses;
    for (const EdgeUseId& useId : loop->edgeUses) {
        const EdgeUse* use = brep.findEdgeUse(useId);
        if (use == nullptr) refuse(notTwoCirclesAndSeam);
        ++uses[use->edge];
    }
    bool seamFound = false;
    for (const auto& [edgeId, count] : uses) {
        const Edge* edge = brep.findEdge(edgeId);
        if (edge == nullptr) refuse(notTwoCirclesAndSeam);
        const geometry::CircularCurve* circle = circleOfScrewCutEdge(brep, *edge);
        if (count == 2) {
            if (circle != nullptr) refuse(notTwoCirclesAndSeam);
            seamEdge = edgeId;
            seamFound = true;
            continue;
        }
        if (count != 1 || circle == nullptr || edge->start != edge->end || !edge->sameSense ||
            std::abs(circle->domain().width() - twoPi) > 1e-9 || std::abs(circle->radius() - radius) > tolerance ||
            screwCutAxisSkew(circle->placement().axis(), axis) > 1e-9 ||
            radiusOf(circle->placement().origin()) > tolerance)
            refuse(notTwoCirclesAndSeam);
        EndCircle end;
        end.edge = edgeId;
        end.circle = *circle;
        end.vertex = edge->start;
        end.axialPosition = axialPosition(circle->placement().origin());
        ends.push_back(std::move(end));
    }
    if (ends.size() != 2 || !seamFound) refuse(notTwoCirclesAndSeam);
}

void Engine::readToolFaces() {
    const Brep& brep = *toolOperand->brep;
    const Body* body = brep.findBody(toolOperand->body);
    for (const ShellId& shellId : body->shells) {
        const Shell* shell = brep.findShell(shellId);
        if (shell == nullptr) continue;
        for (const FaceId& faceId : shell->faces) {
            const Face* face = brep.findFace(faceId);
            const geometry::AnalyticSurface* surface = face != nullptr ? brep.findSurface(face->surface) : nullptr;
            if (surface == nullptr) refuse("a face of the tool is not a straight segment carried along the helix");
            if (const auto* plane = std::get_if<geometry::PlanarSurface>(&surface->value())) {
                const Vector3 normal = plane->placement().axis();
                if (std::abs(dot(normal, axis)) > 1e-9 ||
                    std::abs(dot(normal, axisOrigin - plane->placement().origin())) > tolerance)
                    refuse("a flat face of the tool is not in a plane through the cylinder's axis");
                caps.push_back(face);
                continue;
            }
            const auto* spline = std::get_if<geometry::BSplineSurface>(&surface->value());
            if (spline == nullptr || spline->degreeU() != 1 || spline->knotValuesU().size() != 2 ||
                spline->controlNet().size() != 2)
                refuse("a face of the tool is not a straight segment carried along the helix");
            SweptFace swept;
            swept.face = face;
            swept.surface = spline;
            swept.uMin = spline->domain().u.lower;
            swept.uMax = spline->domain().u.upper;
            swept.vMin = spline->domain().v.lower;
            swept.vMax = spline->domain().v.upper;
            sweptFaces.push_back(swept);
        }
    }
    if (caps.size() != 2 || sweptFaces.empty()) refuse("the tool is not a swept form with two end caps");
}

void Engine::splitSweptFaces() {
    const bool subtract = operation == SolidBooleanOperation::subtract;
    bool anyCrossing = false;
    for (SweptFace& face : sweptFaces) {
        pollCancel();
        const double r0 = radiusOf(analysedSweptPoint(face, face.uMin, face.vMin));
        const double r1 = radiusOf(analysedSweptPoint(face, face.uMax, face.vMin));
        for (int k = 0; k <= 4; ++k) {
            const double v = lerp(face.vMin, face.vMax, k / 4.0);
            if (std::abs(radiusOf(analysedSweptPoint(face, face.uMin, v)) - r0) > 0.2 * tolerance ||
                std::abs(radiusOf(analysedSweptPoint(face, face.uMax, v)) - r1) > 0.2 * tolerance)
                refuse("the tool does not turn about the cylinder's axis");
        }
        if (std::abs(r0 - radius) < 100 * tolerance || std::abs(r1 - radius) < 100 * tolerance)
            refuse("an edge of the tool lies on the cylinder");
        face.keptLow = face.droppedLow = face.uMin;
        face.keptHigh = face.droppedHigh = face.uMax;
        const bool lowInMaterial = materialInside ? r0 < radius : r0 > radius;
        if ((r0 < radius) != (r1 < radius)) {
            face.hasKept = face.hasDropped = true;
            const double uc = face.uMin + (radius - r0) / (r1 - r0) * (face.uMax - face.uMin);
            if (subtract != lowInMaterial) {
                face.keptLow = uc;
                face.lowOnCylinder = true;
                face.droppedHigh = uc;
            } else {
                face.keptHigh = uc;
                face.highOnCylinder = true;
                face.droppedLow = uc;
            }
            const std::vector<double>& knots = face.surface->knotValuesV();
            for (std::size_t s = 0; s + 1 < knots.size(); ++s) {
                for (int k = 0; k <= 4; ++k) {
                    const double v = lerp(knots[s], knots[s + 1], k / 4.0);
                    if (std::abs(radiusOf(analysedSweptPoint(face, uc, v)) - radius) > 0.25 * tolerance)
                        refuse("a swept face leaves the cylinder along its meeting with it");
                }
            }
            face.crossing = true;
            face.crossingU = uc;
            anyCrossing = true;
        } else {
            face.hasKept = subtract == lowInMaterial;
            face.hasDropped = !face.hasKept;
        }
    }
    if (!anyCrossing) refuse("the tool does not cross the cylinder");
}

void Engine::deriveHelix() {
    // Orientation: every meeting line rises with v from here on.
    const auto firstCrossing =
        std::find_if(sweptFaces.begin(), sweptFaces.end(), [](const SweptFace& face) { return face.crossing; });
    if (axialPosition(analysedSweptPoint(*firstCrossing, firstCrossing->crossingU, firstCrossing->vMax)) <
        axialPosition(analysedSweptPoint(*firstCrossing, firstCrossing->crossingU, firstCrossing->vMin))) {
        axis = -axis;
        yDirection = cross(axis, xDirection);
        for (EndCircle& end : ends) end.axialPosition = -end.axialPosition;
    }
    bool first = true;
    for (const SweptFace& face : sweptFaces) {
        if (!face.crossing) continue;
        const Point3 a = analysedSweptPoint(face, face.crossingU, face.vMin);
        const Point3 b = analysedSweptPoint(face, face.crossingU, face.vMax);
        const double dz = axialPosition(b) - axialPosition(a);
        const double dTheta = normalizedAngle(angleOf(b) - angleOf(a));
        if (dz <= 100 * tolerance || std::abs(dTheta) < 1e-6 || std::abs(dTheta) > 3.0)
            refuse("the swept faces do not advance along the cylinder");
        const double facePitch = dz * twoPi / std::abs(dTheta);
        const int faceHand = dTheta > 0 ? 1 : -1;
        if (first) {
            pitch = facePitch;
            hand = faceHand;
            first = false;
        } else if (faceHand != hand || std::abs(facePitch - pitch) > pitch * 1e-6) {
            refuse("the swept faces do not share one helix");
        }
    }

    // The reference start: the lowest start of a crossing face.
    const SweptFace* reference = nullptr;
    double lowest = 0.0;
    for (const SweptFace& face : sweptFaces) {
        if (!face.crossing) continue;
        const double z = axialPosition(analysedSweptPoint(face, face.crossingU, face.vMin));
        if (reference == nullptr || z < lowest) {
            reference = &face;
            lowest = z;
        }
    }
    const Point3 start = analysedSweptPoint(*reference, reference->crossingU, reference->vMin);
    helixStart = lowest;
    xDirection = radialOffset(start) / radialOffset(start).length();
    yDirection = cross(axis, xDirection);

    // Flanks.
    std::optional<double> otherShift;
    for (SweptFace& face : sweptFaces) {
        if (!face.crossing) continue;
        const Point3 p = analysedSweptPoint(face, face.crossingU, face.vMin);
        const double theta = helixAngleOf(p);
        double shift = std::fmod(axialPosition(p) - pitch * theta / twoPi - helixStart, pitch);
        if (shift < 0.0) shift += pitch;
        double rise = 0.0;
        if (shift < 1e-6 || pitch - shift < 1e-6) {
            face.onReferenceFlank = true;
            rise = axialPosition(p) - helixStart;
        } else {
            if (otherShift && std::abs(shift - *otherShift) > 1e-6)
                refuse("the form crosses the cylinder more than twice");
            if (!otherShift) otherShift = shift;
            rise = axialPosition(p) - helixStart - shift;
        }
        face.startAngle = rise * twoPi / pitch;
    }
    if (!otherShift || !(*otherShift > 100 * tolerance) || !(100 * tolerance < pitch - *otherShift))
        refuse("the form's mouth on the cylinder is not narrower than the pitch");
    mouthWidth = *otherShift;

    std::vector<int> a;
    std::vector<int> b;
    for (std::size_t i = 0; i < sweptFaces.size(); ++i) {
        if (!sweptFaces[i].crossing) continue;
        (sweptFaces[i].onReferenceFlank ? a : b).push_back(static_cast<int>(i));
    }
    auto byStart = [this](int l, int r) { return sweptFaces[l].startAngle < sweptFaces[r].startAngle; };
    std::stable_sort(a.begin(), a.end(), byStart);
    std::stable_sort(b.begin(), b.end(), byStart);
    if (a.size() != b.size() || a.empty()) refuse("the form's two flanks are not swept alike");
    facesPerFlank = a.size();

    // Sections between consecutive faces of the flanks.
    sectionAngles.assign(1, 0.0);
    for (std::size_t i = 0; i < facesPerFlank; ++i) {
        const SweptFace& ai = sweptFaces[a[i]];
        const SweptFace& bi = sweptFaces[b[i]];
        const double phi = (axialPosition(analysedSweptPoint(ai, ai.crossingU, ai.vMax)) - helixStart) * twoPi / pitch;
        const double last = sectionAngles.back();
        if (std::abs(ai.startAngle - last) > 1e-7 || std::abs(bi.startAngle - last) > 1e-7 || !(phi - last > 1e-6))
            refuse("the swept faces do not follow one another");
        sectionAngles.push_back(phi);
        flankA.push_back(a[i]);
        flankB.push_back(b[i]);
    }
    const double end = sectionAngles.back();
    wholeTurns = static_cast<std::uint64_t>(std::floor(end / twoPi + 1e-9));
    remainderAngle = end - twoPi * static_cast<double>(wholeTurns);
    if (remainderAngle < 1e-7) remainderAngle = 0.0;
    if (wholeTurns == 0 && remainderAngle == 0.0) refuse("the helix has no length");
    turnSections.clear();
    for (std::uint64_t k = 0; k <= wholeTurns; ++k)
        turnSections.push_back(sectionIndexAt(twoPi * static_cast<double>(k)));

    // Caps, the lower extent first.
    const Brep& tool = *toolOperand->brep;
    std::array<std::pair<double, double>, 2> extents{};
    for (std::size_t c = 0; c < 2; ++c) {
        double low = 1e300;
        double high = -1e300;
        forEachScrewCutEdgeUse(tool, *caps[c], [&](const EdgeUse& use) {
            const Edge* edge = tool.findEdge(use.edge);
            if (edge == nullptr) return;
            for (const VertexId& id : {edge->start, edge->end}) {
                if (const Vertex* vertex = tool.findVertex(id)) {
                    low = std::min(low, axialPosition(vertex->position));
                    high = std::max(high, axialPosition(vertex->position));
                }
            }
        });
        extents[c] = {low, high};
    }
    if (extents[1].first < extents[0].first) {
        std::swap(caps[0], caps[1]);
        std::swap(extents[0], extents[1]);
    }
    const double capLow = extents[0].first;
    const double capHigh = extents[0].second;

    auto sectionOf = [&](const Point3& p) -> int {
        const double angle = helixAngleOf(p);
        for (std::size_t i = 0; i < sectionAngles.size(); ++i) {
            const double phi = sectionAngles[i];
            const double lifted = axialPosition(p) - phi * pitch / twoPi;
            if (std::abs(normalizedAngle(angle - phi)) <= 1e-6 && lifted > capLow - 1e-6 && lifted < capHigh + 1e-6)
                return static_cast<int>(i);
        }
        refuse("a swept face does not end on a section of the helix");
    };
    for (SweptFace& face : sweptFaces) {
        face.startSection = sectionOf(analysedSweptPoint(face, face.keptLow, face.vMin));
        face.endSection = sectionOf(analysedSweptPoint(face, face.keptLow, face.vMax));
        if (face.endSection != face.startSection + 1) refuse("a swept face does not run from one section to the next");
    }
    std::sort(ends.begin(), ends.end(),
              [](const EndCircle& l, const EndCircle& r) { return l.axialPosition < r.axialPosition; });

    // Extents for the reach checks.
    for (const Vertex& vertex : tool.storage.vertices) {
        toolLow_ = std::min(toolLow_, axialPosition(vertex.position));
        toolHigh_ = std::max(toolHigh_, axialPosition(vertex.position));
        toolInner_ = std::min(toolInner_, radiusOf(vertex.position));
        toolOuter_ = std::max(toolOuter_, radiusOf(vertex.position));
    }
    if (tool.storage.vertices.empty()) {
        toolInner_ = 1e300;
        toolOuter_ = 0.0;
    }
    for (const SweptFace& face : sweptFaces) {
        if (!face.hasKept) continue;
        for (const double u : {face.keptLow, face.keptHigh}) {
            for (const double v : {face.vMin, face.vMax}) {
                const double z = axialPosition(analysedSweptPoint(face, u, v));
                keptLowest_ = std::min(keptLowest_, z);
                keptHighest_ = std::max(keptHighest_, z);
            }
        }
    }
}

void Engine::readBodyEnds() {
    const Brep& brep = *cylinderOperand->brep;
    const Body* body = brep.findBody(cylinderOperand->body);
    if (body->shells.size() != 1) refuse("the body has a void");
    const Shell* shell = brep.findShell(body->shells.front());
    if (shell == nullptr) refuse("the body has a void");
    const double margin = 0.02 * std::max(1.0, radius) + 200 * tolerance;
    for (int index = 0; index < 2; ++index) {
        EndCircle& end = ends[static_cast<std::size_t>(index)];
        const Face* past = nullptr;
        for (const FaceId& faceId : shell->faces) {
            const Face* face = brep.findFace(faceId);
            if (face == nullptr || face->id == cylinderFace->id) continue;
            if (faceUsesScrewCutEdge(brep, *face, end.edge)) past = face;
        }
        if (past == nullptr) refuse("an end circle of the cylinder has no other face");
        end.facePast = past->id;
        end.reached = index == 1 ? toolHigh_ > end.axialPosition - margin : toolLow_ < end.axialPosition + margin;
        end.level = end.axialPosition;
        if (!end.reached) continue;

        const geometry::AnalyticSurface* surface = brep.findSurface(past->surface);
        if (surface != nullptr && std::holds_alternative<geometry::ConicalSurface>(surface->value())) {
            if (operation == SolidBooleanOperation::unite) refuse("a ridge runs to a chamfered end of the cylinder");
            readChamfer(end, index, *shell);
            past = brep.findFace(end.facePast);
            surface = brep.findSurface(past->surface);
        }
        const auto* plane = surface != nullptr ? std::get_if<geometry::PlanarSurface>(&surface->value()) : nullptr;
        if (plane == nullptr || screwCutAxisSkew(plane->placement().axis(), axis) > 1e-9)
            refuse("the thread runs to an end of the cylinder that is not flat");
        const Vector3 outward = plane->placement().axis() * (past->sameSense ? 1.0 : -1.0);
        if ((index == 1 && dot(outward, axis) < 0.0) || (index == 0 && dot(outward, axis) > 0.0))
            refuse("the thread runs into a shoulder of the body");
        end.level =
            index == 1 ? std::max(end.axialPosition, toolHigh_) + 1.0 : std::min(end.axialPosition, toolLow_) - 1.0;
        const double last = sectionAngles.back();
        double beta = std::numbers::pi / 2;
        auto nearSeam = [&](double angle) {
            return std::abs(normalizedAngle(angle)) < 0.2 || std::abs(normalizedAngle(angle - last)) < 0.2;
        };
        while (nearSeam(beta) || nearSeam(beta + std::numbers::pi)) beta += 0.37;
        end.splitAngles = {reducedAngle(beta), reducedAngle(beta + std::numbers::pi)};
    }

    // The thread form's profile: the first cap's outer loop in loop order.
    const Brep& tool = *toolOperand->brep;
    const FaceBound* bound = caps[0]->bounds.empty() ? nullptr : tool.findFaceBound(caps[0]->bounds.front());
    const Loop* loop = bound != nullptr ? tool.findLoop(bound->loop) : nullptr;
    if (loop != nullptr) {
        for (const EdgeUseId& useId : loop->edgeUses) {
            const EdgeUse* use = tool.findEdgeUse(useId);
            const Edge* edge = use != nullptr ? tool.findEdge(use->edge) : nullptr;
            const Vertex* vertex =
                edge != nullptr ? tool.findVertex(use->orientation ? edge->start : edge->end) : nullptr;
            if (vertex != nullptr)
                formProfile.emplace_back(radiusOf(vertex->position), axialPosition(vertex->position));
        }
    }
}

void Engine::readChamfer(EndCircle& end, int index, const Shell& shell) {
    const Brep& brep = *cylinderOperand->brep;
    const Face* coneFace = brep.findFace(end.facePast);
    const auto& cone = std::get<geometry::ConicalSurface>(brep.findSurface(coneFace->surface)->value());
    if (screwCutAxisSkew(cone.placement().axis(), axis) > 1e-9 || radiusOf(cone.placement().origin()) > tolerance ||
        coneFace->bounds.size() != 1)
        refuse(notPlainChamfer);
    const FaceBound* bound = brep.findFaceBound(coneFace->bounds.front());
    const Loop* loop = bound != nullptr ? brep.findLoop(bound->loop) : nullptr;
    if (loop == nullptr) refuse(notPlainChamfer);
    std::map<EdgeId, int> uses;
    for (const EdgeUseId& useId : loop->edgeUses) {
        const EdgeUse* use = brep.findEdgeUse(useId);
        if (use == nullptr) refuse(notPlainChamfer);
        ++uses[use->edge];
    }
    if (uses.size() != 3) refuse(notPlainChamfer);
    const Edge* far = nullptr;
    const geometry::CircularCurve* farCircle = nullptr;
    for (const auto& [edgeId, count] : uses) {
        if (edgeId == end.edge || count != 1) continue;
        const Edge* edge = brep.findEdge(edgeId);
        const geometry::CircularCurve* circle = edge != nullptr ? circleOfScrewCutEdge(brep, *edge) : nullptr;
        if (circle == nullptr || edge->start != edge->end || !edge->sameSense ||
            std::abs(circle->domain().width() - twoPi) > 1e-9 ||
            screwCutAxisSkew(circle->placement().axis(), axis) > 1e-9 ||
            radiusOf(circle->placement().origin()) > tolerance)
            refuse(notPlainChamfer);
        far = edge;
        farCircle = circle;
    }
    if (far == nullptr) refuse(notPlainChamfer);
    end.chamferDepth = materialInside ? radius - farCircle->radius() : farCircle->radius() - radius;
    end.chamferLength = axialPosition(farCircle->placement().origin()) - end.axialPosition;
    const bool lengthFits = index == 1 ? end.chamferLength > 100 * tolerance : end.chamferLength < -100 * tolerance;
    if (!(end.chamferDepth > 100 * tolerance) || !lengthFits) refuse(notPlainChamfer);
    end.chamferFace = coneFace->id;
    end.chamferCone = cone;
    end.farEdge = far->id;
    end.farCircle = *farCircle;
    end.farVertex = far->start;
    const double t0 = farCircle->domain().lower;
    const double a0 = helixAngleOf(farCircle->evaluate(t0).point);
    const double a1 = helixAngleOf(farCircle->evaluate(t0 + 0.1).point);
    end.farSense = normalizedAngle(a1 - a0) > 0 ? 1 : -1;
    const Face* past = nullptr;
    for (const FaceId& faceId : shell.faces) {
        const Face* face = brep.findFace(faceId);
        if (face == nullptr || face->id == cylinderFace->id || face->id == coneFace->id) continue;
        if (faceUsesScrewCutEdge(brep, *face, far->id)) past = face;
    }
    if (past == nullptr) refuse("a chamfer of the cylinder has no face past it");
    end.facePast = past->id;
}

void Engine::checkReach() {
    if (!(keptHighest_ > ends[0].axialPosition + 100 * tolerance) ||
        !(keptLowest_ < ends[1].axialPosition - 100 * tolerance))
        refuse("the thread lies beyond the end of the cylinder");
    const Brep& brep = *cylinderOperand->brep;
    const Shell* shell = brep.findShell(brep.findBody(cylinderOperand->body)->shells.front());
    for (const FaceId& faceId : shell->faces) {
        const Face* face = brep.findFace(faceId);
        if (face == nullptr || face->id == cylinderFace->id) continue;
        if ((ends[0].reached && face->id == ends[0].chamferFace) ||
            (ends[1].reached && face->id == ends[1].chamferFace))
            continue;
        struct EdgeExtent {
            EdgeId edge;
            double inner = 1e300;
            double outer = 0.0;
        };
        std::vector<EdgeExtent> extents;
        double edgeLow = 1e300, edgeHigh = -1e300, edgeInner = 1e300, edgeOuter = 0.0;
        forEachScrewCutEdgeUse(brep, *face, [&](const EdgeUse& use) {
            const Edge* edge = brep.findEdge(use.edge);
            const geometry::AnalyticCurve* curve = edge != nullptr ? brep.findCurve(edge->curve) : nullptr;
            if (curve == nullptr) return;
            const geometry::ParameterDomain domain = curve->domain();
            EdgeExtent extent{use.edge};
            for (int j = 0; j <= 16; ++j) {
                const Point3 p = curve->pointAt(lerp(domain.lower, domain.upper, j / 16.0));
                const double z = axialPosition(p);
                const double r = radiusOf(p);
                edgeLow = std::min(edgeLow, z);
                edgeHigh = std::max(edgeHigh, z);
                edgeInner = std::min(edgeInner, r);
                edgeOuter = std::max(edgeOuter, r);
                extent.inner = std::min(extent.inner, r);
                extent.outer = std::max(extent.outer, r);
            }
            extents.push_back(extent);
        });

        const EndCircle* pastOf = nullptr;
        for (const EndCircle& end : ends)
            if (end.reached && end.facePast == face->id) pastOf = &end;
        if (pastOf != nullptr) {
            const EdgeId skipped = pastOf->chamferDepth > 0 ? pastOf->farEdge : pastOf->edge;
            for (const EdgeExtent& extent : extents) {
                if (extent.edge == skipped) continue;
                const double m = 0.02 * std::max(1.0, extent.outer) + 100 * tolerance;
                if (toolInner_ <= extent.outer + m && toolOuter_ >= extent.inner - m)
                    refuse("another edge of the cylinder's end is within the thread's reach");
            }
            continue;
        }

        const double m = 0.02 * std::max(1.0, edgeOuter) + 100 * tolerance;
        double axialLow = edgeLow - m;
        double axialHigh = edgeHigh + m;
        double inner = 0.0;
        double outer = edgeOuter + m;
        bool neverClear = false;
        const geometry::AnalyticSurface* surface = brep.findSurface(face->surface);
        if (surface == nullptr) {
            neverClear = true;
        } else if (const auto* plane = std::get_if<geometry::PlanarSurface>(&surface->value())) {
            const Vector3 normal = plane->placement().axis();
            if (std::abs(dot(normal, axis)) <= 1e-9)
                inner = std::abs(dot(normal, plane->placement().origin() - axisOrigin));
        } else if (const auto* cylinder = std::get_if<geometry::CylindricalSurface>(&surface->value())) {
            if (screwCutAxisSkew(cylinder->placement().axis(), axis) <= 1e-9) {
                const double e = radiusOf(cylinder->placement().origin());
                const double rho = cylinder->radius();
                if (e > tolerance) {
                    inner = std::max(e - rho, 0.0);
                    outer = e + rho;
                } else {
                    inner = rho;
                    outer = rho + e;
                }
            } else {
                outer = 1e300;
            }
        } else if (const auto* cone = std::get_if<geometry::ConicalSurface>(&surface->value())) {
            if (screwCutAxisSkew(cone->placement().axis(), axis) <= 1e-9 &&
                radiusOf(cone->placement().origin()) <= tolerance)
                inner = edgeInner - m;
            else
                outer = 1e300;
        } else if (const auto* sphere = std::get_if<geometry::SphericalSurface>(&surface->value())) {
            const double rho = sphere->radius();
            const double e = radiusOf(sphere->placement().origin());
            const double c = axialPosition(sphere->placement().origin());
            axialLow = c - rho;
            axialHigh = c + rho;
            inner = std::max(e - rho, 0.0);
            outer = e + rho;
        } else if (const auto* torus = std::get_if<geometry::ToroidalSurface>(&surface->value())) {
            const double r1 = torus->majorRadius();
            const double r2 = torus->minorRadius();
            const double e = radiusOf(torus->placement().origin());
            const double c = axialPosition(torus->placement().origin());
            if (screwCutAxisSkew(torus->placement().axis(), axis) <= 1e-9) {
                axialLow = c - r2;
                axialHigh = c + r2;
                inner = e <= tolerance ? r1 - r2 : 0.0;
            } else {
                axialLow = c - r1 - r2;
                axialHigh = c + r1 + r2;
                inner = 0.0;
            }
            outer = r1 + r2 + e;
        } else if (const auto* spline = std::get_if<geometry::BSplineSurface>(&surface->value())) {
            axialLow = 1e300;
            axialHigh = -1e300;
            outer = 0.0;
            for (const auto& row : spline->controlNet()) {
                for (const Point3& p : row) {
                    axialLow = std::min(axialLow, axialPosition(p));
                    axialHigh = std::max(axialHigh, axialPosition(p));
                    outer = std::max(outer, radiusOf(p));
                }
            }
            inner = 0.0;
        } else {
            neverClear = true;
        }
        const bool clear =
            !neverClear && (axialHigh < toolLow_ || axialLow > toolHigh_ || outer < toolInner_ - 100 * tolerance ||
                            inner > toolOuter_ + 100 * tolerance);
        if (!clear) refuse("another face of the body is within the thread's reach");
    }
}

}  // namespace morvi::topology::screw_cut_detail
