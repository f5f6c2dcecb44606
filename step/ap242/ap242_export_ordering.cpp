#include "step/ap242/ap242_export_ordering.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <variant>

#include "geometry/surfaces/analytic_surface.h"
#include "topology/brep/brep_records.h"

namespace morvi::application {

namespace {

void appendPlacementNumbers(const geometry::AxisPlacement3& placement, std::vector<double>& key) {
    const auto& o = placement.origin();
    const auto& a = placement.axis();
    const auto& x = placement.xDirection();
    key.insert(key.end(), {o.x(), o.y(), o.z(), a.x(), a.y(), a.z(), x.x(), x.y(), x.z()});
}

void appendDomainNumbers(const geometry::SurfaceParameterDomain& domain, std::vector<double>& key) {
    key.insert(key.end(), {domain.u.lower, domain.u.upper, domain.v.lower, domain.v.upper});
}

void appendNetNumbers(const geometry::BSplineSurface& surface, std::vector<double>& key) {
    key.push_back(static_cast<double>(surface.degreeU()));
    key.push_back(static_cast<double>(surface.degreeV()));
    for (const auto& row : surface.controlNet())
        for (const auto& point : row) key.insert(key.end(), {point.x(), point.y(), point.z()});
    key.insert(key.end(), surface.knotValuesU().begin(), surface.knotValuesU().end());
    key.insert(key.end(), surface.knotValuesV().begin(), surface.knotValuesV().end());
}

// The profile sample at fraction f of [a, b]: exact at both ends, never past b.
double profileSampleParameter(double a, double b, double f) {
    if (f == 0.0) return a;
    if (f == 1.0) return b;
    if ((a <= 0.0 && b >= 0.0) || (a >= 0.0 && b <= 0.0)) return (1.0 - f) * a + f * b;
    const double s = std::fma(f, b - a, a);
    return b > a ? std::min(s, b) : std::max(s, b);
}

}  // namespace

void surfaceSignature(const geometry::AnalyticSurface& surface, std::vector<double>& key) {
    key.push_back(static_cast<double>(surface.value().index()));
    std::visit(
        [&key](const auto& s) {
            using Kind = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<Kind, geometry::PlanarSurface>) {
                appendPlacementNumbers(s.placement(), key);
            } else if constexpr (std::is_same_v<Kind, geometry::CylindricalSurface> ||
                                 std::is_same_v<Kind, geometry::SphericalSurface>) {
                appendPlacementNumbers(s.placement(), key);
                key.push_back(s.radius());
                appendDomainNumbers(s.domain(), key);
            } else if constexpr (std::is_same_v<Kind, geometry::ConicalSurface>) {
                appendPlacementNumbers(s.placement(), key);
                key.insert(key.end(), {s.referenceRadius(), s.semiAngle()});
                appendDomainNumbers(s.domain(), key);
            } else if constexpr (std::is_same_v<Kind, geometry::ToroidalSurface>) {
                appendPlacementNumbers(s.placement(), key);
                key.insert(key.end(), {s.majorRadius(), s.minorRadius()});
                appendDomainNumbers(s.domain(), key);
            } else if constexpr (std::is_same_v<Kind, geometry::BSplineSurface>) {
                appendNetNumbers(s, key);
            } else if constexpr (std::is_same_v<Kind, geometry::RationalBSplineSurface>) {
                appendNetNumbers(s.base(), key);
                for (const auto& row : s.weights()) key.insert(key.end(), row.begin(), row.end());
            } else {
                static_assert(std::is_same_v<Kind, geometry::RevolutionSurface>);
                appendPlacementNumbers(s.placement(), key);
                appendDomainNumbers(s.domain(), key);
                const double a = s.domain().v.lower;
                const double b = s.domain().v.upper;
                for (int i = 0; i <= 8; ++i) {
                    const auto point = s.profile().pointAt(profileSampleParameter(a, b, i * 0.125));
                    key.insert(key.end(), {point.u, point.v});
                }
            }
        },
        surface.value());
}

std::partial_ordering compareSignatures(const std::vector<double>& a, const std::vector<double>& b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (a[i] == b[i]) continue;
        if (a[i] < b[i]) return std::partial_ordering::less;
        if (a[i] > b[i]) return std::partial_ordering::greater;
        return std::partial_ordering::unordered;
    }
    return a.size() <=> b.size();
}

bool exportKeyLess(const std::vector<double>& a, const std::vector<double>& b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const bool nanA = std::isnan(a[i]);
        const bool nanB = std::isnan(b[i]);
        if (nanA || nanB) {
            if (nanA && nanB) continue;
            return nanB;
        }
        if (a[i] < b[i]) return true;
        if (b[i] < a[i]) return false;
    }
    return a.size() < b.size();
}

std::vector<std::uint64_t> shellFacePositions(const topology::Shell& shell, const Ap242FacePositions& positions) {
    std::vector<std::uint64_t> result;
    result.reserve(shell.faces.size());
    for (const auto& face : shell.faces) result.push_back(positions.at(face));
    std::sort(result.begin(), result.end());
    return result;
}

std::strong_ordering compareFacePositions(const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b) {
    return std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end());
}

bool shellPrecedes(const topology::Shell& a, const topology::Shell& b, const Ap242FacePositions& positions) {
    if (a.role != b.role) return a.role == topology::ShellRole::outer;
    return compareFacePositions(shellFacePositions(a, positions), shellFacePositions(b, positions)) < 0;
}

bool bodyPrecedes(const std::vector<const topology::Shell*>& a, const std::vector<const topology::Shell*>& b,
                  const Ap242FacePositions& positions) {
    return compareFacePositions(shellFacePositions(*a.front(), positions),
                                shellFacePositions(*b.front(), positions)) < 0;
}

}  // namespace morvi::application
