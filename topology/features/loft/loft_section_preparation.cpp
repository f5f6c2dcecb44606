#include "topology/features/loft/loft_section_preparation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "topology/features/coded_error.h"
#include "topology/features/loft/loft_curve_measures.h"

namespace morvi::topology {
namespace {

constexpr std::size_t loftSegmentLimit = 256;
constexpr int loftBisections = 80;
constexpr double twoPi = 2.0 * std::numbers::pi;

geometry::Point3 curveSample(const SplineRecord& curve, double fraction) {
    return evaluateSplineRecord(curve, std::lerp(curve.knots.front(), curve.knots.back(), fraction)).point;
}

const geometry::Point3& segmentStart(const LoftSegment& segment) { return segment.front().controlPoints.front(); }

[[noreturn]] void refuseSplit() { raiseCodedError("loft_section_invalid", "a section split could not be placed"); }

// Closes a loop exactly: each curve ends where the next begins.
void closeCurvesCyclically(std::vector<SplineRecord>& curves) {
    for (std::size_t i = 0; i < curves.size(); ++i)
        curves[i].controlPoints.back() = curves[(i + 1) % curves.size()].controlPoints.front();
}

// A later single-segment section starts where it crosses the reference.
void startAtCrossing(const LoftSection& section, std::vector<LoftSegment>& segments,
                     const geometry::Vector3& reference) {
    LoftSection loop = section;
    loop.curves = segments.front();
    const std::optional<CurvePosition> crossing = loopCrossing(loop, reference);
    if (!crossing) return;
    const std::vector<SplineRecord>& curves = loop.curves;
    const SplineRecord& cut = curves[crossing->curve];
    std::vector<SplineRecord> started;
    const bool inside = crossing->parameter > cut.knots.front();
    started.push_back(inside ? splineRecordSegment(cut, crossing->parameter, cut.knots.back()) : cut);
    for (std::size_t i = 1; i < curves.size(); ++i) started.push_back(curves[(crossing->curve + i) % curves.size()]);
    if (inside) started.push_back(splineRecordSegment(cut, cut.knots.front(), crossing->parameter));
    closeCurvesCyclically(started);
    segments = {started};
}

void chooseStarts(const std::vector<LoftSection>& sections, std::vector<std::vector<LoftSegment>>& segments,
                  const LoftStartRequest& starts, double tolerance) {
    geometry::Vector3 reference = starts.firstReference;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        std::vector<LoftSegment>& own = segments[i];
        const std::optional<geometry::Point3> start =
            i < starts.startPoints.size() ? starts.startPoints[i] : std::nullopt;
        std::size_t first = 0;
        if (start) {
            const auto at = std::find_if(own.begin(), own.end(), [&](const LoftSegment& segment) {
                return !((segmentStart(segment) - *start).length() > tolerance);
            });
            if (at == own.end())
                raiseCodedError("loft_start_invalid", "a section start point is not an end point of its loop");
            first = std::size_t(at - own.begin());
        } else if (i == 0 || own.size() >= 2) {
            first = nearestSegmentByAngle(segments, sections, i, reference);
        } else {
            startAtCrossing(sections[i], own, reference);
        }
        std::rotate(own.begin(), own.begin() + std::ptrdiff_t(first), own.end());
        if (i == 0) reference = segmentStart(own.front()) - sections[0].centre;
    }
}

bool sectionsAreAngular(const std::vector<LoftSection>& sections, const std::vector<std::vector<LoftSegment>>& segments,
                        double tolerance) {
    for (std::size_t i = 0; i < sections.size(); ++i) {
        double previous = 0.0;
        bool atStart = true;
        for (const LoftSegment& segment : segments[i]) {
            for (const SplineRecord& curve : segment) {
                for (int j = 0; j < 16; ++j) {
                    const geometry::Point3 p = curveSample(curve, j / 16.0);
                    if (!((p - sections[i].centre).length() > tolerance)) return false;
                    const double fraction = atStart ? 0.0 : turnFraction(segments, sections, i, p);
                    atStart = false;
                    if (fraction < previous - 1e-9) return false;
                    previous = fraction;
                }
            }
        }
    }
    return true;
}

// The assignment of own breaks 0 .. c-1 to target breaks, strictly
// increasing from 0, of least total fraction difference; then k(c) = n.
std::vector<std::size_t> assignBreaks(const std::vector<double>& target, const std::vector<double>& own) {
    const std::size_t n = target.size() - 1;
    const std::size_t c = own.size() - 1;
    constexpr double none = std::numeric_limits<double>::infinity();
    std::vector<std::vector<double>> cost(c, std::vector<double>(n, none));
    std::vector<std::vector<std::size_t>> choice(c, std::vector<std::size_t>(n, 0));
    cost[0][0] = 0.0;
    for (std::size_t j = 1; j < c; ++j) {
        for (std::size_t k = j; k <= n - c + j; ++k) {
            double best = none;
            std::size_t bestL = j - 1;
            for (std::size_t l = j - 1; l < k; ++l) {
                if (cost[j - 1][l] < best) {
                    best = cost[j - 1][l];
                    bestL = l;
                }
            }
            cost[j][k] = std::fabs(target[k] - own[j]) + best;
            choice[j][k] = bestL;
        }
    }
    std::vector<std::size_t> k(c + 1, 0);
    k[c] = n;
    if (c >= 2) {
        std::size_t last = c - 1;
        for (std::size_t candidate = c - 1; candidate <= n - 1; ++candidate)
            if (cost[c - 1][candidate] < cost[c - 1][last]) last = candidate;
        k[c - 1] = last;
        for (std::size_t j = c - 1; j >= 2; --j) k[j - 1] = choice[j][k[j]];
    }
    return k;
}

// The turn fraction of a point of own segment j, counted past a full turn
// when it lies more than a quarter turn behind the segment's start.
double fractionAlong(const std::vector<std::vector<LoftSegment>>& segments, const std::vector<LoftSection>& sections,
                     std::size_t section, const geometry::Point3& p, double segmentStartFraction, bool sectionStart) {
    if (sectionStart) return 0.0;
    const double fraction = turnFraction(segments, sections, section, p);
    return fraction < segmentStartFraction - 0.25 ? fraction + 1.0 : fraction;
}

double angularDistance(const std::vector<std::vector<LoftSegment>>& segments, const std::vector<LoftSection>& sections,
                       std::size_t section, std::size_t j, double startFraction, double wanted) {
    const LoftSegment& segment = segments[section][j];
    double passed = 0.0;
    for (std::size_t i = 0; i < segment.size(); ++i) {
        const SplineRecord& curve = segment[i];
        const double end = fractionAlong(segments, sections, section, curve.controlPoints.back(), startFraction, false);
        if (!(wanted <= end) && i + 1 < segment.size()) {
            passed += ArcLengthTable(curve).total();
            continue;
        }
        const bool firstOfSection = j == 0 && i == 0;
        double lo = curve.knots.front();
        double hi = curve.knots.back();
        for (int step = 0; step < loftBisections; ++step) {
            const double mid = 0.5 * (lo + hi);
            const geometry::Point3 p = evaluateSplineRecord(curve, mid).point;
            const double f = fractionAlong(segments, sections, section, p, startFraction,
                                           firstOfSection && mid == curve.knots.front());
            (f < wanted ? lo : hi) = mid;
        }
        return passed + curveLength(curve, curve.knots.front(), 0.5 * (lo + hi));
    }
    return passed;
}

// Splits own segment j at the target breaks strictly between its own two.
std::vector<LoftSegment> splitOwnSegment(const std::vector<std::vector<LoftSegment>>& segments,
                                         const std::vector<LoftSection>& sections, std::size_t section, std::size_t j,
                                         const SectionBreaks& own, const std::vector<double>& target, std::size_t k0,
                                         std::size_t k1, bool angular) {
    const LoftSegment& segment = segments[section][j];
    if (k1 == k0 + 1) return {segment};
    const double length = own.lengths[j];
    const double o0 = own.fractions[j];
    const double o1 = own.fractions[j + 1];
    const double e = std::max(length, 1.0) * 1e-9;
    std::vector<double> distances;
    for (std::size_t k = k0 + 1; k < k1; ++k) {
        double distance = 0.0;
        const double span = target[k1] - target[k0];
        if (!(span > 0.0) || !(o1 > o0)) {
            // The target span subtends no turn (an edge pointing away from the
            // centre) or the own span has none: its splits share it evenly.
            distance = length * double(k - k0) / double(k1 - k0);
        } else {
            const double wanted = o0 + (o1 - o0) * (target[k] - target[k0]) / span;
            distance = angular ? angularDistance(segments, sections, section, j, o0, wanted)
                               : length * (wanted - o0) / (o1 - o0);
        }
        distances.push_back(std::clamp(distance, 2.0 * e, std::max(2.0 * e, length - 2.0 * e)));
    }
    std::sort(distances.begin(), distances.end());
    std::vector<LoftSegment> pieces = splitSegmentAtLengths(segment, distances);
    if (pieces.size() != k1 - k0) refuseSplit();
    return pieces;
}

}  // namespace

geometry::Point3 closedSectionCentre(const LoftSection& section, const geometry::Vector3& normal) {
    std::vector<geometry::Point3> polygon;
    for (const SplineRecord& curve : section.curves)
        for (int i = 0; i < 16; ++i) polygon.push_back(curveSample(curve, i / 16.0));
    double area = 0.0;
    geometry::Vector3 moment(0.0, 0.0, 0.0);
    for (std::size_t i = 1; i + 1 < polygon.size(); ++i) {
        const geometry::Vector3 a = polygon[i] - polygon[0];
        const geometry::Vector3 b = polygon[i + 1] - polygon[0];
        const double triangle = geometry::dot(geometry::cross(a, b), normal) / 2.0;
        area += triangle;
        moment = moment + (a + b) * (triangle / 3.0);
    }
    if (!(std::fabs(area) > 1e-300)) raiseCodedError("loft_section_invalid", "a section has no area");
    return polygon[0] + moment / area;
}

geometry::Point3 openSectionCentre(const LoftSection& section) {
    geometry::Vector3 sum(0.0, 0.0, 0.0);
    std::size_t count = 0;
    for (const SplineRecord& curve : section.curves) {
        for (int i = 0; i <= 16; ++i) {
            const geometry::Point3 p = curveSample(curve, i / 16.0);
            sum = sum + geometry::Vector3(p.x(), p.y(), p.z());
            ++count;
        }
    }
    if (count == 0) return {0.0, 0.0, 0.0};
    const geometry::Vector3 mean = sum / double(count);
    return {mean.x(), mean.y(), mean.z()};
}

std::vector<LoftSegment> sectionSegments(const LoftSection& section) {
    std::vector<LoftSegment> segments;
    const bool grouped = section.sourceElements.size() == section.curves.size();
    for (std::size_t i = 0; i < section.curves.size(); ++i) {
        if (i == 0 || !grouped || section.sourceElements[i] != section.sourceElements[i - 1]) segments.emplace_back();
        segments.back().push_back(section.curves[i]);
    }
    return segments;
}

namespace {

std::size_t nearestStartByAngle(const std::vector<geometry::Point3>& starts, const LoftSection& section,
                                const geometry::Vector3& reference) {
    std::size_t best = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const double angle = angleAbout(reference, section.normal, starts[i] - section.centre);
        const double distance = std::min(angle, twoPi - angle);
        if (i == 0 || distance < bestDistance - 1e-9) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace

std::size_t nearestSegmentByAngle(const std::vector<std::vector<LoftSegment>>& segments,
                                  const std::vector<LoftSection>& sections, std::size_t section,
                                  const geometry::Vector3& reference) {
    std::vector<geometry::Point3> starts;
    for (const LoftSegment& segment : segments[section]) starts.push_back(segmentStart(segment));
    return nearestStartByAngle(starts, sections[section], reference);
}

std::size_t nearestCurveByAngle(const LoftSection& section, const geometry::Vector3& reference) {
    std::vector<geometry::Point3> starts;
    for (const SplineRecord& curve : section.curves) starts.push_back(curve.controlPoints.front());
    return nearestStartByAngle(starts, section, reference);
}

double turnFraction(const std::vector<std::vector<LoftSegment>>& segments, const std::vector<LoftSection>& sections,
                    std::size_t section, const geometry::Point3& p) {
    const LoftSection& s = sections[section];
    return angleAbout(segmentStart(segments[section].front()) - s.centre, s.normal, p - s.centre) / twoPi;
}

std::optional<CurvePosition> loopCrossing(const LoftSection& section, const geometry::Vector3& reference) {
    const std::size_t count = section.curves.size();
    for (std::size_t i = 0; i < count; ++i) {
        const SplineRecord& curve = section.curves[i];
        const double first = curve.knots.front();
        const double last = curve.knots.back();
        const double g = curvePointAngle(reference, section.centre, section.normal, curve, first);
        const double v = curvePointAngle(reference, section.centre, section.normal, curve, last);
        if (g <= 1e-12) return CurvePosition{i, first};
        if (g <= v) continue;
        double lo = first;
        double hi = last;
        for (int step = 0; step < loftBisections; ++step) {
            const double mid = 0.5 * (lo + hi);
            const double angle = unwrappedCurvePointAngle(reference, section.centre, section.normal, curve, mid);
            (angle < twoPi ? lo : hi) = mid;
        }
        const double m = 0.5 * (lo + hi);
        const double near = 1e-9 * (last - first);
        if (m - first <= near) return CurvePosition{i, first};
        if (last - m <= near) {
            const std::size_t next = (i + 1) % count;
            return CurvePosition{next, section.curves[next].knots.front()};
        }
        return CurvePosition{i, m};
    }
    return std::nullopt;
}

SectionBreaks sectionBreakFractions(const std::vector<std::vector<LoftSegment>>& segments,
                                    const std::vector<LoftSection>& sections, std::size_t section, bool angular) {
    SectionBreaks breaks;
    double total = 0.0;
    for (const LoftSegment& segment : segments[section]) {
        breaks.lengths.push_back(segmentLength(segment));
        total += breaks.lengths.back();
    }
    breaks.fractions.push_back(0.0);
    double before = 0.0;
    for (std::size_t j = 1; j < segments[section].size(); ++j) {
        before += breaks.lengths[j - 1];
        breaks.fractions.push_back(
            angular ? turnFraction(segments, sections, section, segmentStart(segments[section][j])) : before / total);
    }
    breaks.fractions.push_back(1.0);
    return breaks;
}

std::vector<LoftSegment> splitSegmentAtLengths(const LoftSegment& segment, const std::vector<double>& distances) {
    const double e = std::max(segmentLength(segment), 1.0) * 1e-9;
    std::vector<LoftSegment> result(1);
    double passed = 0.0;
    std::size_t next = 0;
    for (const SplineRecord& curve : segment) {
        const ArcLengthTable table(curve);
        const double length = table.total();
        double cutStart = curve.knots.front();
        while (next < distances.size() && distances[next] < passed + length - e) {
            const double local = distances[next] - passed;
            if (local > e) {
                const double t = table.parameterAt(local);
                result.back().push_back(splineRecordSegment(curve, cutStart, t));
                result.emplace_back();
                cutStart = t;
            } else if (!result.back().empty()) {
                result.emplace_back();
            }
            ++next;
        }
        result.back().push_back(
            cutStart > curve.knots.front() ? splineRecordSegment(curve, cutStart, curve.knots.back()) : curve);
        passed += length;
        if (next < distances.size() && std::fabs(distances[next] - passed) <= e) {
            ++next;
            result.emplace_back();
        }
    }
    if (result.back().empty()) result.pop_back();
    for (std::size_t i = 0; i + 1 < result.size(); ++i)
        result[i].back().controlPoints.back() = result[i + 1].front().controlPoints.front();
    return result;
}

CurvePosition sectionSplitPosition(const LoftSection& section, const geometry::Vector3& reference, bool closed,
                                   double value) {
    const std::size_t count = section.curves.size();
    if (!closed) {
        const double wanted = value * section.totalLength;
        double passed = 0.0;
        for (std::size_t i = 0; i < count; ++i) {
            const ArcLengthTable table(section.curves[i]);
            if (passed + table.total() >= wanted || i + 1 == count) return {i, table.parameterAt(wanted - passed)};
            passed += table.total();
        }
        refuseSplit();
    }
    for (std::size_t i = 0; i < count && i < section.curveStartValues.size(); ++i) {
        const double next = i + 1 < section.curveStartValues.size() ? section.curveStartValues[i + 1] : twoPi;
        if (!(section.curveStartValues[i] - 1e-12 <= value)) continue;
        if (i + 1 < count && !(next > value)) continue;
        const SplineRecord& curve = section.curves[i];
        double lo = curve.knots.front();
        double hi = curve.knots.back();
        for (int step = 0; step < loftBisections; ++step) {
            const double mid = 0.5 * (lo + hi);
            double angle =
                angleAbout(reference, section.normal, evaluateSplineRecord(curve, mid).point - section.centre);
            // Just before the start of the first curve reads as a full turn.
            if (i == 0 && angle > 1.5 * std::numbers::pi && value < 0.5 * std::numbers::pi) angle -= twoPi;
            (angle < value ? lo : hi) = mid;
        }
        return {i, 0.5 * (lo + hi)};
    }
    refuseSplit();
}

std::vector<std::vector<LoftSegment>> prepareLoftSections(const std::vector<LoftSection>& sections,
                                                          const LoftStartRequest& starts, double tolerance) {
    std::vector<std::vector<LoftSegment>> segments;
    for (const LoftSection& section : sections) segments.push_back(sectionSegments(section));
    if (sections.empty()) return segments;
    for (const std::vector<LoftSegment>& own : segments)
        if (own.empty()) refuseSplit();
    const bool open = sections.front().open;
    if (!open) chooseStarts(sections, segments, starts, tolerance);

    std::size_t reference = 0;
    for (std::size_t i = 1; i < segments.size(); ++i)
        if (segments[i].size() > segments[reference].size()) reference = i;
    if (segments[reference].size() > loftSegmentLimit)
        raiseCodedError("loft_sections_invalid", "the sections have too many entities");
    const bool angular = !open && sectionsAreAngular(sections, segments, tolerance);
    std::vector<double> target{0.0, 0.25, 0.5, 0.75, 1.0};
    if (open || segments[reference].size() != 1)
        target = sectionBreakFractions(segments, sections, reference, angular).fractions;
    const std::size_t n = target.size() - 1;

    for (std::size_t i = 0; i < sections.size(); ++i) {
        if (segments[i].size() == n) continue;
        const SectionBreaks own = sectionBreakFractions(segments, sections, i, angular);
        const std::vector<std::size_t> k = assignBreaks(target, own.fractions);
        std::vector<LoftSegment> pieces;
        for (std::size_t j = 0; j + 1 < k.size(); ++j) {
            std::vector<LoftSegment> split =
                splitOwnSegment(segments, sections, i, j, own, target, k[j], k[j + 1], angular);
            pieces.insert(pieces.end(), split.begin(), split.end());
        }
        if (pieces.size() != n) refuseSplit();
        segments[i] = std::move(pieces);
    }
    return segments;
}

}  // namespace morvi::topology
