#include "step/ap242/ap242_brep_writer.h"

#include <algorithm>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

#include "geometry/curves/analytic_curve.h"
#include "geometry/primitives/two_pi.h"
#include "geometry/surfaces/analytic_surface.h"
#include "step/ap242/ap242_export_context.h"
#include "step/ap242/ap242_export_values.h"
#include "step/ap242/ap242_export_verification.h"
#include "step/ap242/ap242_geometry_writer.h"
#include "step/ap242/ap242_pcurve_writer.h"
#include "step/part21/part21_graph_builder.h"
#include "step/part21/part21_writer.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"

namespace morvi::application {

namespace {

constexpr std::uint32_t brepWriterCode(Ap242ExportCode code) { return static_cast<std::uint32_t>(code); }

template <class Key>
std::uint64_t writtenExportInstance(const std::map<Key, std::uint64_t>& map, const Key& key) {
    const auto found = map.find(key);
    if (found == map.end()) throw std::out_of_range("invalid map<K, T> key");
    return found->second;
}

template <class Record, class Id>
const Record& requireExportRecord(const Record* record, const Id&) {
    if (record == nullptr) throw std::out_of_range("invalid map<K, T> key");
    return *record;
}

// The whole circle or ellipse of an edge that starts and ends at one
// vertex. It is written without a trim: its vertex bounds it, and readers
// that turn a full-turn trim into an open arc break such edges.
const geometry::AnalyticCurveVariant* closedConicOf(const geometry::AnalyticCurve& curve, const topology::Edge& edge) {
    const bool conic = std::holds_alternative<geometry::CircularCurve>(curve.value()) ||
                       std::holds_alternative<geometry::EllipticalCurve>(curve.value());
    if (!conic || edge.start != edge.end) return nullptr;
    const geometry::ParameterDomain domain = curve.domain();
    if (domain.lower != 0.0 || domain.width() < geometry::twoPi) return nullptr;
    return &curve.value();
}

// One export's graph: the maps from kernel identities to written instances
// live only as long as this object.
class Ap242BrepGraphWriter {
public:
    Ap242BrepGraphWriter(const Ap242ExportContext& context, step::Part21GraphBuilder& builder)
        : context_(context),
          brep_(*context.brep),
          builder_(builder),
          geometry_(builder, context.exportTransform),
          pcurves_(brep_, builder, surfaces_) {}

    void write(const std::vector<const topology::Vertex*>& vertices);

private:
    std::uint64_t add(const char* name, std::vector<step::Part21Value> values) {
        return builder_.addRecord(ap242Record(name, std::move(values)));
    }
    std::uint64_t writeSurface(const topology::SurfaceId& id);
    std::uint64_t writeEdge(const topology::Edge& edge, bool& forward);
    std::uint64_t writeFace(const Ap242ExportFace& face);

    const Ap242ExportContext& context_;
    const topology::Brep& brep_;
    step::Part21GraphBuilder& builder_;
    Ap242GeometryWriter geometry_;
    std::map<topology::SurfaceId, std::uint64_t> surfaces_;
    Ap242PcurveWriter pcurves_;
    std::map<topology::VertexId, std::uint64_t> vertexPoints_;
    struct WrittenEdge {
        std::uint64_t instance;
        bool forward;
    };
    std::map<topology::EdgeId, WrittenEdge> edges_;
    std::map<topology::FaceId, std::uint64_t> faces_;
    std::map<topology::ShellId, std::uint64_t> shells_;
};

std::uint64_t Ap242BrepGraphWriter::writeSurface(const topology::SurfaceId& id) {
    if (const auto found = surfaces_.find(id); found != surfaces_.end()) return found->second;
    const geometry::AnalyticSurface& surface = requireExportRecord(brep_.findSurface(id), id);
    const std::uint64_t instance = geometry_.surface(surface).asReference();
    surfaces_.emplace(id, instance);
    return instance;
}

std::uint64_t Ap242BrepGraphWriter::writeEdge(const topology::Edge& edge, bool& forward) {
    const topology::Vertex& start = requireExportRecord(brep_.findVertex(edge.start), edge.start);
    const topology::Vertex& end = requireExportRecord(brep_.findVertex(edge.end), edge.end);
    const geometry::AnalyticCurve& curve = requireExportRecord(brep_.findCurve(edge.curve), edge.curve);
    Ap242EdgeCurveSense sense;
    sense.sameSense = edge.sameSense;
    const topology::Vertex* first = &start;
    const topology::Vertex* second = &end;
    std::uint64_t curve3d = 0;
    if (const auto* line = std::get_if<geometry::StraightLineCurve>(&curve.value())) {
        // Written from the lesser vertex, so that the file does not depend on
        // which end the kernel stored first.
        if (compareExportVertices(end, start)) std::swap(first, second);
        forward = first == &start;
        const geometry::Vector3 along = second->position - first->position;
        const std::uint64_t point = geometry_.cartesianPoint(first->position).asReference();
        const std::uint64_t direction = geometry_.direction(geometry::Direction3(along)).asReference();
        const std::uint64_t vector =
            add("VECTOR", {ap242String(""), ap242Reference(direction), ap242Real(1.0)});
        curve3d = add("LINE", {ap242String(""), ap242Reference(point), ap242Reference(vector)});
        sense.straight = true;
        sense.lineLower = line->domain().lower;
        sense.lineUpper = line->domain().upper;
        sense.length = along.length();
    } else {
        forward = true;
        if (const auto* spline = std::get_if<geometry::BSplineCurve>(&curve.value()))
            curve3d = geometry_.bSplineCurve(*spline).asReference();
        else if (const auto* rational = std::get_if<geometry::RationalBSplineCurve>(&curve.value()))
            curve3d = geometry_.rationalBSplineCurve(*rational).asReference();
        else if (const auto* closed = closedConicOf(curve, edge))
            curve3d = std::holds_alternative<geometry::CircularCurve>(*closed)
                          ? geometry_.circle(std::get<geometry::CircularCurve>(*closed)).asReference()
                          : geometry_.ellipse(std::get<geometry::EllipticalCurve>(*closed)).asReference();
        else
            curve3d = geometry_.trimmedCurve(curve).asReference();
    }
    sense.forward = forward;
    const std::vector<std::uint64_t> pcurves = pcurves_.writeEdge(edge, sense);
    std::uint64_t edgeCurve = curve3d;
    if (!pcurves.empty())
        edgeCurve = add("SURFACE_CURVE", {ap242String(""), ap242Reference(curve3d), ap242ReferenceList(pcurves),
                                          ap242Enumeration("CURVE_3D")});
    return add("EDGE_CURVE", {ap242String(""), ap242Reference(writtenExportInstance(vertexPoints_, first->id)),
                              ap242Reference(writtenExportInstance(vertexPoints_, second->id)), ap242Reference(edgeCurve),
                              ap242Logical(sense.straight ? true : edge.sameSense)});
}

std::uint64_t Ap242BrepGraphWriter::writeFace(const Ap242ExportFace& face) {
    const std::uint64_t surface = writeSurface(face.face->surface);
    std::vector<std::uint64_t> bounds;
    bounds.reserve(face.loops.size());
    for (const Ap242ExportLoop& loop : face.loops) {
        std::vector<std::uint64_t> orientedEdges;
        orientedEdges.reserve(loop.edgeUses.size());
        for (const topology::EdgeUse* use : loop.edgeUses) {
            const topology::Edge& edge = requireExportRecord(brep_.findEdge(use->edge), use->edge);
            auto written = edges_.find(edge.id);
            if (written == edges_.end()) {
                bool forward = true;
                const std::uint64_t instance = writeEdge(edge, forward);
                written = edges_.emplace(edge.id, WrittenEdge{instance, forward}).first;
            }
            const bool orientation = written->second.forward == use->orientation;
            orientedEdges.push_back(add("ORIENTED_EDGE", {ap242String(""), step::Part21Value::derived({}),
                                                          step::Part21Value::derived({}),
                                                          ap242Reference(written->second.instance),
                                                          ap242Logical(orientation)}));
        }
        const std::uint64_t edgeLoop = add("EDGE_LOOP", {ap242String(""), ap242ReferenceList(orientedEdges)});
        const bool outer = loop.bound->role == topology::FaceBoundRole::outer;
        bounds.push_back(add(outer ? "FACE_OUTER_BOUND" : "FACE_BOUND",
                             {ap242String(""), ap242Reference(edgeLoop), ap242Logical(loop.bound->orientation)}));
    }
    // Faces on surfaces of revolution have their p-curves transposed, which
    // turns their normal over.
    const bool revolution = std::holds_alternative<geometry::RevolutionSurface>(face.surface->value());
    const bool sameSense = face.face->sameSense != revolution;
    return add("ADVANCED_FACE",
               {ap242String(""), ap242ReferenceList(bounds), ap242Reference(surface), ap242Logical(sameSense)});
}

void Ap242BrepGraphWriter::write(const std::vector<const topology::Vertex*>& vertices) {
    builder_.addHeaderRecord(ap242Record(
        "FILE_DESCRIPTION",
        {ap242Aggregate({ap242String("MorviCAD AP242 analytic advanced B-rep export")}), ap242String("3;1")}));
    builder_.addHeaderRecord(ap242Record(
        "FILE_NAME", {ap242String(context_.fileName), ap242String(context_.timeStamp),
                      ap242Aggregate({ap242String("")}), ap242Aggregate({ap242String("")}), ap242String("MorviCAD"),
                      ap242String("MorviCAD"), ap242String("")}));
    builder_.addHeaderRecord(ap242Record(
        "FILE_SCHEMA", {ap242Aggregate({ap242String("AP242_MANAGED_MODEL_BASED_3D_ENGINEERING_MIM_LF { 1 0 10303 442 7 1 4 }")})}));

    const std::uint64_t application = add("APPLICATION_CONTEXT", {ap242String("MANAGED MODEL BASED 3D ENGINEERING")});
    const std::uint64_t productContext =
        add("PRODUCT_CONTEXT", {ap242String(""), ap242Reference(application), ap242String("MECHANICAL")});
    const std::uint64_t product = add("PRODUCT", {ap242String(context_.productId), ap242String(context_.productName),
                                                  ap242String(""), ap242ReferenceList({productContext})});
    const std::uint64_t formation =
        add("PRODUCT_DEFINITION_FORMATION", {ap242String(""), ap242String(""), ap242Reference(product)});
    const std::uint64_t definitionContext = add(
        "PRODUCT_DEFINITION_CONTEXT", {ap242String("PART DEFINITION"), ap242Reference(application), ap242String("DESIGN")});
    const std::uint64_t definition =
        add("PRODUCT_DEFINITION", {ap242String(""), ap242String(""), ap242Reference(formation),
                                   ap242Reference(definitionContext)});
    const std::uint64_t definitionShape =
        add("PRODUCT_DEFINITION_SHAPE", {ap242String(""), ap242String(""), ap242Reference(definition)});
    const std::uint64_t lengthUnit = builder_.add(
        {ap242Record("LENGTH_UNIT", {}), ap242Record("NAMED_UNIT", {step::Part21Value::derived({})}),
         ap242Record("SI_UNIT", {ap242Enumeration("MILLI"), ap242Enumeration("METRE")})});
    const std::uint64_t angleUnit = builder_.add(
        {ap242Record("NAMED_UNIT", {step::Part21Value::derived({})}), ap242Record("PLANE_ANGLE_UNIT", {}),
         ap242Record("SI_UNIT", {step::Part21Value::unset({}), ap242Enumeration("RADIAN")})});
    const std::uint64_t uncertainty = add(
        "UNCERTAINTY_MEASURE_WITH_UNIT",
        {step::Part21Value::typed("LENGTH_MEASURE", ap242Real(context_.uncertainty), {}), ap242Reference(lengthUnit),
         ap242String("DISTANCE_ACCURACY_VALUE"), ap242String("")});
    const std::uint64_t geometricContext = builder_.add(
        {ap242Record("GEOMETRIC_REPRESENTATION_CONTEXT", {ap242Integer(3)}),
         ap242Record("GLOBAL_UNCERTAINTY_ASSIGNED_CONTEXT", {ap242ReferenceList({uncertainty})}),
         ap242Record("GLOBAL_UNIT_ASSIGNED_CONTEXT", {ap242ReferenceList({lengthUnit, angleUnit})}),
         ap242Record("REPRESENTATION_CONTEXT", {ap242String(""), ap242String("")})});

    std::vector<std::uint64_t> points;
    points.reserve(vertices.size());
    for (const topology::Vertex* vertex : vertices)
        points.push_back(geometry_.cartesianPoint(vertex->position).asReference());
    for (std::size_t i = 0; i < vertices.size(); ++i)
        vertexPoints_.emplace(vertices[i]->id, add("VERTEX_POINT", {ap242String(""), ap242Reference(points[i])}));

    // PCURVEs refer to their surface, so the surfaces carrying p-curves come
    // before the first edge.
    if (!brep_.storage.pCurves.empty()) {
        std::set<topology::SurfaceId> carrying;
        for (const topology::PCurve& pcurve : brep_.storage.pCurves) carrying.insert(pcurve.surface);
        for (const Ap242ExportFace& face : context_.faces)
            if (carrying.count(face.face->surface) != 0) writeSurface(face.face->surface);
    }
    pcurves_.begin();
    for (const Ap242ExportFace& face : context_.faces) faces_.emplace(face.face->id, writeFace(face));

    for (const topology::Shell* shell : context_.shells) {
        std::vector<std::uint64_t> shellFaces;
        shellFaces.reserve(shell->faces.size());
        for (const auto& face : shell->faces) shellFaces.push_back(writtenExportInstance(faces_, face));
        std::sort(shellFaces.begin(), shellFaces.end());
        shells_.emplace(shell->id, add(context_.openBody ? "OPEN_SHELL" : "CLOSED_SHELL",
                                       {ap242String(""), ap242ReferenceList(shellFaces)}));
    }
    std::vector<std::uint64_t> solids;
    for (const auto& bodyShells : context_.bodyShells) {
        const std::uint64_t outer = writtenExportInstance(shells_, bodyShells.front()->id);
        if (context_.openBody) {
            solids.push_back(add("SHELL_BASED_SURFACE_MODEL", {ap242String(""), ap242ReferenceList({outer})}));
            continue;
        }
        if (bodyShells.size() == 1) {
            solids.push_back(add("MANIFOLD_SOLID_BREP", {ap242String(""), ap242Reference(outer)}));
            continue;
        }
        std::vector<std::uint64_t> voids;
        for (std::size_t i = 1; i < bodyShells.size(); ++i)
            voids.push_back(add("ORIENTED_CLOSED_SHELL",
                                {ap242String(""), step::Part21Value::derived({}),
                                 ap242Reference(writtenExportInstance(shells_, bodyShells[i]->id)),
                                 ap242Logical(bodyShells[i]->outward)}));
        solids.push_back(
            add("BREP_WITH_VOIDS", {ap242String(""), ap242Reference(outer), ap242ReferenceList(voids)}));
    }
    const std::uint64_t representation =
        add(context_.openBody ? "MANIFOLD_SURFACE_SHAPE_REPRESENTATION" : "ADVANCED_BREP_SHAPE_REPRESENTATION",
            {ap242String(""), ap242ReferenceList(solids), ap242Reference(geometricContext)});
    add("SHAPE_DEFINITION_REPRESENTATION", {ap242Reference(definitionShape), ap242Reference(representation)});

    const auto placementInstances = [this](const geometry::Transform3& transform) {
        const std::uint64_t origin = add(
            "CARTESIAN_POINT", {ap242String(""), ap242Triple(transform.applyToPoint(geometry::Point3(0, 0, 0)))});
        const std::uint64_t axis = add(
            "DIRECTION", {ap242String(""), ap242Triple(transform.applyToDirection(geometry::Direction3(0, 0, 1)))});
        const std::uint64_t reference = add(
            "DIRECTION", {ap242String(""), ap242Triple(transform.applyToDirection(geometry::Direction3(1, 0, 0)))});
        return add("AXIS2_PLACEMENT_3D", {ap242String(""), ap242Reference(origin), ap242Reference(axis),
                                          ap242Reference(reference)});
    };
    const std::uint64_t from = placementInstances(geometry::Transform3::identity());
    const std::uint64_t to = placementInstances(context_.placement);
    const std::uint64_t transformation = add(
        "ITEM_DEFINED_TRANSFORMATION", {ap242String(""), ap242String(""), ap242Reference(from), ap242Reference(to)});
    const std::uint64_t placed = add("SHAPE_REPRESENTATION", {ap242String(""), ap242ReferenceList(solids),
                                                              ap242Reference(geometricContext)});
    builder_.add({ap242Record("REPRESENTATION_RELATIONSHIP", {ap242String(""), ap242String(""),
                                                              ap242Reference(representation), ap242Reference(placed)}),
                  ap242Record("REPRESENTATION_RELATIONSHIP_WITH_TRANSFORMATION", {ap242Reference(transformation)}),
                  ap242Record("SHAPE_REPRESENTATION_RELATIONSHIP", {})});
}

PreparedAp242Export& failWriting(PreparedAp242Export& prepared, Ap242ExportCode code, std::string message) {
    prepared.text.reset();
    ap242ProfileFailure(prepared.report, brepWriterCode(code), std::move(message));
    return prepared;
}

}  // namespace

PreparedAp242Export& writeAp242AdvancedBrep(const Ap242ExportContext& context, PreparedAp242Export& prepared,
                                            const std::vector<const topology::Vertex*>& vertices) {
    std::optional<step::Part21Graph> graph;
    try {
        step::Part21GraphBuilder builder;
        Ap242BrepGraphWriter(context, builder).write(vertices);
        step::Part21ParseResult finished = builder.finish();
        if (!finished.graph) {
            std::string message = finished.diagnostics.empty() ? std::string("Part 21 graph could not be finished")
                                                               : finished.diagnostics.front().message;
            return failWriting(prepared, Ap242ExportCode::graphFailed, std::move(message));
        }
        graph = std::move(finished.graph);
    } catch (const std::exception& error) {
        return failWriting(prepared, Ap242ExportCode::graphFailed, error.what());
    }
    try {
        if (auto refusal = verifyAp242ExportGraph(*graph, context.policy))
            return failWriting(prepared, Ap242ExportCode::verificationFailed, std::move(*refusal));
    } catch (const std::exception& error) {
        return failWriting(prepared, Ap242ExportCode::verificationFailed, error.what());
    }
    step::Part21WriteResult written = writePart21(*graph, {}, context.observer);
    if (!written.text) {
        const bool cancelled =
            !written.diagnostics.empty() && written.diagnostics.front().code == step::StepDiagnosticCode::cancelled;
        std::string message = written.diagnostics.empty() ? std::string("Part 21 serialization failed")
                                                           : written.diagnostics.front().message;
        return failWriting(prepared, cancelled ? Ap242ExportCode::cancelled : Ap242ExportCode::serializationFailed,
                           std::move(message));
    }
    prepared.text = std::move(written.text);
    prepared.report.succeeded = true;
    prepared.report.profile = std::string(context.profile);
    prepared.report.diagnostics.clear();
    return prepared;
}

}  // namespace morvi::application
