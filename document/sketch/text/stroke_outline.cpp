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
constexpr double kOutlineOnPiece = 1e-7;      // points on pieces, tangency
constexpr double kOutlineShortest = 1e-6;     // turns, lengths too short to keep
constexpr double kOutlineTouchingEnd = 1e-5;  // stroke ends that touch a segment
constexpr double kOutlineSideProbe = 0.001;
constexpr double kOutlineLoopEndMatch = 9.999999999999999e-6;  // just below 1e-5
constexpr double kOutlineTurnBackLimit = 3.1405926535897932;   // pi - 0.001
constexpr double kOutlinePi = std::numbers::pi;

[[noreturn]] void strokeOutlineError(const std::string& message) {
    throw std::logic_error("sketch text font: " + message);
}

[[noreturn]] void glyphLoopError(const char* message, unsigned char character) {
    strokeOutlineError(std::string(message) + " in the glyph '" + static_cast<char>(character) + "'");
}

GlyphPoint glyphSum(const GlyphPoint& a, const GlyphPoint& b) { return {a.x + b.x, a.y + b.y}; }
GlyphPoint glyphDifference(const GlyphPoint& a, const GlyphPoint& b) { return {a.x - b.x, a.y - b.y}; }
GlyphPoint glyphScaled(double s, const GlyphPoint& a) { return {s * a.x, s * a.y}; }
double glyphDot(const GlyphPoint& a, const GlyphPoint& b) { return a.x * b.x + a.y * b.y; }
double glyphCross(const GlyphPoint& a, const GlyphPoint& b) { return a.x * b.y - a.y * b.x; }
double glyphLength(const GlyphPoint& a) { return std::hypot(a.x, a.y); }
GlyphPoint glyphUnit(const GlyphPoint& a) { return glyphScaled(1.0 / glyphLength(a), a); }
GlyphPoint glyphLeftNormal(const GlyphPoint& t) { return {-t.y, t.x}; }
GlyphPoint glyphRightNormal(const GlyphPoint& t) { return {t.y, -t.x}; }
double glyphAngleOf(const GlyphPoint& v) { return std::atan2(v.y, v.x); }
GlyphPoint glyphOnCircle(const GlyphPoint& centre, double radius, double angle) {
    return {centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)};
}
double glyphAngleRemainder(double angle) {
    double r = std::fmod(angle, geometry::twoPi);
    if (r < 0.0) r += geometry::twoPi;
    return r;
}

// Tangent of a stroke segment at its start or end (an arc's runs with its
// signed sweep).
GlyphPoint strokeTangentAt(const GlyphSegment& s, bool atEnd) {
    if (!s.isArc) return glyphUnit(glyphDifference(s.end, s.start));
    const double a = atEnd ? s.startAngle + s.sweep : s.startAngle;
    const GlyphPoint t{-std::sin(a), std::cos(a)};
    return s.sweep > 0.0 ? t : glyphScaled(-1.0, t);
}

double distanceToStrokeSegment(const GlyphPoint& p, const GlyphSegment& s) {
    if (!s.isArc) {
        const GlyphPoint d = glyphDifference(s.end, s.start);
        const double lengthSquared = glyphDot(d, d);
        const double t =
            lengthSquared > 0.0 ? std::clamp(glyphDot(glyphDifference(p, s.start), d) / lengthSquared, 0.0, 1.0) : 0.0;
        return glyphLength(glyphDifference(p, glyphSum(s.start, glyphScaled(t, d))));
    }
    const double phi = glyphAngleOf(glyphDifference(p, s.centre));
    const double g = glyphAngleRemainder(s.sweep > 0.0 ? phi - s.startAngle : s.startAngle - phi);
    if (std::fabs(s.sweep) >= g) return std::fabs(glyphLength(glyphDifference(p, s.centre)) - s.radius);
    return std::min(glyphLength(glyphDifference(p, s.start)), glyphLength(glyphDifference(p, s.end)));
}

GlyphSegment outlineLinePiece(const GlyphPoint& start, const GlyphPoint& end) {
    GlyphSegment piece;
    piece.start = start;
    piece.end = end;
    return piece;
}

// An arc piece: always counter-clockwise.
GlyphSegment outlineArcPiece(const GlyphPoint& centre, double radius, double startAngle, double sweep) {
    GlyphSegment piece;
    piece.isArc = true;
    piece.centre = centre;
    piece.radius = radius;
    piece.startAngle = startAngle;
    piece.sweep = sweep;
    piece.start = glyphOnCircle(centre, radius, startAngle);
    piece.end = glyphOnCircle(centre, radius, startAngle + sweep);
    return piece;
}

double outlinePieceLength(const GlyphSegment& piece) {
    return piece.isArc ? piece.sweep * piece.radius : glyphLength(glyphDifference(piece.end, piece.start));
}

GlyphPoint outlinePointOnPiece(const GlyphSegment& piece, double s) {
    if (!piece.isArc) return glyphSum(piece.start, glyphScaled(s, glyphDifference(piece.end, piece.start)));
    return glyphOnCircle(piece.centre, piece.radius, piece.startAngle + s * piece.sweep);
}

std::optional<double> outlineParameterOnPiece(const GlyphSegment& piece, const GlyphPoint& p) {
    if (!piece.isArc) {
        const double l = outlinePieceLength(piece);
        const double q = glyphDot(glyphDifference(p, piece.start), glyphUnit(glyphDifference(piece.end, piece.start)));
        if (q < -kOutlineOnPiece || q > l + kOutlineOnPiece) return std::nullopt;
        return std::clamp(q / l, 0.0, 1.0);
    }
    const double tau = kOutlineOnPiece / piece.radius;
    double t = glyphAngleRemainder(glyphAngleOf(glyphDifference(p, piece.centre)) - piece.startAngle);
    if (t > piece.sweep + tau) {
        if (t < geometry::twoPi - tau) return std::nullopt;
        t = 0.0;
    }
    return std::clamp(t / piece.sweep, 0.0, 1.0);
}

bool strictlyInsideOutlinePiece(const GlyphSegment& piece, const GlyphPoint& p) {
    const std::optional<double> s = outlineParameterOnPiece(piece, p);
    const double l = outlinePieceLength(piece);
    return s && *s * l > kOutlineShortest && (1.0 - *s) * l > kOutlineShortest;
}

// The two offsets of every segment, the round joins on the outer side of
// every corner and the round caps of open ends.
std::vector<GlyphSegment> strokeOffsetPieces(const std::vector<GlyphStroke>& strokes) {
    std::vector<GlyphSegment> pieces;
    for (std::size_t k = 0; k < strokes.size(); ++k) {
        const GlyphStroke& stroke = strokes[k];
        const std::vector<GlyphSegment>& segments = stroke.segments;
        for (const GlyphSegment& s : segments) {
            if (!s.isArc) {
                const GlyphPoint n =
                    glyphScaled(kPenHalfWidth, glyphLeftNormal(glyphUnit(glyphDifference(s.end, s.start))));
                pieces.push_back(outlineLinePiece(glyphSum(s.start, n), glyphSum(s.end, n)));
                pieces.push_back(outlineLinePiece(glyphDifference(s.start, n), glyphDifference(s.end, n)));
                continue;
            }
            const double start = s.sweep > 0.0 ? s.startAngle : s.startAngle + s.sweep;
            const double sweep = std::fabs(s.sweep);
            const double inner = s.radius - kPenHalfWidth, outer = s.radius + kPenHalfWidth;
            pieces.push_back(outlineArcPiece(s.centre, s.sweep > 0.0 ? inner : outer, start, sweep));
            pieces.push_back(outlineArcPiece(s.centre, s.sweep > 0.0 ? outer : inner, start, sweep));
        }
        const std::size_t joins = stroke.closed ? segments.size() : (segments.empty() ? 0 : segments.size() - 1);
        for (std::size_t i = 0; i < joins; ++i) {
            const GlyphSegment& before = segments[i];
            const GlyphPoint t1 = strokeTangentAt(before, true);
            const GlyphPoint t2 = strokeTangentAt(segments[(i + 1) % segments.size()], false);
            const double phi = std::atan2(glyphCross(t1, t2), glyphDot(t1, t2));
            if (std::fabs(phi) < kOutlineShortest) continue;
            if (std::fabs(phi) > kOutlineTurnBackLimit) strokeOutlineError("a stroke turns back on itself");
            const double start =
                phi > 0.0 ? glyphAngleOf(glyphRightNormal(t1)) : glyphAngleOf(glyphLeftNormal(t1)) + phi;
            pieces.push_back(outlineArcPiece(before.end, kPenHalfWidth, start, std::fabs(phi)));
        }
        if (stroke.closed || segments.empty()) continue;
        // An end that lies on another segment is covered by that segment's
        // ink and gets no cap.
        const auto touchesOther = [&](const GlyphPoint& p, std::size_t ownSegment) {
            for (std::size_t other = 0; other < strokes.size(); ++other) {
                for (std::size_t i = 0; i < strokes[other].segments.size(); ++i) {
                    if (other == k && i == ownSegment) continue;
                    if (distanceToStrokeSegment(p, strokes[other].segments[i]) < kOutlineTouchingEnd) return true;
                }
            }
            return false;
        };
        if (!touchesOther(stroke.start, 0))
            pieces.push_back(outlineArcPiece(stroke.start, kPenHalfWidth,
                                             glyphAngleOf(glyphLeftNormal(strokeTangentAt(segments.front(), false))),
                                             kOutlinePi));
        if (!touchesOther(segments.back().end, segments.size() - 1))
            pieces.push_back(outlineArcPiece(segments.back().end, kPenHalfWidth,
                                             glyphAngleOf(glyphRightNormal(strokeTangentAt(segments.back(), true))),
                                             kOutlinePi));
    }
    return pieces;
}

std::vector<GlyphPoint> outlineLineLineCrossings(const GlyphSegment& a, const GlyphSegment& b) {
    const GlyphPoint u1 = glyphUnit(glyphDifference(a.end, a.start));
    const GlyphPoint u2 = glyphUnit(glyphDifference(b.end, b.start));
    const double denominator = glyphCross(u1, u2);
    if (std::fabs(denominator) < 1e-12) {
        if (std::fabs(glyphCross(u1, glyphDifference(b.start, a.start))) < kOutlineOnPiece) {
            const double p0 = glyphDot(glyphDifference(b.start, a.start), u1);
            const double p1 = glyphDot(glyphDifference(b.end, a.start), u1);
            const double from = std::max(0.0, std::min(p0, p1));
            const double to = std::min(outlinePieceLength(a), std::max(p0, p1));
            if (to - from > kOutlineShortest) strokeOutlineError("two strokes' edges lie on one line");
        }
        return {};
    }
    const double s = glyphCross(glyphDifference(b.start, a.start), u2) / denominator;
    return {glyphSum(a.start, glyphScaled(s, u1))};
}

std::vector<GlyphPoint> outlineArcArcCrossings(const GlyphSegment& a, const GlyphSegment& b) {
    const double d = glyphLength(glyphDifference(b.centre, a.centre));
    if (d < kOutlineOnPiece) {
        const bool overlapping = std::fabs(a.radius - b.radius) < kOutlineOnPiece &&
                                 (strictlyInsideOutlinePiece(a, outlinePointOnPiece(b, 0.5)) ||
                                  strictlyInsideOutlinePiece(b, outlinePointOnPiece(a, 0.5)) ||
                                  strictlyInsideOutlinePiece(a, b.start) || strictlyInsideOutlinePiece(a, b.end));
        if (overlapping) strokeOutlineError("two strokes' edges lie on one circle");
        return {};
    }
    const GlyphPoint u = glyphScaled(1.0 / d, glyphDifference(b.centre, a.centre));
    if (std::fabs(d - (a.radius + b.radius)) < kOutlineOnPiece) return {glyphSum(a.centre, glyphScaled(a.radius, u))};
    if (std::fabs(d - std::fabs(a.radius - b.radius)) < kOutlineOnPiece)
        return {glyphSum(a.centre, glyphScaled(b.radius < a.radius ? a.radius : -a.radius, u))};
    if (!(std::fabs(a.radius - b.radius) < d && d < a.radius + b.radius)) return {};
    const double along = (a.radius * a.radius + d * d - b.radius * b.radius) / (2.0 * d);
    const double h = std::sqrt(std::max(a.radius * a.radius - along * along, 0.0));
    const GlyphPoint foot = glyphSum(a.centre, glyphScaled(along, u));
    const GlyphPoint across = glyphScaled(h, glyphLeftNormal(u));
    return {glyphSum(foot, across), glyphDifference(foot, across)};
}

std::vector<GlyphPoint> outlineLineArcCrossings(const GlyphSegment& line, const GlyphSegment& arc) {
    const GlyphPoint u = glyphUnit(glyphDifference(line.end, line.start));
    const GlyphPoint foot = glyphSum(line.start, glyphScaled(glyphDot(glyphDifference(arc.centre, line.start), u), u));
    const double e = glyphLength(glyphDifference(arc.centre, foot));
    if (std::fabs(e - arc.radius) < kOutlineOnPiece) return {foot};
    if (e >= arc.radius) return {};
    const double m = std::sqrt(arc.radius * arc.radius - e * e);
    return {glyphSum(foot, glyphScaled(m, u)), glyphDifference(foot, glyphScaled(m, u))};
}

std::vector<GlyphPoint> outlinePieceCrossings(const GlyphSegment& a, const GlyphSegment& b) {
    if (!a.isArc && !b.isArc) return outlineLineLineCrossings(a, b);
    if (a.isArc && b.isArc) return outlineArcArcCrossings(a, b);
    return a.isArc ? outlineLineArcCrossings(b, a) : outlineLineArcCrossings(a, b);
}

struct OutlineRun {
    std::size_t piece = 0;
    double from = 0.0;
    double to = 1.0;
};

class StrokeInkTest {
public:
    explicit StrokeInkTest(const std::vector<GlyphStroke>& strokes) : strokes_(strokes) {}

    bool inked(const GlyphPoint& p) const {
        for (const GlyphStroke& stroke : strokes_) {
            if (stroke.segments.empty() && glyphLength(glyphDifference(p, stroke.start)) < kPenHalfWidth) return true;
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
std::vector<OutlineRun> outlineBoundaryRuns(const std::vector<GlyphSegment>& pieces,
                                            const std::vector<std::vector<double>>& cuts, const StrokeInkTest& ink) {
    std::vector<OutlineRun> runs;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const GlyphSegment& piece = pieces[i];
        const double l = outlinePieceLength(piece);
        std::vector<double> values = cuts[i];
        values.push_back(0.0);
        values.push_back(1.0);
        std::sort(values.begin(), values.end());
        std::vector<double> breaks{0.0};
        for (const double v : values) {
            if ((v - breaks.back()) * l > kOutlineShortest && (1.0 - v) * l > kOutlineShortest) breaks.push_back(v);
        }
        breaks.push_back(1.0);
        std::optional<OutlineRun> open;
        for (std::size_t k = 0; k + 1 < breaks.size(); ++k) {
            const double middle = (breaks[k] + breaks[k + 1]) / 2.0;
            const GlyphPoint m = outlinePointOnPiece(piece, middle);
            const GlyphPoint n = piece.isArc ? glyphUnit(glyphDifference(m, piece.centre))
                                             : glyphLeftNormal(glyphUnit(glyphDifference(piece.end, piece.start)));
            const bool boundary = ink.inked(glyphSum(m, glyphScaled(kOutlineSideProbe, n))) !=
                                  ink.inked(glyphDifference(m, glyphScaled(kOutlineSideProbe, n)));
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

GlyphSegment travelledOutlineRun(const GlyphSegment& piece, const OutlineRun& run, bool forwards) {
    const double a = forwards ? run.from : run.to;
    const double b = forwards ? run.to : run.from;
    GlyphSegment segment;
    segment.start = outlinePointOnPiece(piece, a);
    segment.end = outlinePointOnPiece(piece, b);
    if (piece.isArc) {
        segment.isArc = true;
        segment.centre = piece.centre;
        segment.radius = piece.radius;
        segment.startAngle = piece.startAngle + a * piece.sweep;
        segment.sweep = (b - a) * piece.sweep;
    }
    return segment;
}

std::vector<std::vector<GlyphSegment>> chainOutlineRuns(const std::vector<GlyphSegment>& pieces,
                                                        const std::vector<OutlineRun>& runs, unsigned char character) {
    // End 2r is run r's start, 2r + 1 its end.
    std::vector<GlyphPoint> ends;
    for (const OutlineRun& run : runs) {
        ends.push_back(outlinePointOnPiece(pieces[run.piece], run.from));
        ends.push_back(outlinePointOnPiece(pieces[run.piece], run.to));
    }
    std::vector<std::size_t> partner(ends.size());
    for (std::size_t e = 0; e < ends.size(); ++e) {
        std::size_t matches = 0;
        for (std::size_t other = 0; other < ends.size(); ++other) {
            if (other == e || !(glyphLength(glyphDifference(ends[e], ends[other])) < kOutlineLoopEndMatch)) continue;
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
            loop.push_back(travelledOutlineRun(pieces[runs[run].piece], runs[run], forwards));
            used[run] = true;
            const std::size_t leaving = forwards ? 2 * run + 1 : 2 * run;
            entered = partner[leaving];
        }
        if (entered != 2 * first) glyphLoopError("an outline does not return to its start", character);
        loops.push_back(std::move(loop));
    }
    return loops;
}

void shiftOutlineOntoTheInk(GlyphSegment& segment) {
    const GlyphPoint shift{kPenHalfWidth, kPenHalfWidth};
    segment.start = glyphSum(segment.start, shift);
    segment.end = glyphSum(segment.end, shift);
    segment.centre = glyphSum(segment.centre, shift);
}

}  // namespace

GlyphOutline strokeOutline(const std::vector<GlyphStroke>& strokes, unsigned char character, double width) {
    const std::vector<GlyphSegment> pieces = strokeOffsetPieces(strokes);
    std::vector<std::vector<double>> cuts(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        for (std::size_t j = i + 1; j < pieces.size(); ++j) {
            for (const GlyphPoint& p : outlinePieceCrossings(pieces[i], pieces[j])) {
                const std::optional<double> si = outlineParameterOnPiece(pieces[i], p);
                const std::optional<double> sj = outlineParameterOnPiece(pieces[j], p);
                if (!si || !sj) continue;
                cuts[i].push_back(*si);
                cuts[j].push_back(*sj);
            }
        }
    }
    GlyphOutline outline;
    outline.loops = chainOutlineRuns(pieces, outlineBoundaryRuns(pieces, cuts, StrokeInkTest(strokes)), character);
    for (const GlyphStroke& stroke : strokes) {
        if (!stroke.segments.empty()) continue;
        GlyphSegment glyphDot;
        glyphDot.isArc = true;
        glyphDot.isFullCircle = true;
        glyphDot.centre = stroke.start;
        glyphDot.radius = kPenHalfWidth;
        glyphDot.start = glyphDot.end = {stroke.start.x + kPenHalfWidth, stroke.start.y};
        glyphDot.startAngle = 0.0;
        glyphDot.sweep = geometry::twoPi;
        outline.loops.push_back({glyphDot});
    }
    for (std::vector<GlyphSegment>& loop : outline.loops) {
        for (GlyphSegment& segment : loop) shiftOutlineOntoTheInk(segment);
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
