// Boolean lineage through the real solid Boolean: the lineage of a union and
// a cut of two boxes offset on all three axes, and of a box and a cylinder
// through it, against the reference library's history (modified, deleted and
// generated shapes), and identity carry-over across re-evaluations.

#include "document/regeneration/boolean_lineage.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "document/features/feature_record.h"
#include "document/regeneration/boolean_lineage_gates.h"
#include "document/regeneration/lineage_validation.h"
#include "document/regeneration/seam_entities.h"
#include "geometry/curves/analytic_curve.h"
#include "geometry/surfaces/planar_surface.h"
#include "tests/document/fixtures/boolean_of_two.h"
#include "tests/document/fixtures/failure_text.h"
#include "tests/support/gauss_legendre.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"

#ifdef MORVI_TEST_WITH_OCCT
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <Geom_Plane.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shape.hxx>
#endif

namespace morvi::document {
namespace {

using testing::BooleanOfTwo;
using testing::box;
using testing::cylinderAlongX;
using testing::regenerationNamespace;
using testing::Solid;
using topology::SolidBooleanOperation;

TEST(BooleanLineage, GatesByKindAndNamingVersion) {
    struct Case {
        FeatureKind kind;
        std::uint16_t naming;
        bool records;
        bool complete;
    };
    const std::vector<Case> cases = {
        {FeatureKind::extrude, 10, false, false}, {FeatureKind::extrude, 11, true, false},
        {FeatureKind::extrude, 12, true, true},   {FeatureKind::revolve, 3, false, false},
        {FeatureKind::revolve, 4, true, false},   {FeatureKind::revolve, 5, true, true},
        {FeatureKind::bodyBoolean, 2, false, false}, {FeatureKind::bodyBoolean, 3, true, false},
        {FeatureKind::bodyBoolean, 4, true, true},   {FeatureKind::fillet, 0, true, true},
        {FeatureKind::chamfer, 0, true, true},     {FeatureKind::sweep, 99, true, false},
        {FeatureKind::loft, 0, true, false},       {FeatureKind::sheetMetalBase, 1, true, false},
        {FeatureKind::hole, 0, true, true},        {FeatureKind::rib, 0, true, true},
        {FeatureKind::emboss, 0, true, true},      {FeatureKind::moveBodies, 99, false, false},
        {FeatureKind::importedBrep, 99, false, false},
    };
    for (const Case& c : cases) {
        ExtrusionFeature extrusion;
        extrusion.header.kind = c.kind;
        extrusion.header.topologyNamingVersion = c.naming;
        const FeatureRecord record(extrusion);
        EXPECT_EQ(recordsBooleanLineage(record), c.records) << kindNumber(c.kind) << "/" << c.naming;
        EXPECT_EQ(matchesCompleteConstruction(record), c.complete) << kindNumber(c.kind) << "/" << c.naming;
    }
}

TEST(BooleanLineage, RecordsOperandsByTheirDocumentTopology) {
    BooleanOfTwo b(box(0, 0, 0, 10, 10, 10), box(5, 4, 3, 15, 14, 13), SolidBooleanOperation::unite);
    const topology::SolidUnionResult result = b.evaluate();
    ASSERT_TRUE(result.brep);
    BrepBodyRecord& body = b.publish(result, BodyId(regenerationNamespace, 9001));
    const BooleanLineage lineage = buildBooleanLineage(b.s.state, body, result, result.operandSources, b.seamsOf(result));
    EXPECT_EQ(testing::failureText([&] { validateLineage(body, lineage); }), "ok");

    // Every face, edge and vertex of both operands is an input under its
    // document identity.
    std::set<TopologyRef> expected;
    for (const FeatureId& f : {b.first, b.second}) {
        for (const TopologyRef& entity : topologyInventory(b.s.body(b.s.bodyOf(f)))) expected.insert(entity);
    }
    std::set<TopologyRef> named;
    for (const BooleanLineageSource& input : lineage.inputs) {
        EXPECT_EQ(input.qualifier, LineageQualifier::documentTopology);
        named.insert(input.entity);
    }
    EXPECT_EQ(named, expected);

    // Failures: an operand the state lacks, a Boolean without construction
    // evidence, an operand edge without a document identity.
    BrepBodyRecord orphan = body;
    DocumentState withoutSecond = b.s.state;
    std::erase_if(withoutSecond.bodies, [&](const auto& r) { return r.producer == b.second; });
    EXPECT_EQ(testing::failureText([&] {
                  (void)buildBooleanLineage(withoutSecond, orphan, result, result.operandSources, {});
              }),
              "Boolean construction operand is missing");
    topology::SolidUnionResult incomplete = result;
    incomplete.provenanceResolved = false;
    EXPECT_EQ(testing::failureText([&] {
                  (void)buildBooleanLineage(b.s.state, body, incomplete, incomplete.operandSources, {});
              }),
              "Boolean has no complete construction evidence");
    DocumentState lostEdge = b.s.state;
    for (BrepBodyRecord& r : lostEdge.bodies) {
        if (r.producer == b.first) r.edges.pop_back();
    }
    EXPECT_EQ(testing::failureText([&] {
                  (void)buildBooleanLineage(lostEdge, body, result, result.operandSources, {});
              }),
              "Boolean construction has no document topology mapping");

    // Operands published before vertex identities name their kernel
    // vertices.
    DocumentState legacy = b.s.state;
    for (BrepBodyRecord& r : legacy.bodies) {
        if (r.producer == b.first) r.vertices.clear();
    }
    const BooleanLineage unmapped = buildBooleanLineage(legacy, body, result, result.operandSources, {});
    std::size_t unmappedCount = 0;
    for (const BooleanLineageSource& input : unmapped.inputs) {
        if (input.qualifier != LineageQualifier::unmappedVertex) continue;
        ++unmappedCount;
        EXPECT_EQ(input.operand, b.s.bodyOf(b.first));
    }
    EXPECT_EQ(unmappedCount, 8u);
}

TEST(BooleanLineage, UnchangedReevaluationKeepsEveryIdentity) {
    for (const SolidBooleanOperation op : {SolidBooleanOperation::unite, SolidBooleanOperation::subtract}) {
        SCOPED_TRACE(static_cast<int>(op));
        BooleanOfTwo b(box(0, 0, 0, 10, 10, 10), box(5, 4, 3, 15, 14, 13), op);
        const BodyId id(regenerationNamespace, 9001);
        const topology::SolidUnionResult first = b.evaluate();
        ASSERT_TRUE(first.brep);
        BrepBodyRecord& published = b.publish(first, id);
        for (BrepBodyFaceEntry& face : published.faces) face.key = {face.documentFace, id};
        recordConstructionEvidence(b.s.state, published, first, nullptr, false, true, b.seamsOf(first));
        const BrepBodyRecord previous = b.s.body(id);
        ASSERT_TRUE(previous.lineage);

        const topology::SolidUnionResult again = b.evaluate();
        BrepBodyRecord& fresh = b.publish(again, id);
        ASSERT_NE(fresh.faces.front().documentFace, previous.faces.front().documentFace);
        recordConstructionEvidence(b.s.state, fresh, again, &previous, false, true, b.seamsOf(again));
        EXPECT_EQ(fresh.faces, previous.faces);
        EXPECT_EQ(fresh.edges, previous.edges);
        EXPECT_EQ(fresh.vertices, previous.vertices);
        EXPECT_EQ(fresh.lineage, previous.lineage);

        // All or nothing reaches the same where nothing clashes.
        const topology::SolidUnionResult thirdResult = b.evaluate();
        BrepBodyRecord& third = b.publish(thirdResult, id);
        recordConstructionEvidence(b.s.state, third, thirdResult, &previous, true, false, b.seamsOf(thirdResult));
        EXPECT_EQ(third.faces, previous.faces);

        // The stored lineage is the authoritative one; a new body has none.
        EXPECT_EQ(testing::failureText([&] { checkBooleanLineage(b.s.state, b.boolean, again); }), "ok");
        b.s.state.bodies.back().lineage->outputs.front().retained = !previous.lineage->outputs.front().retained;
        EXPECT_EQ(testing::failureText([&] { checkBooleanLineage(b.s.state, b.boolean, again); }),
                  "Stored Boolean lineage differs from authoritative construction");
        topology::SolidUnionResult newBody = again;
        newBody.operandSources.clear();
        EXPECT_EQ(testing::failureText([&] { checkBooleanLineage(b.s.state, b.boolean, newBody); }),
                  "New-body feature has Boolean lineage");
        recordConstructionEvidence(b.s.state, b.s.state.bodies.back(), newBody, &previous, false, true, {});
        EXPECT_FALSE(b.s.state.bodies.back().lineage);
        EXPECT_EQ(testing::failureText([&] { checkBooleanLineage(b.s.state, b.boolean, newBody); }), "ok");
        completeBooleanLineage(b.s.state, b.boolean, again);
        EXPECT_EQ(testing::failureText([&] { checkBooleanLineage(b.s.state, b.boolean, again); }), "ok");
    }
}

TEST(BooleanLineage, NamingVersionsDecideWhichBodiesCarryOne) {
    BooleanOfTwo b(box(0, 0, 0, 10, 10, 10), box(5, 4, 3, 15, 14, 13), SolidBooleanOperation::unite);
    const topology::SolidUnionResult result = b.evaluate();
    BrepBodyRecord& body = b.publish(result, BodyId(regenerationNamespace, 9001));
    const auto check = [&] { return testing::failureText([&] { checkLineageNamingVersions(b.s.state); }); };
    const std::string mismatch = "Boolean lineage does not match the feature naming version";
    // A recording Boolean with inputs must have its lineage.
    EXPECT_EQ(check(), mismatch);
    recordConstructionEvidence(b.s.state, body, result, nullptr, false, true, b.seamsOf(result));
    EXPECT_EQ(check(), "ok");
    // Unless the producer is suppressed.
    BrepBodyRecord& stored = b.s.state.bodies.back();
    const BooleanLineage kept = *stored.lineage;
    stored.lineage.reset();
    b.s.state.retainedSuppressions[b.boolean] = {};
    EXPECT_EQ(check(), "ok");
    b.s.state.retainedSuppressions.clear();
    // A producer below the recording version must have none.
    b.s.state.findFeature(b.boolean)->header().topologyNamingVersion = 2;
    EXPECT_EQ(check(), "ok");
    stored.lineage = kept;
    EXPECT_EQ(check(), mismatch);
    b.s.state.findFeature(b.boolean)->header().topologyNamingVersion = 4;
    stored.lineage->version = 3;
    EXPECT_EQ(check(), "Invalid Boolean input topology inventory");
    // An Extrude of naming version 10 never has one, of 11 without a target
    // never, and the prism operands here have none.
    stored.lineage = kept;
    EXPECT_EQ(check(), "ok");
    b.s.state.findFeature(b.first)->header().topologyNamingVersion = 10;
    b.s.state.bodies.front().lineage = kept;
    EXPECT_EQ(check(), mismatch);
}

#ifdef MORVI_TEST_WITH_OCCT

// Area and centroid of a face; of ours only for planar faces (edges lines
// and arcs), by Green's theorem along the bounds with Gauss quadrature.
struct FaceMeasure {
    double area = 0.0;
    std::array<double, 3> centroid{};
};

std::optional<FaceMeasure> planarMeasure(const topology::Brep& brep, const topology::Face& face) {
    const auto* plane = std::get_if<geometry::PlanarSurface>(&brep.findSurface(face.surface)->value());
    if (plane == nullptr) return std::nullopt;
    const geometry::AxisPlacement3& frame = plane->placement();
    const geometry::Vector3 xAxis = frame.xDirection().vector();
    const geometry::Vector3 yAxis = geometry::cross(frame.axis().vector(), xAxis);
    double area = 0.0, mu = 0.0, mv = 0.0;
    for (const topology::FaceBoundId& boundId : face.bounds) {
        const topology::FaceBound& bound = *brep.findFaceBound(boundId);
        for (const topology::EdgeUseId& useId : brep.findLoop(bound.loop)->edgeUses) {
            const topology::EdgeUse& use = *brep.findEdgeUse(useId);
            const topology::Edge& edge = *brep.findEdge(use.edge);
            const geometry::AnalyticCurve& curve = *brep.findCurve(edge.curve);
            const double sign = ((edge.sameSense == use.orientation) == bound.orientation) ? 1.0 : -1.0;
            const geometry::ParameterDomain domain = curve.domain();
            const double half = domain.width() / 2.0, middle = domain.lower + half;
            for (const auto& [node, weight] : test::gaussLegendre24()) {
                const geometry::CurveEvaluation at = curve.evaluate(middle + half * node);
                const geometry::Vector3 r = at.point - frame.origin();
                const double u = geometry::dot(r, xAxis), v = geometry::dot(r, yAxis);
                const double du = geometry::dot(at.derivative, xAxis), dv = geometry::dot(at.derivative, yAxis);
                const double w = sign * weight * half;
                area += w * 0.5 * (u * dv - v * du);
                mu += w * 0.5 * u * u * dv;
                mv -= w * 0.5 * v * v * du;
            }
        }
    }
    const geometry::Point3 c = frame.origin() + xAxis * (mu / area) + yAxis * (mv / area);
    return FaceMeasure{std::fabs(area), {c.x(), c.y(), c.z()}};
}

double lineageEdgeLength(const topology::Brep& brep, const topology::Edge& edge) {
    const geometry::AnalyticCurve& curve = *brep.findCurve(edge.curve);
    const geometry::ParameterDomain domain = curve.domain();
    const double half = domain.width() / 2.0, middle = domain.lower + half;
    double length = 0.0;
    for (const auto& [node, weight] : test::gaussLegendre24())
        length += weight * half * curve.evaluate(middle + half * node).derivative.length();
    return length;
}

FaceMeasure referenceMeasure(const TopoDS_Shape& face) {
    GProp_GProps properties;
    BRepGProp::SurfaceProperties(face, properties);
    const gp_Pnt c = properties.CentreOfMass();
    return {properties.Mass(), {c.X(), c.Y(), c.Z()}};
}

bool sameMeasure(const FaceMeasure& a, const FaceMeasure& b) {
    const double scale = 1e-9 * std::max(1.0, a.area);
    return std::fabs(a.area - b.area) <= scale && std::fabs(a.centroid[0] - b.centroid[0]) <= 1e-9 &&
           std::fabs(a.centroid[1] - b.centroid[1]) <= 1e-9 && std::fabs(a.centroid[2] - b.centroid[2]) <= 1e-9;
}

// The area and area-weighted centroid of several faces.
FaceMeasure combinedMeasure(const std::vector<FaceMeasure>& parts) {
    FaceMeasure total;
    for (const FaceMeasure& part : parts) {
        total.area += part.area;
        for (int i = 0; i < 3; ++i) total.centroid[i] += part.area * part.centroid[i];
    }
    if (total.area > 0.0)
        for (double& c : total.centroid) c /= total.area;
    return total;
}

TopoDS_Shape referenceSolid(const Solid& solid) {
    const auto& b = solid.box;
    if (!solid.cylinder) {
        BRepBuilderAPI_MakePolygon rectangle(gp_Pnt(b[0], b[1], b[2]), gp_Pnt(b[3], b[1], b[2]),
                                             gp_Pnt(b[3], b[4], b[2]), gp_Pnt(b[0], b[4], b[2]), true);
        return BRepPrimAPI_MakePrism(BRepBuilderAPI_MakeFace(rectangle.Wire(), true).Face(), gp_Vec(0, 0, b[5] - b[2]))
            .Shape();
    }
    BRepBuilderAPI_MakePolygon section(gp_Pnt(b[0], 0, 0), gp_Pnt(b[1], 0, 0), gp_Pnt(b[1], b[2], 0),
                                       gp_Pnt(b[0], b[2], 0), true);
    return BRepPrimAPI_MakeRevol(BRepBuilderAPI_MakeFace(section.Wire(), true).Face(), gp_Ax1(gp::Origin(), gp::DX()))
        .Shape();
}

// One operand face as both sides see it: its own measure (planar faces
// only), whether the Boolean consumed it, and the measure of what it became.
struct FaceFate {
    std::optional<FaceMeasure> own;
    bool deleted = false;
    FaceMeasure descendants;
    bool planarDescendants = true;
};

TEST(BooleanLineage, MatchesTheReferenceHistory) {
    struct Case {
        std::string name;
        Solid a;
        Solid b;
        SolidBooleanOperation operation;
    };
    const std::vector<Case> cases = {
        {"union of offset boxes", box(0, 0, 0, 10, 10, 10), box(5, 4, 3, 15, 14, 13), SolidBooleanOperation::unite},
        {"cut of offset boxes", box(0, 0, 0, 10, 10, 10), box(5, 4, 3, 15, 14, 13), SolidBooleanOperation::subtract},
        {"union of a box and a cylinder through it", box(0, -3, -3, 10, 3, 3), cylinderAlongX(-5, 15, 1.5),
         SolidBooleanOperation::unite},
        {"cut of a cylinder through a box", box(0, -3, -3, 10, 3, 3), cylinderAlongX(-5, 15, 1.5),
         SolidBooleanOperation::subtract},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BooleanOfTwo b(c.a, c.b, c.operation);
        const topology::SolidUnionResult result = b.evaluate();
        ASSERT_TRUE(result.brep);
        BrepBodyRecord& body = b.publish(result, BodyId(regenerationNamespace, 9001));
        const BooleanLineage lineage =
            buildBooleanLineage(b.s.state, body, result, result.operandSources, b.seamsOf(result));
        EXPECT_EQ(testing::failureText([&] { validateLineage(body, lineage); }), "ok");

        // Ours: operand face → result faces naming it among their sources.
        std::map<FaceId, std::vector<FaceId>> descendants;
        std::map<FaceId, const topology::Face*> resultFaces;
        for (const BrepBodyFaceEntry& entry : body.faces)
            resultFaces[entry.documentFace] = result.brep->findFace(entry.brepFace);
        double generatedLength = 0.0;
        std::map<EdgeId, const topology::Edge*> resultEdges;
        for (const BrepBodyEdgeEntry& entry : body.edges)
            resultEdges[entry.documentEdge] = result.brep->findEdge(entry.brepEdge);
        // An edge is built from the faces it bounds: one the Boolean generated
        // bounds faces of both operands.
        for (const BooleanLineageOutput& output : lineage.outputs) {
            std::set<BodyId> operands;
            for (const BooleanLineageSource& source : output.sources) {
                if (const auto* face = std::get_if<FaceId>(&source.entity);
                    face != nullptr && std::holds_alternative<FaceId>(output.entity))
                    descendants[*face].push_back(std::get<FaceId>(output.entity));
                operands.insert(source.operand);
            }
            if (const auto* edge = std::get_if<EdgeId>(&output.entity); edge != nullptr && operands.size() == 2)
                generatedLength += lineageEdgeLength(*result.brep, *resultEdges.at(*edge));
        }
        std::vector<FaceFate> ours;
        for (const FeatureId& f : {b.first, b.second}) {
            const BrepBodyRecord& operand = b.s.body(b.s.bodyOf(f));
            const topology::Brep& brep = *asBodyFeature(b.s.state.findFeature(f))->brep;
            for (const BrepBodyFaceEntry& entry : operand.faces) {
                FaceFate fate;
                fate.own = planarMeasure(brep, *brep.findFace(entry.brepFace));
                const auto found = descendants.find(entry.documentFace);
                fate.deleted = found == descendants.end();
                std::vector<FaceMeasure> parts;
                if (!fate.deleted) {
                    for (const FaceId& d : found->second) {
                        const auto part = planarMeasure(*result.brep, *resultFaces.at(d));
                        fate.planarDescendants &= part.has_value();
                        if (part) parts.push_back(*part);
                    }
                }
                fate.descendants = combinedMeasure(parts);
                ours.push_back(fate);
            }
        }

        // The reference: Modified, IsDeleted and Generated of every operand
        // face.
        const TopoDS_Shape a = referenceSolid(c.a), bShape = referenceSolid(c.b);
        std::optional<BRepAlgoAPI_Fuse> fuse;
        std::optional<BRepAlgoAPI_Cut> cut;
        BRepAlgoAPI_BooleanOperation* algorithm = nullptr;
        if (c.operation == SolidBooleanOperation::unite) {
            algorithm = &fuse.emplace(a, bShape);
        } else {
            algorithm = &cut.emplace(a, bShape);
        }
        ASSERT_TRUE(algorithm->IsDone());
        std::vector<FaceFate> reference;
        TopTools_IndexedMapOfShape generated;
        for (const TopoDS_Shape* operand : {&a, &bShape}) {
            TopTools_IndexedMapOfShape faces;
            TopExp::MapShapes(*operand, TopAbs_FACE, faces);
            for (int i = 1; i <= faces.Extent(); ++i) {
                const TopoDS_Shape& face = faces(i);
                FaceFate fate;
                if (BRep_Tool::Surface(TopoDS::Face(face))->DynamicType() == STANDARD_TYPE(Geom_Plane))
                    fate.own = referenceMeasure(face);
                fate.deleted = algorithm->IsDeleted(face);
                std::vector<FaceMeasure> parts;
                const TopTools_ListOfShape& modified = algorithm->Modified(face);
                if (!fate.deleted && modified.IsEmpty()) parts.push_back(referenceMeasure(face));
                for (TopTools_ListIteratorOfListOfShape piece(modified); piece.More(); piece.Next())
                    parts.push_back(referenceMeasure(piece.Value()));
                fate.descendants = combinedMeasure(parts);
                for (TopTools_ListIteratorOfListOfShape edge(algorithm->Generated(face)); edge.More(); edge.Next())
                    generated.Add(edge.Value());
                reference.push_back(fate);
            }
        }
        double referenceGenerated = 0.0;
        for (int i = 1; i <= generated.Extent(); ++i) {
            GProp_GProps properties;
            BRepGProp::LinearProperties(generated(i), properties);
            referenceGenerated += properties.Mass();
        }
        EXPECT_NEAR(generatedLength, referenceGenerated, 1e-9 * std::max(1.0, referenceGenerated));

        // Planar operand faces pair up by their own measure; what each became
        // must agree. The curved faces (one per cylinder) by their fate.
        std::size_t curvedOurs = 0, curvedReference = 0;
        for (const FaceFate& fate : ours) {
            if (!fate.own) {
                ++curvedOurs;
                continue;
            }
            const FaceFate* match = nullptr;
            for (const FaceFate& candidate : reference) {
                if (candidate.own && sameMeasure(*fate.own, *candidate.own)) match = &candidate;
            }
            ASSERT_NE(match, nullptr);
            EXPECT_EQ(fate.deleted, match->deleted);
            ASSERT_TRUE(fate.planarDescendants);
            EXPECT_TRUE(sameMeasure(fate.descendants, match->descendants))
                << fate.descendants.area << " vs " << match->descendants.area;
        }
        for (const FaceFate& fate : reference) curvedReference += fate.own ? 0 : 1;
        EXPECT_EQ(curvedOurs > 0, curvedReference > 0);
        for (const FaceFate& fate : ours) {
            if (fate.own) continue;
            for (const FaceFate& candidate : reference) {
                if (!candidate.own) {
                    EXPECT_EQ(fate.deleted, candidate.deleted);
                }
            }
        }
    }
}

#endif

}  // namespace
}  // namespace morvi::document
