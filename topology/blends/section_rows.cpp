#include "topology/blends/section_rows.h"

#include <cmath>
#include <locale>
#include <sstream>
#include <string>

#include "topology/blends/blend_directions.h"
#include "topology/blends/blend_failure.h"
#include "topology/blends/blend_guide.h"
#include "topology/blends/blend_section.h"
#include "topology/blends/blend_spec.h"
#include "topology/blends/section_solver.h"

namespace morvi::topology::edge_blend_detail {

namespace {

using geometry::Point3;
using geometry::Vector3;

constexpr double foldMargin = 0.001;

[[noreturn]] void throwFoldBack(const Point3& p) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << "The size is too large for the edge's bend near (" << p.x() << ", " << p.y() << ", " << p.z()
         << "): the blend would fold back on itself. Reduce the size.";
    throw BlendFailure(radiusExceedsCurvatureCode, text.str());
}

// 1 - k·(q - P) is the relative speed of a point offset from the bent guide
// as the section sweeps; where it reaches 0 the swept surface folds.
void checkFoldBack(const SectionSampler& sampler, const Guide& g, double x, const BlendSection& section) {
    const double h = std::max(*sampler.span, 1.0) * 1e-4;
    const Vector3 before = sampler.guide->evaluate(x - h).derivative;
    const Vector3 after = sampler.guide->evaluate(x + h).derivative;
    const Vector3 a = (after - before) / (2.0 * h);
    const Vector3& T = g.derivative;
    const double speedSquared = geometry::dot(T, T);
    const Vector3 curvature = (a - T * (geometry::dot(a, T) / speedSquared)) / speedSquared;
    for (const Point3& q : {section.centre, section.contact0, section.contact1})
        if (1.0 - geometry::dot(curvature, q - g.point) <= foldMargin) throwFoldBack(g.point);
}

}  // namespace

HomogeneousPoint homogeneous(const Point3& point, double weight) {
    return HomogeneousPoint{point.x(), point.y(), point.z(), 1.0} * weight;
}

Point3 arcControlPoint(const Point3& centre, const Vector3& mid, double radius, double weight,
                       const Vector3& direction) {
    return centre + blendDirection(mid + direction) * (radius / weight);
}

SectionRows sectionRows(const BlendSection& section, bool round, double radius) {
    if (!round) return {homogeneous(section.contact0, 1), homogeneous(section.contact1, 1), homogeneous(section.centre, 1)};
    const Point3& c = section.centre;
    const Vector3 u0 = blendDirection(section.contact0 - c);
    const Vector3 u1 = blendDirection(section.contact1 - c);
    const double theta = std::atan2(geometry::cross(u0, u1).length(), geometry::dot(u0, u1));
    if (!(theta > 1e-9 && theta < 3.141591653589793))
        throwBlendFailure(unsupportedEdgeCode, "The fillet section is degenerate.");
    const Vector3 m = blendDirection(u0 + u1);
    const double w = std::cos(theta / 4.0);
    return {homogeneous(section.contact0, 1),
            homogeneous(arcControlPoint(c, m, radius, w, u0), w),
            homogeneous(c + m * radius, 1),
            homogeneous(arcControlPoint(c, m, radius, w, u1), w),
            homogeneous(section.contact1, 1),
            homogeneous(c, 1)};
}

SectionRows SectionSampler::operator()(double x) const {
    const Guide g = guide->evaluate(x);
    const BlendSection section = sectionAt(*setup, g, x);
    if (setup->foldCheck) checkFoldBack(*this, g, x, section);
    return sectionRows(section, setup->round, setup->sizeAt(x));
}

const SectionRows& SectionCache::at(double x) const {
    const auto found = rows->lower_bound(x);
    if (found != rows->end() && found->first == x) return found->second;
    SectionRows sampled = (*sampler)(x);
    return rows->emplace_hint(found, x, std::move(sampled))->second;
}

SectionRows combineSections(const SectionRows& A, double x, const SectionRows& B, double a, const SectionRows& C,
                            double b) {
    SectionRows result;
    result.reserve(A.size());
    for (std::size_t i = 0; i < A.size(); ++i) result.push_back(A[i] * x + B[i] * a + C[i] * b);
    return result;
}

SectionRows sectionEndDerivative(const SectionSampler& sampler, double t0, double h) {
    const SectionRows s3 = sampler(t0 + 3 * h);
    const SectionRows s2 = sampler(t0 + 2 * h);
    const SectionRows s1 = sampler(t0 + h);
    const SectionRows s4 = sampler(t0 + 4 * h);
    SectionRows d = combineSections(s1, -13.0 / (3.0 * h), s2, 19.0 / (2.0 * h), s3, -7.0 / h);
    for (std::size_t i = 0; i < d.size(); ++i) d[i] = d[i] + s4[i] * (11.0 / (6.0 * h));
    return d;
}

}  // namespace morvi::topology::edge_blend_detail
