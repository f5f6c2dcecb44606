#include "topology/features/taper/taper_walls.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace morvi::topology {

namespace {

using geometry::ParameterPoint2;

constexpr double kTaperWallQuarterTurn = std::numbers::pi / 2.0;

std::size_t quarterTurnsIn(double span) { return static_cast<std::size_t>(std::ceil(span / kTaperWallQuarterTurn)); }

// One level's run of an offset arc.
struct TaperArcRange {
    double start;
    double end;
    double radius;
};

bool cutsInsideEveryLevel(const std::vector<double>& cuts, const std::vector<TaperArcRange>& ranges,
                          std::int32_t orientation, double angularTolerance) {
    for (const double cut : cuts) {
        for (const TaperArcRange& range : ranges) {
            if (!(orientation * (cut - range.start) > angularTolerance) ||
                !(orientation * (range.end - cut) > angularTolerance))
                return false;
        }
    }
    return true;
}

// Even cuts over the angles every level's arc covers.
std::vector<double> cutsInSharedRange(const std::vector<TaperArcRange>& ranges, std::int32_t orientation) {
    double from = ranges.front().start;
    double to = ranges.front().end;
    for (const TaperArcRange& range : ranges) {
        from = orientation > 0 ? std::max(from, range.start) : std::min(from, range.start);
        to = orientation > 0 ? std::min(to, range.end) : std::max(to, range.end);
    }
    const double span = (to - from) * orientation;
    if (!(span > 0.0) || quarterTurnsIn(span) <= 1) return {};
    const std::size_t q = quarterTurnsIn(span);
    std::vector<double> cuts;
    for (std::size_t k = 1; k < q; ++k)
        cuts.push_back(from + (to - from) * static_cast<double>(k) / static_cast<double>(q));
    return cuts;
}

ParameterPoint2 pointOnTaperArc(const ParameterPoint2& centre, double radius, double angle) {
    return ParameterPoint2(centre.u + radius * std::cos(angle), centre.v + radius * std::sin(angle));
}

void appendArcWalls(const TaperPieceLoop& base, std::size_t c, const std::vector<std::vector<TaperPiece>>& levelLoops,
                    double angularTolerance, std::vector<TaperWall>& walls) {
    const TaperPiece& arc = base.pieces[c];
    const std::int32_t orientation = arc.sweep > 0.0 ? 1 : -1;
    std::vector<TaperArcRange> ranges;
    for (const std::vector<TaperPiece>& level : levelLoops) {
        const TaperPiece& piece = level[c];
        ranges.push_back({piece.startAngle, piece.startAngle + piece.sweep, piece.radius});
    }
    std::vector<double> cuts;
    if (!base.fullCircle) {
        const std::size_t q = std::max<std::size_t>(1, quarterTurnsIn(std::fabs(arc.sweep)));
        for (std::size_t i = 1; i < q; ++i)
            cuts.push_back(arc.startAngle + arc.sweep * static_cast<double>(i) / static_cast<double>(q));
        if (!cutsInsideEveryLevel(cuts, ranges, orientation, angularTolerance))
            cuts = cutsInSharedRange(ranges, orientation);
    }
    for (std::size_t part = 0; part <= cuts.size(); ++part) {
        TaperWall wall;
        wall.pieceIndex = c;
        wall.isArc = true;
        wall.fullCircle = base.fullCircle;
        wall.centre = arc.centre;
        wall.orientation = orientation;
        for (const TaperArcRange& range : ranges) {
            const double from = part == 0 ? range.start : cuts[part - 1];
            const double to = part == cuts.size() ? range.end : cuts[part];
            wall.startAngles.push_back(from);
            wall.endAngles.push_back(to);
            wall.radii.push_back(range.radius);
            wall.startPoints.push_back(pointOnTaperArc(arc.centre, range.radius, from));
        }
        walls.push_back(std::move(wall));
    }
}

}  // namespace

std::vector<TaperWall> taperWalls(const TaperPieceLoop& base, const std::vector<std::vector<TaperPiece>>& levelLoops,
                                  double angularTolerance) {
    std::vector<TaperWall> walls;
    for (std::size_t c = 0; c < base.pieces.size(); ++c) {
        if (base.pieces[c].isArc) {
            appendArcWalls(base, c, levelLoops, angularTolerance, walls);
            continue;
        }
        TaperWall wall;
        wall.pieceIndex = c;
        for (const std::vector<TaperPiece>& level : levelLoops) wall.startPoints.push_back(level[c].startPoint());
        walls.push_back(std::move(wall));
    }
    return walls;
}

}  // namespace morvi::topology
