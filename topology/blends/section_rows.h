#pragma once

// Blend sections as homogeneous rows (the layout a freeform blend stores),
// sampled along the guide with the fold-back check, cached by parameter,
// and differentiated one-sidedly for the fit.

#include <map>
#include <vector>

#include "topology/blends/homogeneous_point.h"

namespace morvi::topology::edge_blend_detail {

struct BlendSection;
struct BlendSpec;
struct EdgeGuide;

using SectionRows = std::vector<HomogeneousPoint>;

[[nodiscard]] HomogeneousPoint homogeneous(const geometry::Point3& point, double weight);

// C + (r / w) unit(m + v): the control point of a half arc from direction v
// to the mid direction m.
[[nodiscard]] geometry::Point3 arcControlPoint(const geometry::Point3& centre, const geometry::Vector3& mid,
                                               double radius, double weight, const geometry::Vector3& direction);

// Round: contact0, arc control, midpoint, arc control, contact1, centre.
// Straight: contact0, contact1, centre. Throws BlendFailure for a degenerate
// fillet arc.
[[nodiscard]] SectionRows sectionRows(const BlendSection& section, bool round, double radius);

struct SectionSampler {
    const EdgeGuide* guide = nullptr;
    const BlendSpec* setup = nullptr;
    // The guide's parameter length.
    const double* span = nullptr;

    // Uncached.
    [[nodiscard]] SectionRows operator()(double x) const;
};

struct SectionCache {
    std::map<double, SectionRows>* rows = nullptr;
    const SectionSampler* sampler = nullptr;

    // Keyed by the exact parameter; a failed sample stores nothing.
    const SectionRows& at(double x) const;
};

// x A + a B + b C row by row; as long as A.
[[nodiscard]] SectionRows combineSections(const SectionRows& A, double x, const SectionRows& B, double a,
                                          const SectionRows& C, double b);

// The derivative of the rows at t0 from samples at t0 + h ... t0 + 4h only;
// exact for rows cubic in the parameter.
[[nodiscard]] SectionRows sectionEndDerivative(const SectionSampler& sampler, double t0, double h);

}  // namespace morvi::topology::edge_blend_detail
