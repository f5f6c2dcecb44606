#include "topology/encoding/brep_encoding.h"

#include <stdexcept>
#include <string>

#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"
#include "topology/encoding/geometry_records.h"

namespace morvi::topology {

namespace {

// The least bytes a record of each table can take, so that a table count is
// never turned into a reservation larger than the input could fill.
constexpr std::size_t smallestCurveRecord = 35;
constexpr std::size_t smallestSurfaceRecord = 37;
constexpr std::size_t vertexRecord = 41;
constexpr std::size_t edgeRecord = 66;
constexpr std::size_t edgeUseRecord = 34;
constexpr std::size_t smallestPCurveRecord = 58;
constexpr std::size_t smallestLoopRecord = 21;
constexpr std::size_t faceBoundRecord = 35;
constexpr std::size_t smallestFaceRecord = 38;
constexpr std::size_t smallestShellRecord = 23;
constexpr std::size_t smallestBodyRecord = 22;

void writeRecord(BrepByteWriter& out, const Vertex& vertex, const ModelDocumentLimits&) {
    out.putId(vertex.id);
    out.putPoint(vertex.position);
    out.putStepInstance(vertex.stepInstance);
}

void writeRecord(BrepByteWriter& out, const Edge& edge, const ModelDocumentLimits&) {
    out.putId(edge.id);
    out.putId(edge.curve);
    out.putId(edge.start);
    out.putId(edge.end);
    out.putFlag(edge.sameSense);
    out.putStepInstance(edge.stepInstance);
}

void writeRecord(BrepByteWriter& out, const EdgeUse& use, const ModelDocumentLimits&) {
    out.putId(use.id);
    out.putId(use.edge);
    out.putFlag(use.orientation);
    out.putStepInstance(use.stepInstance);
}

void writeRecord(BrepByteWriter& out, const PCurve& pCurve, const ModelDocumentLimits& limits) {
    out.putId(pCurve.id);
    out.putId(pCurve.edge);
    out.putId(pCurve.surface);
    out.putU64(pCurve.occurrence);
    writePCurveRecord(out, pCurve.curve, limits);
    out.putStepInstance(pCurve.stepInstance);
}

void writeRecord(BrepByteWriter& out, const Loop& loop, const ModelDocumentLimits& limits) {
    out.putId(loop.id);
    out.putIds(loop.edgeUses, limits);
    out.putStepInstance(loop.stepInstance);
}

void writeRecord(BrepByteWriter& out, const FaceBound& bound, const ModelDocumentLimits&) {
    out.putId(bound.id);
    out.putId(bound.loop);
    out.putU8(static_cast<std::uint8_t>(static_cast<std::uint32_t>(bound.role) & 0xFFU));
    out.putFlag(bound.orientation);
    out.putStepInstance(bound.stepInstance);
}

void writeRecord(BrepByteWriter& out, const Face& face, const ModelDocumentLimits& limits) {
    out.putId(face.id);
    out.putId(face.surface);
    out.putIds(face.bounds, limits);
    out.putFlag(face.sameSense);
    out.putStepInstance(face.stepInstance);
}

void writeRecord(BrepByteWriter& out, const Shell& shell, const ModelDocumentLimits& limits) {
    out.putId(shell.id);
    out.putIds(shell.faces, limits);
    out.putU8(static_cast<std::uint8_t>(static_cast<std::uint32_t>(shell.role) & 0xFFU));
    out.putFlag(shell.outward);
    out.putStepInstance(shell.stepInstance);
}

void writeRecord(BrepByteWriter& out, const Body& body, const ModelDocumentLimits& limits) {
    out.putId(body.id);
    out.putIds(body.shells, limits);
    out.putFlag(body.solid);
    out.putStepInstance(body.stepInstance);
}

void writeRecord(BrepByteWriter& out, const geometry::AnalyticCurve& curve, const ModelDocumentLimits& limits) {
    writeCurveRecord(out, curve, limits);
}

void writeRecord(BrepByteWriter& out, const geometry::AnalyticSurface& surface, const ModelDocumentLimits& limits) {
    writeSurfaceRecord(out, surface, limits);
}

template <class Record>
void writeTable(BrepByteWriter& out, const std::vector<Record>& table, const ModelDocumentLimits& limits) {
    out.putCount(table.size(), limits.maxTableRows);
    for (const Record& record : table) writeRecord(out, record, limits);
}

Vertex readVertex(BrepByteReader& in, const ModelDocumentLimits&) {
    Vertex vertex{in.readId<geometry::VertexIdTag>(), in.readPoint(), std::nullopt};
    vertex.stepInstance = in.readStepInstance();
    return vertex;
}

Edge readEdge(BrepByteReader& in, const ModelDocumentLimits&) {
    Edge edge;
    edge.id = in.readId<geometry::EdgeIdTag>();
    edge.curve = in.readId<geometry::CurveIdTag>();
    edge.start = in.readId<geometry::VertexIdTag>();
    edge.end = in.readId<geometry::VertexIdTag>();
    edge.sameSense = in.readFlag();
    edge.stepInstance = in.readStepInstance();
    return edge;
}

EdgeUse readEdgeUse(BrepByteReader& in, const ModelDocumentLimits&) {
    EdgeUse use;
    use.id = in.readId<geometry::EdgeUseIdTag>();
    use.edge = in.readId<geometry::EdgeIdTag>();
    use.orientation = in.readFlag();
    use.stepInstance = in.readStepInstance();
    return use;
}

PCurve readPCurve(BrepByteReader& in, const ModelDocumentLimits& limits) {
    const auto id = in.readId<geometry::PCurveIdTag>();
    const auto edge = in.readId<geometry::EdgeIdTag>();
    const auto surface = in.readId<geometry::SurfaceIdTag>();
    const std::uint64_t occurrence = in.readU64();
    geometry::ParametricCurve curve = readPCurveRecord(in, limits);
    PCurve pCurve{id, edge, surface, occurrence, std::move(curve), std::nullopt};
    pCurve.stepInstance = in.readStepInstance();
    return pCurve;
}

Loop readLoop(BrepByteReader& in, const ModelDocumentLimits& limits) {
    Loop loop;
    loop.id = in.readId<geometry::LoopIdTag>();
    loop.edgeUses = in.readIds<geometry::EdgeUseIdTag>(limits);
    loop.stepInstance = in.readStepInstance();
    return loop;
}

FaceBound readFaceBound(BrepByteReader& in, const ModelDocumentLimits&) {
    FaceBound bound;
    bound.id = in.readId<geometry::FaceBoundIdTag>();
    bound.loop = in.readId<geometry::LoopIdTag>();
    bound.role = static_cast<FaceBoundRole>(std::uint32_t{in.readU8()});
    bound.orientation = in.readFlag();
    bound.stepInstance = in.readStepInstance();
    return bound;
}

Face readFace(BrepByteReader& in, const ModelDocumentLimits& limits) {
    Face face;
    face.id = in.readId<geometry::FaceIdTag>();
    face.surface = in.readId<geometry::SurfaceIdTag>();
    face.bounds = in.readIds<geometry::FaceBoundIdTag>(limits);
    face.sameSense = in.readFlag();
    face.stepInstance = in.readStepInstance();
    return face;
}

Shell readShell(BrepByteReader& in, const ModelDocumentLimits& limits) {
    Shell shell;
    shell.id = in.readId<geometry::ShellIdTag>();
    shell.faces = in.readIds<geometry::FaceIdTag>(limits);
    shell.role = static_cast<ShellRole>(std::uint32_t{in.readU8()});
    shell.outward = in.readFlag();
    shell.stepInstance = in.readStepInstance();
    return shell;
}

Body readBody(BrepByteReader& in, const ModelDocumentLimits& limits) {
    Body body;
    body.id = in.readId<geometry::BodyIdTag>();
    body.shells = in.readIds<geometry::ShellIdTag>(limits);
    body.solid = in.readFlag();
    body.stepInstance = in.readStepInstance();
    return body;
}

template <class Record, class ReadOne>
void readTable(BrepByteReader& in, const ModelDocumentLimits& limits, std::size_t smallestRecord,
               std::vector<Record>& table, ReadOne readOne) {
    const std::uint32_t count = in.readCount(limits.maxTableRows);
    table.reserve(in.affordable(count, smallestRecord));
    for (std::uint32_t i = 0; i < count; ++i) table.push_back(readOne(in, limits));
}

}  // namespace

void writeBrepTables(BrepByteWriter& out, const Brep& brep, const ModelDocumentLimits& limits) {
    const BrepStorage& s = brep.storage;
    writeTable(out, s.curves, limits);
    writeTable(out, s.surfaces, limits);
    writeTable(out, s.vertices, limits);
    writeTable(out, s.edges, limits);
    writeTable(out, s.edgeUses, limits);
    writeTable(out, s.pCurves, limits);
    writeTable(out, s.loops, limits);
    writeTable(out, s.faceBounds, limits);
    writeTable(out, s.faces, limits);
    writeTable(out, s.shells, limits);
    writeTable(out, s.bodies, limits);
}

BrepStorage readBrepTables(BrepByteReader& in, const ModelDocumentLimits& limits) {
    BrepStorage s;
    const std::uint32_t curveCount = in.readCount(limits.maxTableRows);
    s.curves.reserve(in.affordable(curveCount, smallestCurveRecord));
    for (std::uint32_t i = 0; i < curveCount; ++i) {
        try {
            s.curves.push_back(readCurveRecord(in, limits));
        } catch (const std::exception& error) {
            throw std::invalid_argument("Curve " + std::to_string(i) + " could not be restored: " + error.what());
        }
    }
    readTable(in, limits, smallestSurfaceRecord, s.surfaces, readSurfaceRecord);
    readTable(in, limits, vertexRecord, s.vertices, readVertex);
    readTable(in, limits, edgeRecord, s.edges, readEdge);
    readTable(in, limits, edgeUseRecord, s.edgeUses, readEdgeUse);
    readTable(in, limits, smallestPCurveRecord, s.pCurves, readPCurve);
    readTable(in, limits, smallestLoopRecord, s.loops, readLoop);
    readTable(in, limits, faceBoundRecord, s.faceBounds, readFaceBound);
    readTable(in, limits, smallestFaceRecord, s.faces, readFace);
    readTable(in, limits, smallestShellRecord, s.shells, readShell);
    readTable(in, limits, smallestBodyRecord, s.bodies, readBody);
    return s;
}

std::vector<std::uint8_t> encodeBrep(const Brep& brep, const ModelDocumentLimits& limits) {
    BrepByteWriter out;
    writeBrepTables(out, brep, limits);
    return out.takeBytes();
}

}  // namespace morvi::topology
