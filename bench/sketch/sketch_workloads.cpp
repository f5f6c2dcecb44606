#include "bench/sketch/sketch_workloads.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "document/refresh/fixed_constraint_anchors.h"
#include "document/sketch/joined_endpoints.h"

namespace morvi::bench {

namespace {

using document::SketchConstraintKind;
using document::SketchEntityId;
using document::SketchFeature;
using document::SketchReferencePart;
using document::SketchSelectionReference;
using geometry::ParameterPoint2;

class Builder {
public:
    SketchFeature sketch;

    SketchEntityId line(Corner a, Corner b) {
        const SketchEntityId id(1, next_++);
        sketch.entities.push_back(document::SketchLineEntity{id, {a.u, a.v}, {b.u, b.v}, false});
        return id;
    }
    SketchEntityId point(Corner p) {
        const SketchEntityId id(1, next_++);
        sketch.entities.push_back(document::SketchPointEntity{id, {p.u, p.v}, false});
        return id;
    }
    SketchEntityId arc(Corner centre, double radius, double start, double sweep) {
        const SketchEntityId id(1, next_++);
        sketch.entities.push_back(document::SketchArcEntity{id, {centre.u, centre.v}, radius, start, sweep, false});
        return id;
    }
    void join(SketchEntityId a, std::uint8_t endA, SketchEntityId b, std::uint8_t endB) {
        if (!document::joinSketchEndpoints(sketch, {a, endA}, {b, endB}))
            throw std::logic_error("bench sketch: ends do not meet");
    }
    void relate(SketchConstraintKind kind, std::vector<SketchSelectionReference> members) {
        document::SketchConstraint relation;
        relation.id = document::SketchConstraintId(2, next_++);
        relation.kind = kind;
        relation.members = std::move(members);
        if (kind == SketchConstraintKind::fixed)
            relation.anchors = document::fixedEntityPositions(sketch, relation.members.front());
        sketch.constraints.emplace_back(std::move(relation));
    }
    void dimension(std::vector<SketchSelectionReference> references, double value, const char* kind) {
        document::SketchDimension d;
        d.id = document::EntityId(3, next_++);
        d.references = std::move(references);
        d.value = value;
        d.kind = kind;
        sketch.dimensions.push_back(std::move(d));
    }

private:
    std::uint64_t next_ = 1;
};

SketchSelectionReference member(SketchEntityId id, SketchReferencePart part) {
    SketchSelectionReference reference;
    reference.entity = id;
    reference.part = part;
    return reference;
}

Corner pointAt(Corner centre, double radius, double angle) {
    return {centre.u + radius * std::cos(angle), centre.v + radius * std::sin(angle)};
}

}  // namespace

RectangleDraft rectangleDraft(std::size_t index) {
    const double u = 12.0 * static_cast<double>(index % 32);
    const double v = 10.0 * static_cast<double>(index / 32);
    const double skew = 0.05 * static_cast<double>(index % 7);
    return {{{u, v}, {u + 6.2, v + 0.3 + skew}, {u + 6.0 + skew, v + 4.4}, {u - 0.2, v + 4.1 - skew}},
            5.0 + 0.01 * static_cast<double>(index % 13),
            3.0 + 0.02 * static_cast<double>(index % 11)};
}

std::vector<ChainPiece> chainDraft(std::size_t pieces) {
    std::vector<ChainPiece> chain;
    Corner at{0, 0};
    double heading = 0.0;
    for (std::size_t i = 0; i < pieces; ++i) {
        const double length = 4.0 + 0.5 * static_cast<double>(i % 3);
        const double radius = 2.0 + 0.25 * static_cast<double>(i % 4);
        const double turn = (i % 2 == 0 ? 1.0 : -1.0) * 0.6;
        const Corner lineEnd{at.u + length * std::cos(heading), at.v + length * std::sin(heading)};
        // The centre lies on the side the arc turns to.
        const double side = heading + (turn > 0 ? std::numbers::pi / 2 : -std::numbers::pi / 2);
        const Corner centre = pointAt(lineEnd, radius, side);
        const double start = side + std::numbers::pi;
        ChainPiece piece{at,   lineEnd,       centre,       pointAt(centre, radius, start + turn), radius, start,
                         turn, length * 1.05, radius * 0.95};
        chain.push_back(piece);
        at = piece.arcEnd;
        heading += turn;
    }
    return chain;
}

std::vector<ArcPiece> arcChainDraft(std::size_t arcs) {
    std::vector<ArcPiece> chain;
    Corner centre{0, 0};
    double start = 0.0;
    for (std::size_t i = 0; i < arcs; ++i) {
        const double radius = 2.0 + 0.25 * static_cast<double>(i % 4);
        const double sweep = (i % 2 == 0 ? 1.0 : -1.0) * (0.7 + 0.1 * static_cast<double>(i % 3));
        const double chord = 2.0 * radius * std::sin(std::fabs(sweep) / 2.0);
        const ArcPiece piece{centre,           pointAt(centre, radius, start), pointAt(centre, radius, start + sweep),
                             radius,           start,
                             sweep,            radius * 0.98,
                             chord * 1.01};
        chain.push_back(piece);
        // The next centre lies beyond the end, so the two turn apart.
        const double next = 2.0 + 0.25 * static_cast<double>((i + 1) % 4);
        centre = pointAt(piece.end, next, start + sweep);
        start = start + sweep + std::numbers::pi;
    }
    return chain;
}

PolygonDraft polygonDraft(std::size_t sides) {
    const double n = static_cast<double>(sides);
    const double circumradius = 0.5 / std::sin(std::numbers::pi / n);
    PolygonDraft draft{{}, 1.0};
    for (std::size_t k = 0; k < sides; ++k) {
        const double angle = 2.0 * std::numbers::pi * static_cast<double>(k) / n - std::numbers::pi / 2;
        const double r = circumradius * (1.0 + 0.01 * static_cast<double>(k % 5) - 0.02);
        draft.corners.push_back({r * std::cos(angle), r * std::sin(angle)});
    }
    return draft;
}

SketchFeature rectanglesOfLines(std::size_t count) {
    Builder b;
    for (std::size_t i = 0; i < count; ++i) {
        const RectangleDraft draft = rectangleDraft(i);
        SketchEntityId sides[4];
        for (int k = 0; k < 4; ++k) sides[k] = b.line(draft.corners[k], draft.corners[(k + 1) % 4]);
        for (int k = 0; k < 4; ++k) b.join(sides[k], 2, sides[(k + 1) % 4], 1);
        b.relate(SketchConstraintKind::horizontal, {member(sides[0], SketchReferencePart::whole)});
        b.relate(SketchConstraintKind::vertical, {member(sides[1], SketchReferencePart::whole)});
        b.relate(SketchConstraintKind::horizontal, {member(sides[2], SketchReferencePart::whole)});
        b.relate(SketchConstraintKind::vertical, {member(sides[3], SketchReferencePart::whole)});
        b.relate(SketchConstraintKind::fixed, {member(sides[0], SketchReferencePart::start)});
        b.dimension({member(sides[0], SketchReferencePart::whole)}, draft.width, "linear");
        b.dimension({member(sides[1], SketchReferencePart::whole)}, draft.height, "linear");
    }
    return b.sketch;
}

SketchFeature rectanglesOfCorners(std::size_t count) {
    Builder b;
    for (std::size_t i = 0; i < count; ++i) {
        const RectangleDraft draft = rectangleDraft(i);
        SketchEntityId corners[4];
        for (int k = 0; k < 4; ++k) corners[k] = b.point(draft.corners[k]);
        auto at = [&](int k) { return member(corners[k], SketchReferencePart::start); };
        b.relate(SketchConstraintKind::horizontal, {at(0), at(1)});
        b.relate(SketchConstraintKind::vertical, {at(1), at(2)});
        b.relate(SketchConstraintKind::horizontal, {at(2), at(3)});
        b.relate(SketchConstraintKind::vertical, {at(3), at(0)});
        b.dimension({at(0), at(1)}, draft.width, "linear");
        b.dimension({at(1), at(2)}, draft.height, "linear");
    }
    return b.sketch;
}

SketchFeature tangentChain(std::size_t pieces) {
    Builder b;
    const std::vector<ChainPiece> chain = chainDraft(pieces);
    SketchEntityId previousArc;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const ChainPiece& piece = chain[i];
        // Each line starts exactly where the previous arc ended.
        const SketchEntityId line = b.line(piece.lineStart, piece.lineEnd);
        if (i > 0) {
            const auto& arc = std::get<document::SketchArcEntity>(*b.sketch.findEntity(previousArc));
            const ParameterPoint2 end = *document::sketchEntityEndPosition(arc, 2);
            std::get<document::SketchLineEntity>(*b.sketch.findEntity(line)).start = end;
            b.join(previousArc, 2, line, 1);
            b.relate(SketchConstraintKind::tangent,
                     {member(line, SketchReferencePart::whole), member(previousArc, SketchReferencePart::whole)});
        }
        const SketchEntityId arc = b.arc(piece.centre, piece.radius, piece.startAngle, piece.sweep);
        const ParameterPoint2 arcStart = *document::sketchEntityEndPosition(*b.sketch.findEntity(arc), 1);
        std::get<document::SketchLineEntity>(*b.sketch.findEntity(line)).end = arcStart;
        b.join(line, 2, arc, 1);
        b.relate(SketchConstraintKind::tangent,
                 {member(line, SketchReferencePart::whole), member(arc, SketchReferencePart::whole)});
        if (i == 0) {
            b.relate(SketchConstraintKind::fixed, {member(line, SketchReferencePart::start)});
            b.relate(SketchConstraintKind::horizontal, {member(line, SketchReferencePart::whole)});
        }
        b.dimension({member(line, SketchReferencePart::whole)}, piece.length, "linear");
        b.dimension({member(arc, SketchReferencePart::whole)}, piece.newRadius, "radius");
        previousArc = arc;
    }
    return b.sketch;
}

SketchFeature arcChain(std::size_t arcs, bool asDrawn) {
    Builder b;
    SketchEntityId previous;
    std::size_t index = 0;
    for (const ArcPiece& piece : arcChainDraft(arcs)) {
        const SketchEntityId arc = b.arc(piece.centre, piece.radius, piece.startAngle, piece.sweep);
        if (index++ == 0) {
            b.relate(SketchConstraintKind::fixed, {member(arc, SketchReferencePart::centre)});
            b.relate(SketchConstraintKind::horizontal,
                     {member(arc, SketchReferencePart::centre), member(arc, SketchReferencePart::start)});
        } else {
            b.relate(SketchConstraintKind::coincident,
                     {member(previous, SketchReferencePart::end), member(arc, SketchReferencePart::start)});
            b.relate(SketchConstraintKind::tangent,
                     {member(previous, SketchReferencePart::whole), member(arc, SketchReferencePart::whole)});
        }
        const double chord = std::hypot(piece.end.u - piece.start.u, piece.end.v - piece.start.v);
        b.dimension({member(arc, SketchReferencePart::whole)}, asDrawn ? piece.radius : piece.newRadius, "radius");
        b.dimension({member(arc, SketchReferencePart::start), member(arc, SketchReferencePart::end)},
                    asDrawn ? chord : piece.newChord, "linear");
        previous = arc;
    }
    return b.sketch;
}

SketchFeature equalSidedPolygon(std::size_t sides) {
    Builder b;
    const PolygonDraft draft = polygonDraft(sides);
    std::vector<SketchEntityId> lines;
    for (std::size_t k = 0; k < sides; ++k) lines.push_back(b.line(draft.corners[k], draft.corners[(k + 1) % sides]));
    for (std::size_t k = 0; k < sides; ++k) b.join(lines[k], 2, lines[(k + 1) % sides], 1);
    b.relate(SketchConstraintKind::fixed, {member(lines[0], SketchReferencePart::start)});
    b.relate(SketchConstraintKind::horizontal, {member(lines[0], SketchReferencePart::whole)});
    for (std::size_t k = 1; k < sides; ++k)
        b.relate(SketchConstraintKind::equal,
                 {member(lines[k], SketchReferencePart::whole), member(lines[k - 1], SketchReferencePart::whole)});
    b.dimension({member(lines[0], SketchReferencePart::whole)}, draft.side, "linear");
    return b.sketch;
}

}  // namespace morvi::bench
