#include "document/sketch/text/stroke_outline.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>

#include "geometry/primitives/two_pi.h"

namespace morvi::document {

namespace {

constexpr double kPenHalfWidth = 0.5;
constexpr double kOnPiece = 1e-7;         // points on pieces, tangency
constexpr double kShortest = 1e-6;        // turns, lengths too short to keep
constexpr double kTouchingEnd = 1e-5;     // stroke ends that touch a segment
constexpr double kSideProbe = 0.001;
constexpr double kLoopEndMatch = 9.999999999999999e-6;  // just below 1e-5
constexpr double kTurnBackLimit = 3.1405926535897932;   // pi - 0.001
constexpr double kPi = std::numbers::pi;

[[noreturn]] void outlineError(const std::string& message) {
    throw std::logic_error("sketch text font: " + message);
}

[[noreturn]] void glyphLoopError(const char* message, unsigned char character) {
    outlineError(std::string(message) + " in the glyph '" + static_cast<char>(character) + "'");
}

GlyphPoint plus(const GlyphPoint& a, const GlyphPoint& b) { return {a.x + b.x, a.y + b.y}; }
GlyphPoint minus(const GlyphPoint& a, const GlyphPoint& b) { return {a.x - b.x, a.y - b.y}; }
GlyphPoint times(double s, const GlyphPoint& a) { return {s * a.x, s * a.y}; }
double dot(const GlyphPoint& a, const GlyphPoint& b) { return a.x * b.x + a.y * b.y; }
double cross(const GlyphPoint& a, const GlyphPoint& b) { return a.x * b.y - a.y * b.x; }
double length(const GlyphPoint& a) { return std::hypot(a.x, a.y); }
GlyphPoint unit(const GlyphPoint& a) { return times(1.0 / length(a), a); }
GlyphPoint leftNormal(const GlyphPoint& t) { return {-t.y, t.x}; }
GlyphPoint rightNormal(const GlyphPoint& t) { return {t.y, -t.x}; }
double angleOf(const GlyphPoint& v) { return std::atan2(v.y, v.x); }
GlyphPoint onCircle(const GlyphPoint& centre, double radius, double angle) {
    return {centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)};
}
double positiveRemainder(double angle) {
    double r = std::fmod(angle, geometry::twoPi);
    if (r < 0.0) r += geometry::twoPi;
    return r;
}

// Tangent of a stroke segment at its start or end (an arc's runs with its
// signed sweep).
GlyphPoint tangentAt(const GlyphSegment& s, bool atEnd) {
    if (!s.isArc) return unit(minus(s.end, s.start));
    const double a = atEnd ? s.startAngle + s.sweep : s.startAngle;
    const GlyphPoint t{-std::sin(a), std::cos(a)};
    return s.sweep > 0.0 ? t : times(-1.0, t);
}

double distanceToStrokeSegment(const GlyphPoint& p, const GlyphSegment& s) {
    if (!s.isArc) {
        const GlyphPoint d = minus(s.end, s.start);
        const double lengthSquared = dot(d, d);
        const double t = lengthSquared > 0.0 ? std::clamp(dot(minus(p, s.start), d) / lengthSquared, 0.0, 1.0) : 0.0;
        return length(minus(p, plus(s.start, times(t, d))));
    }
    const double phi = angleOf(minus(p, s.centre));
    const double g = positiveRemainder(s.sweep > 0.0 ? phi - s.startAngle : s.startAngle - phi);
    if (std::fabs(s.sweep) >= g) return std::fabs(length(minus(p, s.centre)) - s.radius);
    return std::min(length(minus(p, s.start)), length(minus(p, s.end)));
}

GlyphSegment linePiece(const GlyphPoint& start, const GlyphPoint& end) {
    GlyphSegment piece;
    piece.start = start;
    piece.end = end;
    return piece;
}

// An arc piece: always counter-clockwise.
GlyphSegment arcPiece(const GlyphPoint& centre, double radius, double startAngle, double sweep) {
    GlyphSegment piece;
    piece.isArc = true;
    piece.centre = centre;
    piece.radius = radius;
    piece.startAngle = startAngle;
    piece.sweep = sweep;
    piece.start = onCircle(centre, radius, startAngle);
    piece.end = onCircle(centre, radius, startAngle + sweep);
    return piece;
}

double pieceLength(const GlyphSegment& piece) {
    return piece.isArc ? piece.sweep * piece.radius : length(minus(piece.end, piece.start));
}

GlyphPoint pointOnPiece(const GlyphSegment& piece, double s) {
    if (!piece.isArc) return plus(piece.start, times(s, minus(piece.end, piece.start)));
    return onCircle(piece.centre, piece.radius, piece.startAngle + s * piece.sweep);
}

std::optional<double> parameterOnPiece(const GlyphSegment& piece, const GlyphPoint& p) {
    if (!piece.isArc) {
        const double l = pieceLength(piece);
        const double q = dot(minus(p, piece.start), unit(minus(piece.end, piece.start)));
        if (q < -kOnPiece || q > l + kOnPiece) return std::nullopt;
        return std::clamp(q / l, 0.0, 1.0);
    }
    const double tau = kOnPiece / piece.radius;
    double t = positiveRemainder(angleOf(minus(p, piece.centre)) - piece.startAngle);
    if (t > piece.sweep + tau) {
        if (t < geometry::twoPi - tau) return std::nullopt;
        t = 0.0;
    }
    return std::clamp(t / piece.sweep, 0.0, 1.0);
}

bool strictlyInside(const GlyphSegment& piece, const GlyphPoint& p) {
    const std::optional<double> s = parameterOnPiece(piece, p);
    const double l = pieceLength(piece);
    return s && *s * l > kShortest && (1.0 - *s) * l > kShortest;
}

// The two offsets of every segment, the round joins on the outer side of
// every corner and the round caps of open ends.
std::vector<GlyphSegment> offsetPieces(const std::vector<GlyphStroke>& strokes) {
    std::vector<GlyphSegment> pieces;
    for (std::size_t k = 0; k < strokes.size(); ++k) {
        const GlyphStroke& stroke = strokes[k];
        const std::vector<GlyphSegment>& segments = stroke.segments;
        for (const GlyphSegment& s : segments) {
            if (!s.isArc) {
                const GlyphPoint n = times(kPenHalfWidth, leftNormal(unit(minus(s.end, s.start))));
                pieces.push_back(linePiece(plus(s.start, n), plus(s.end, n)));
                pieces.push_back(linePiece(minus(s.start, n), minus(s.end, n)));
                continue;
            }
            const double start = s.sweep > 0.0 ? s.startAngle : s.startAngle + s.sweep;
            const double sweep = std::fabs(s.sweep);
            const double inner = s.radius - kPenHalfWidth, outer = s.radius + kPenHalfWidth;
            pieces.push_back(arcPiece(s.centre, s.sweep > 0.0 ? inner : outer, start, sweep));
            pieces.push_back(arcPiece(s.centre, s.sweep > 0.0 ? outer : inner, start, sweep));
        }
        const std::size_t joins = stroke.closed ? segments.size() : (segments.empty() ? 0 : segments.size() - 1);
        for (std::size_t i = 0; i < joins; ++i) {
            const GlyphSegment& before = segments[i];
            const GlyphPoint t1 = tangentAt(before, true);
            const GlyphPoint t2 = tangentAt(segments[(i + 1) % segments.size()], false);
            const double phi = std::atan2(cross(t1, t2), dot(t1, t2));
            if (std::fabs(phi) < kShortest) continue;
            if (std::fabs(phi) > kTurnBackLimit) outlineError("a stroke turns back on itself");
            const double start = phi > 0.0 ? angleOf(rightNormal(t1)) : angleOf(leftNormal(t1)) + phi;
            pieces.push_back(arcPiece(before.end, kPenHalfWidth, start, std::fabs(phi)));
        }
        if (stroke.closed || segments.empty()) continue;
        // An end that lies on another segment is covered by that segment's
        // ink and gets no cap.
        const auto touchesOther = [&](const GlyphPoint& p, std::size_t ownSegment) {
            for (std::size_t other = 0; other < strokes.size(); ++other) {
                for (std::size_t i = 0; i < strokes[other].segments.size(); ++i) {
                    if (other == k && i == ownSegment) continue;
                    if (distanceToStrokeSegment(p, strokes[other].segments[i]) < kTouchingEnd) return true;
                }
            }
            return false;
        };
        if (!touchesOther(stroke.start, 0))
            pieces.push_back(
                arcPiece(stroke.start, kPenHalfWidth, angleOf(leftNormal(tangentAt(segments.front(), false))), kPi));
        if (!touchesOther(segments.back().end, segments.size() - 1))
            pieces.push_back(arcPiece(segments.back().end, kPenHalfWidth,
                                      angleOf(rightNormal(tangentAt(segments.back(), true))), kPi));
    }
    return pieces;
}

std::vector<GlyphPoint> lineLineCrossings(const GlyphSegment& a, const GlyphSegment& b) {
    const GlyphPoint u1 = unit(minus(a.end, a.start));
    const GlyphPoint u2 = unit(minus(b.end, b.start));
    const double denominator = cross(u1, u2);
    if (std::fabs(denominator) < 1e-12) {
        if (std::fabs(cross(u1, minus(b.start, a.start))) < kOnPiece) {
            const double p0 = dot(minus(b.start, a.start), u1);
            const double p1 = dot(minus(b.end, a.start), u1);
            const double from = std::max(0.0, std::min(p0, p1));
            const double to = std::min(pieceLength(a), std::max(p0, p1));
            if (to - from > kShortest) outlineError("two strokes' edges lie on one line");
        }
        return {};
    }
    const double s = cross(minus(b.start, a.start), u2) / denominator;
    return {plus(a.start, times(s, u1))};
}

std::vector<GlyphPoint> arcArcCrossings(const GlyphSegment& a, const GlyphSegment& b) {
    const double d = length(minus(b.centre, a.centre));
    if (d < kOnPiece) {
        const bool overlapping =
            std::fabs(a.radius - b.radius) < kOnPiece &&
            (strictlyInside(a, pointOnPiece(b, 0.5)) || strictlyInside(b, pointOnPiece(a, 0.5)) ||
             strictlyInside(a, b.start) || strictlyInside(a, b.end));
        if (overlapping) outlineError("two strokes' edges lie on one circle");
        return {};
    }
    const GlyphPoint u = times(1.0 / d, minus(b.centre, a.centre));
    if (std::fabs(d - (a.radius + b.radius)) < kOnPiece) return {plus(a.centre, times(a.radius, u))};
    if (std::fabs(d - std::fabs(a.radius - b.radius)) < kOnPiece)
        return {plus(a.centre, times(b.radius < a.radius ? a.radius : -a.radius, u))};
    if (!(std::fabs(a.radius - b.radius) < d && d < a.radius + b.radius)) return {};
    const double along = (a.radius * a.radius + d * d - b.radius * b.radius) / (2.0 * d);
    const double h = std::sqrt(std::max(a.radius * a.radius - along * along, 0.0));
    const GlyphPoint foot = plus(a.centre, times(along, u));
    const GlyphPoint across = times(h, leftNormal(u));
    return {plus(foot, across), minus(foot, across)};
}

std::vector<GlyphPoint> lineArcCrossings(const GlyphSegment& line, const GlyphSegment& arc) {
    const GlyphPoint u = unit(minus(line.end, line.start));
    const GlyphPoint foot = plus(line.start, times(dot(minus(arc.centre, line.start), u), u));
    const double e = length(minus(arc.centre, foot));
    if (std::fabs(e - arc.radius) < kOnPiece) return {foot};
    if (e >= arc.radius) return {};
    const double m = std::sqrt(arc.radius * arc.radius - e * e);
    return {plus(foot, times(m, u)), minus(foot, times(m, u))};
}

std::vector<GlyphPoint> pieceCrossings(const GlyphSegment& a, const GlyphSegment& b) {
    if (!a.isArc && !b.isArc) return lineLineCrossings(a, b);
    if (a.isArc && b.isArc) return arcArcCrossings(a, b);
    return a.isArc ? lineArcCrossings(b, a) : lineArcCrossings(a, b);
}

struct OutlineRun {
    std::size_t piece = 0;
    double from = 0.0;
    double to = 1.0;
};

class InkTest {
public:
    explicit InkTest(const std::vector<GlyphStroke>& strokes) : strokes_(strokes) {}

    bool inked(const GlyphPoint& p) const {
        for (const GlyphStroke& stroke : strokes_) {
            if (stroke.segments.empty() && length(minus(p, stroke.start)) < kPenHalfWidth) return true;
            for (const GlyphSegment& s : stroke.segments) {
                if (distanceToStrokeSegment(p, s) < kPenHalfWidth) return true;
            }
        }
        return false;
    }

private:
    const std::vector<GlyphStroke>& strokes_;
};

// The intervals of each piece that separate ink from paper, merged into
// runs.
std::vector<OutlineRun> boundaryRuns(const std::vector<GlyphSegment>& pieces,
                                     const std::vector<std::vector<double>>& cuts, const InkTest& ink) {
    std::vector<OutlineRun> runs;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const GlyphSegment& piece = pieces[i];
        const double l = pieceLength(piece);
        std::vector<double> values = cuts[i];
        values.push_back(0.0);
        values.push_back(1.0);
        std::sort(values.begin(), values.end());
        std::vector<double> breaks{0.0};
        for (const double v : values) {
            if ((v - breaks.back()) * l > kShortest && (1.0 - v) * l > kShortest) breaks.push_back(v);
        }
        breaks.push_back(1.0);
        std::optional<OutlineRun> open;
        for (std::size_t k = 0; k + 1 < breaks.size(); ++k) {
            const double middle = (breaks[k] + breaks[k + 1]) / 2.0;
            const GlyphPoint m = pointOnPiece(piece, middle);
            const GlyphPoint n = piece.isArc ? unit(minus(m, piece.centre))
                                             : leftNormal(unit(minus(piece.end, piece.start)));
            const bool boundary = ink.inked(plus(m, times(kSideProbe, n))) != ink.inked(minus(m, times(kSideProbe, n)));
            if (boundary) {
                if (!open) open = OutlineRun{i, breaks[k], breaks[k + 1]};
                open->to = breaks[k + 1];
            } else if (open) {
                runs.push_back(*open);
                open.reset();
            }
        }
        if (open) runs.push_back(*open);
    }
    return runs;
}

GlyphSegment travelled(const GlyphSegment& piece, const OutlineRun& run, bool forwards) {
    const double a = forwards ? run.from : run.to;
    const double b = forwards ? run.to : run.from;
    GlyphSegment segment;
    segment.start = pointOnPiece(piece, a);
    segment.end = pointOnPiece(piece, b);
    if (piece.isArc) {
        segment.isArc = true;
        segment.centre = piece.centre;
        segment.radius = piece.radius;
        segment.startAngle = piece.startAngle + a * piece.sweep;
        segment.sweep = (b - a) * piece.sweep;
    }
    return segment;
}

std::vector<std::vector<GlyphSegment>> chainRuns(const std::vector<GlyphSegment>& pieces,
                                                 const std::vector<OutlineRun>& runs, unsigned char character) {
    // End 2r is run r's start, 2r + 1 its end.
    std::vector<GlyphPoint> ends;
    for (const OutlineRun& run : runs) {
        ends.push_back(pointOnPiece(pieces[run.piece], run.from));
        ends.push_back(pointOnPiece(pieces[run.piece], run.to));
    }
    std::vector<std::size_t> partner(ends.size());
    for (std::size_t e = 0; e < ends.size(); ++e) {
        std::size_t matches = 0;
        for (std::size_t other = 0; other < ends.size(); ++other) {
            if (other == e || !(length(minus(ends[e], ends[other])) < kLoopEndMatch)) continue;
            partner[e] = other;
            ++matches;
        }
        if (matches != 1) glyphLoopError("an outline does not close", character);
    }
    std::vector<std::vector<GlyphSegment>> loops;
    std::vector<bool> used(runs.size(), false);
    for (std::size_t first = 0; first < runs.size(); ++first) {
        if (used[first]) continue;
        std::vector<GlyphSegment> loop;
        std::size_t entered = 2 * first;  // the end through which the current run is entered
        while (!used[entered / 2]) {
            const std::size_t run = entered / 2;
            const bool forwards = entered % 2 == 0;
            loop.push_back(travelled(pieces[runs[run].piece], runs[run], forwards));
            used[run] = true;
            const std::size_t leaving = forwards ? 2 * run + 1 : 2 * run;
            entered = partner[leaving];
        }
        if (entered != 2 * first) glyphLoopError("an outline does not return to its start", character);
        loops.push_back(std::move(loop));
    }
    return loops;
}

void shiftOntoTheInk(GlyphSegment& segment) {
    const GlyphPoint shift{kPenHalfWidth, kPenHalfWidth};
    segment.start = plus(segment.start, shift);
    segment.end = plus(segment.end, shift);
    segment.centre = plus(segment.centre, shift);
}

}  // namespace

GlyphOutline strokeOutline(const std::vector<GlyphStroke>& strokes, unsigned char character, double width) {
    const std::vector<GlyphSegment> pieces = offsetPieces(strokes);
    std::vector<std::vector<double>> cuts(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        for (std::size_t j = i + 1; j < pieces.size(); ++j) {
            for (const GlyphPoint& p : pieceCrossings(pieces[i], pieces[j])) {
                const std::optional<double> si = parameterOnPiece(pieces[i], p);
                const std::optional<double> sj = parameterOnPiece(pieces[j], p);
                if (!si || !sj) continue;
                cuts[i].push_back(*si);
                cuts[j].push_back(*sj);
            }
        }
    }
    GlyphOutline outline;
    outline.loops = chainRuns(pieces, boundaryRuns(pieces, cuts, InkTest(strokes)), character);
    for (const GlyphStroke& stroke : strokes) {
        if (!stroke.segments.empty()) continue;
        GlyphSegment dot;
        dot.isArc = true;
        dot.isFullCircle = true;
        dot.centre = stroke.start;
        dot.radius = kPenHalfWidth;
        dot.start = dot.end = {stroke.start.x + kPenHalfWidth, stroke.start.y};
        dot.startAngle = 0.0;
        dot.sweep = geometry::twoPi;
        outline.loops.push_back({dot});
    }
    for (std::vector<GlyphSegment>& loop : outline.loops) {
        for (GlyphSegment& segment : loop) shiftOntoTheInk(segment);
    }
    outline.advance = width + 3.0;
    return outline;
}

GlyphOutline glyphOutline(std::uint8_t font, unsigned char character) {
    if (!fontHoldsCharacter(font, character))
        throw std::invalid_argument("sketch_text_character: the lettering font does not hold this character");
    const GlyphSource& source = glyphSource(character);
    return strokeOutline(parseGlyphPath(source.path), character, source.width);
}

}  // namespace morvi::document
