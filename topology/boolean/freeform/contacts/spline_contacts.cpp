// Spline contacts: faces of two operands on one non-rational B-spline
// surface whose trims overlap. They share one parameter space, so their
// trims are ordered against each other directly; every crossing and shared
// iso-line stretch is recorded, and each face is told whether it lies
// within the other.

#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/kernel/geometry_revision.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/trims/trim_events.h"
#include "topology/boolean/freeform/contacts/contact_trim_events.h"
#include "topology/boolean/freeform/freeform_engine.h"
#include "topology/boolean/freeform/freeform_failure.h"
#include "topology/boolean/freeform/freeform_measures.h"
#include "topology/brep/brep.h"

namespace morvi::topology::freeform_detail {

namespace {

const geometry::BSplineSurface* splineContactSurface(const geometry::AnalyticSurface* surface) {
    return surface != nullptr ? std::get_if<geometry::BSplineSurface>(&surface->value()) : nullptr;
}

bool splineContactKnotsAlike(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    if (a.empty()) return true;
    const double scale = std::max(1.0, std::fabs(a.back() - a.front()));
    for (std::size_t k = 0; k < a.size(); ++k)
        if (!(std::fabs(a[k] - b[k]) <= 1e-12 * scale)) return false;
    return true;
}

struct SplineCrossingCandidate {
    EdgeId first;
    double firstParameter;
    EdgeId second;
    double secondParameter;
};

}  // namespace

bool Engine::sameSplineSurface(std::size_t a, std::size_t b) const {
    const geometry::BSplineSurface* s = splineContactSurface(faceSurface(a));
    const geometry::BSplineSurface* t = splineContactSurface(faceSurface(b));
    if (s == nullptr || t == nullptr) return false;
    const geometry::ControlNet& p = s->controlNet();
    const geometry::ControlNet& q = t->controlNet();
    if (p.empty() || p.front().empty() || q.empty() || q.front().empty()) return false;
    const double close = tolerance / 16.0;
    if ((p.front().front() - q.front().front()).length() > close) return false;
    if (s->degreeU() != t->degreeU() || s->degreeV() != t->degreeV()) return false;
    if (s->multiplicitiesU() != t->multiplicitiesU() || s->multiplicitiesV() != t->multiplicitiesV()) return false;
    if (!splineContactKnotsAlike(s->knotValuesU(), t->knotValuesU()) ||
        !splineContactKnotsAlike(s->knotValuesV(), t->knotValuesV()))
        return false;
    if (p.size() != q.size()) return false;
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i].size() != q[i].size()) return false;
        for (std::size_t j = 0; j < p[i].size(); ++j)
            if ((p[i][j] - q[i][j]).length() > close) return false;
    }
    return true;
}

void Engine::prepareSplineContacts() {
    if (!geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformSplineContacts) || sheetMode) return;
    for (std::size_t e = 0; e < faces.size(); ++e) {
        for (std::size_t f = e + 1; f < faces.size(); ++f) {
            if (faces[e].operand == faces[f].operand) continue;
            if (entryContactDroppedFaces.contains(e) || entryContactDroppedFaces.contains(f)) continue;
            if (contactPairs.contains({e, f})) continue;
            if (!sameSplineSurface(e, f)) continue;
            throwIfStopped();
            const std::optional<geometry::SurfaceParameterDomain> boxE = trimBox(faces[e].trims);
            const std::optional<geometry::SurfaceParameterDomain> boxF = trimBox(faces[f].trims);
            if (!boxE || !boxF) continue;
            const double m = 4.0 * std::max(faces[e].parameterTolerance, faces[f].parameterTolerance);
            if (std::min(boxE->u.upper, boxF->u.upper) - std::max(boxE->u.lower, boxF->u.lower) <= m) continue;
            if (std::min(boxE->v.upper, boxF->v.upper) - std::max(boxE->v.lower, boxF->v.lower) <= m) continue;
            const std::optional<IsoTrimSet> isoE = splineIsoTrims(faces[e]);
            const std::optional<IsoTrimSet> isoF = splineIsoTrims(faces[f]);
            if (!isoE || !isoF) continue;
            const std::size_t firstFace = leadsContactPair(f, e) ? f : e;

            std::vector<SplineCrossingCandidate> candidates;
            bool abandoned = false;
            for (const auto& [self, other, iso] : {std::tuple{e, f, &*isoE}, std::tuple{f, e, &*isoF}}) {
                const FaceData& selfData = faces[self];
                const FaceData& otherData = faces[other];
                for (const std::uint64_t key : iso->others) {
                    throwIfStopped();
                    const geometry::NativeTrimOccurrence& occurrence = trimOccurrence(selfData, key);
                    const EdgeId edge = nativeEdgeOccurrence(selfData, key).edge;
                    const geometry::OrderedTrimEvents events =
                        orderContactTrimEvents(*this, occurrence.curve, otherData,
                                               geometry::ParameterDomain{occurrence.lower, occurrence.upper});
                    const std::optional<std::vector<ContactTrimCrossing>> crossings =
                        events.code == "trim_events_ready" ? contactTrimCrossings(events, otherData) : std::nullopt;
                    if (!crossings) {
                        abandoned = true;
                        break;
                    }
                    for (const ContactTrimCrossing& crossing : *crossings) {
                        if (self == firstFace) {
                            candidates.push_back(
                                {edge, crossing.parameter, crossing.crossedEdge, crossing.crossedParameter});
                        } else {
                            candidates.push_back(
                                {crossing.crossedEdge, crossing.crossedParameter, edge, crossing.parameter});
                        }
                    }
                }
                if (abandoned) break;
            }
            if (abandoned) continue;

            const double tP = std::max(faces[e].parameterTolerance, faces[f].parameterTolerance);
            const bool eFirst = firstFace == e;
            for (const IsoTrim& s : isoE->lines) {
                for (const IsoTrim& q : isoF->lines) {
                    throwIfStopped();
                    const IsoTrim& mLine = eFirst ? s : q;
                    const IsoTrim& nLine = eFirst ? q : s;
                    const double hM = edgeParameterTolerance(mLine.edge);
                    const double hN = edgeParameterTolerance(nLine.edge);
                    if (!(hM > 0.0) || !(hN > 0.0)) continue;
                    if (s.alongU != q.alongU) {
                        const IsoTrim& alongU = s.alongU ? s : q;
                        const IsoTrim& alongV = s.alongU ? q : s;
                        const double hQ = &alongU == &mLine ? hM : hN;
                        const double hPv = &alongV == &mLine ? hM : hN;
                        const double r = (alongV.level - alongU.origin) / alongU.rate;
                        const double sv = (alongU.level - alongV.origin) / alongV.rate;
                        if (r < alongU.range.lower - hQ || r > alongU.range.upper + hQ) continue;
                        if (sv < alongV.range.lower - hPv || sv > alongV.range.upper + hPv) continue;
                        const double rc = std::clamp(r, alongU.range.lower, alongU.range.upper);
                        const double sc = std::clamp(sv, alongV.range.lower, alongV.range.upper);
                        const double tm = &alongU == &mLine ? rc : sc;
                        const double tn = &alongU == &mLine ? sc : rc;
                        addEdgeContact(mLine.edge, tm, hM, nLine.edge, tn, hN);
                        continue;
                    }
                    if (std::fabs(s.level - q.level) > 4.0 * tP || mLine.edge == nLine.edge) continue;
                    const double x = mLine.rate / nLine.rate;
                    const double b = (mLine.origin - nLine.origin) / nLine.rate;
                    const geometry::AnalyticCurve& curveM = edgeCurve(edgeRecord(mLine.edge));
                    const geometry::AnalyticCurve& curveN = edgeCurve(edgeRecord(nLine.edge));
                    const geometry::ParameterDomain dN = curveN.domain();
                    bool holds = true;
                    for (const double t :
                         {mLine.range.lower, safeMidpoint(mLine.range.lower, mLine.range.upper), mLine.range.upper}) {
                        const double mapped = x * t + b;
                        if (mapped < dN.lower - hN || mapped > dN.upper + hN) continue;
                        const geometry::Point3 pm = curveM.pointAt(t);
                        const geometry::Point3 pn = curveN.pointAt(std::clamp(mapped, dN.lower, dN.upper));
                        if ((pm - pn).length() > tolerance / 4.0) {
                            holds = false;
                            break;
                        }
                    }
                    if (holds) addSharedEdgeLink(mLine.edge, nLine.edge, x, b, 0.0, hM, hN);
                }
            }
            for (const SplineCrossingCandidate& candidate : candidates)
                addEdgeContact(candidate.first, candidate.firstParameter, edgeParameterTolerance(candidate.first),
                               candidate.second, candidate.secondParameter, edgeParameterTolerance(candidate.second));
            splineContacts.push_back(SplineContact{e, f, faceWithin(e, f), faceWithin(f, e)});
            contactPairs.insert({e, f});
        }
    }
}

bool Engine::faceWithin(std::size_t a, std::size_t b) {
    bool someInside = false;
    double uLow = std::numeric_limits<double>::infinity();
    double uHigh = -std::numeric_limits<double>::infinity();
    double vLow = std::numeric_limits<double>::infinity();
    double vHigh = -std::numeric_limits<double>::infinity();
    for (const geometry::NativeTrimLoop& loop : faces[a].trims.loops) {
        for (const geometry::NativeTrimOccurrence& occurrence : loop.occurrences) {
            for (int i = 0; i <= 8; ++i) {
                const geometry::ParameterPoint2 sample =
                    occurrence.curve.evaluate(exactLerp(occurrence.lower, occurrence.upper, i * 0.125)).point;
                throwIfStopped();
                const geometry::TrimPointClassification c = classifyFacePoint(b, sample);
                if (c.location == geometry::TrimLocation::outside) return false;
                if (c.location == geometry::TrimLocation::unresolved && c.code != "trim_point_ambiguous") return false;
                if (c.location == geometry::TrimLocation::inside) someInside = true;
                uLow = std::min(uLow, sample.u);
                uHigh = std::max(uHigh, sample.u);
                vLow = std::min(vLow, sample.v);
                vHigh = std::max(vHigh, sample.v);
            }
        }
    }
    if (someInside) return true;
    const geometry::ParameterPoint2 centre(safeMidpoint(uLow, uHigh), safeMidpoint(vLow, vHigh));
    throwIfStopped();
    if (classifyFacePoint(a, centre).location != geometry::TrimLocation::inside) return false;
    return classifyFacePoint(b, centre).location == geometry::TrimLocation::inside;
}

}  // namespace morvi::topology::freeform_detail
