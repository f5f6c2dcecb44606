#include "geometry/intersection/graph_operator.h"

#include <cmath>
#include <exception>
#include <limits>
#include <stdexcept>

#include "geometry/enclosures/surface_enclosure.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/surfaces/analytic_surface.h"

namespace morvi::geometry {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr const char* kExcludedReason = "Interval intersection operator excludes all roots in this box";
constexpr const char* kUnresolvedReason = "Local branch uniqueness unresolved; subdivide or classify degeneracy";

using Jacobian = PatchInterval[3][4];

double raised(double sum) { return topology::nextAbove(sum); }

double determinant3(const double (&m)[3][3]) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

void dependentAxesOf(std::uint32_t g, std::uint32_t (&d)[3]) {
    int n = 0;
    for (std::uint32_t a = 0; a < 4; ++a) {
        if (a != g) d[n++] = a;
    }
}

// Gauss-Jordan inversion of the midpoint matrix with partial pivoting; false
// when a pivot is zero or not finite, or the inverse is not finite.
bool invertMidpointMatrix(const double (&a)[3][3], double (&inverse)[3][3]) {
    double m[3][6];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            m[r][c] = a[r][c];
            m[r][c + 3] = (r == c) ? 1.0 : 0.0;
        }
    }
    for (int l = 0; l < 3; ++l) {
        int pivotRow = l;
        for (int r = l + 1; r < 3; ++r) {
            if (std::fabs(m[r][l]) > std::fabs(m[pivotRow][l])) pivotRow = r;
        }
        const double pivot = m[pivotRow][l];
        if (pivot == 0.0 || !std::isfinite(pivot)) return false;
        if (pivotRow != l) {
            for (int c = 0; c < 6; ++c) std::swap(m[l][c], m[pivotRow][c]);
        }
        for (int c = 0; c < 6; ++c) m[l][c] /= pivot;
        for (int r = 0; r < 3; ++r) {
            if (r == l) continue;
            const double factor = m[r][l];
            for (int c = 0; c < 6; ++c) m[r][c] -= factor * m[l][c];
        }
    }
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 6; ++c) {
            if (!std::isfinite(m[r][c])) return false;
        }
    }
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) inverse[r][c] = m[r][c + 3];
    }
    return true;
}

// F = S1 − S2 over the box, points only.
void residualOver(const AnalyticSurface& s1, const AnalyticSurface& s2, const ParameterBox& box,
                  PatchInterval (&f)[3]) {
    const SurfaceEnclosure a = surfaceEnclosure(s1, {box[0], box[1]}, false);
    const SurfaceEnclosure b = surfaceEnclosure(s2, {box[2], box[3]}, false);
    for (int k = 0; k < 3; ++k) f[k] = a.point[k] - b.point[k];
}

// Σ_k Y[l][k] v_k with Y exact.
PatchInterval preconditionedSum(const double (&y)[3], const PatchInterval (&v)[3]) {
    PatchInterval sum = y[0] * v[0];
    sum = sum + y[1] * v[1];
    return sum + y[2] * v[2];
}

bool strictlyInside(const PatchInterval& k, const PatchInterval& x) { return k.lo > x.lo && k.hi < x.hi; }

struct AxisList {
    std::uint32_t axis[4];
    std::size_t count;
    const std::uint32_t* begin() const { return axis; }
    const std::uint32_t* end() const { return axis + count; }
};

void orderAxesByMinor(std::uint32_t* axes, std::size_t count, const double (&matrix)[3][4]);

struct AxisOutcome {
    enum Kind { abandoned, excluded, certified, failedStrict } kind = abandoned;
    ParameterBox contracted{};
};

class GraphOperator {
public:
    GraphOperator(const AnalyticSurface& s1, const AnalyticSurface& s2, const ParameterBox& box, bool contracting)
        : s1_(s1), s2_(s2), box_(box), contracting_(contracting) {
        const SurfaceEnclosure e1 = surfacePatchEnclosure(s1, {box[0], box[1]});
        const SurfaceEnclosure e2 = surfacePatchEnclosure(s2, {box[2], box[3]});
        for (int j = 0; j < 3; ++j) {
            jacobian_[j][0] = e1.derivativeU[j];
            jacobian_[j][1] = e1.derivativeV[j];
            jacobian_[j][2] = -e2.derivativeU[j];
            jacobian_[j][3] = -e2.derivativeV[j];
        }
        const topology::KernelContext& context = topology::kernelContext();
        contextActive_ = context.revisionActive;
        revision_ = storedGeometryRevision();
    }

    AxisList candidateAxes(int axis) const {
        if (axis >= 0) return {{static_cast<std::uint32_t>(axis)}, 1};
        AxisList axes{{0, 1, 2, 3}, 4};
        if (!contextActive_) return axes;
        double m[3][4];
        for (int c = 0; c < 4; ++c) {
            double largest = 0.0;
            for (int r = 0; r < 3; ++r) {
                m[r][c] = intervalMidpoint(jacobian_[r][c]);
                largest = std::max(largest, std::fabs(m[r][c]));
            }
            if (largest > 0.0 && std::isfinite(largest)) {
                for (int r = 0; r < 3; ++r) m[r][c] /= largest;
            }
        }
        orderAxesByMinor(axes.axis, axes.count, m);
        return axes;
    }

    AxisOutcome tryAxis(std::uint32_t g) const {
        std::uint32_t d[3];
        dependentAxesOf(g, d);
        double a[3][3];
        for (int r = 0; r < 3; ++r) {
            for (int p = 0; p < 3; ++p) a[r][p] = intervalMidpoint(jacobian_[r][d[p]]);
        }
        double y[3][3];
        if (!invertMidpointMatrix(a, y)) return {};

        double mid[3];
        ParameterBox midpointBox = box_;
        for (int p = 0; p < 3; ++p) {
            mid[p] = intervalMidpoint(box_[d[p]]);
            midpointBox[d[p]] = pointInterval(mid[p]);
        }
        PatchInterval f[3];
        residualOver(s1_, s2_, midpointBox, f);

        // C = I − Y J over the dependent columns, and the offsets X_p − m_p.
        PatchInterval c[3][3];
        for (int l = 0; l < 3; ++l) {
            for (int p = 0; p < 3; ++p) {
                const PatchInterval column[3] = {jacobian_[0][d[p]], jacobian_[1][d[p]], jacobian_[2][d[p]]};
                c[l][p] = pointInterval(l == p ? 1.0 : 0.0) - preconditionedSum(y[l], column);
            }
        }
        PatchInterval offset[3];
        double widths[3];
        for (int p = 0; p < 3; ++p) {
            offset[p] = box_[d[p]] - pointInterval(mid[p]);
            widths[p] = box_[d[p]].hi - box_[d[p]].lo;
        }

        AxisOutcome outcome;
        outcome.contracted = box_;
        ContractionNorms norms;
        for (int l = 0; l < 3; ++l) {
            const PatchInterval k = krawczykRow(mid[l], y[l], f, c[l], offset);
            const PatchInterval& x = box_[d[l]];
            const PatchInterval narrowed = clampTo(k, x);
            if (narrowed.lo > narrowed.hi) return {AxisOutcome::excluded, box_};
            outcome.contracted[d[l]] = narrowed;
            if (contracting_) continue;
            contractionNorm(norms, c[l], widths, l, contextActive_);
            if (!(norms.smaller() < 1.0) || !strictlyInside(k, x)) {
                outcome.kind = AxisOutcome::failedStrict;
                break;
            }
        }
        if (outcome.kind != AxisOutcome::failedStrict) {
            outcome.kind = AxisOutcome::certified;
            return outcome;
        }
        if (secondFormCertifies(g, d, y, mid, c, offset, widths)) return {AxisOutcome::certified, box_};
        return outcome;
    }

private:
    static PatchInterval krawczykRow(double m, const double (&y)[3], const PatchInterval (&f)[3],
                                     const PatchInterval (&c)[3], const PatchInterval (&offset)[3]) {
        PatchInterval k = pointInterval(m) - preconditionedSum(y, f);
        for (int p = 0; p < 3; ++p) k = k + c[p] * offset[p];
        return k;
    }

    // The mean-value form along the graph axis: F at the full midpoint and the
    // graph-axis column of Y J times the graph-axis offset.
    bool secondFormCertifies(std::uint32_t g, const std::uint32_t (&d)[3], const double (&y)[3][3],
                             const double (&mid)[3], const PatchInterval (&c)[3][3], const PatchInterval (&offset)[3],
                             const double (&widths)[3]) const {
        if (contracting_ || revision_ < kRevisionSecondGraphForm) return false;
        const PatchInterval& xg = box_[g];
        if (!(xg.lo < xg.hi)) return false;
        const double n = intervalMidpoint(xg);
        ParameterBox point = box_;
        for (int p = 0; p < 3; ++p) point[d[p]] = pointInterval(mid[p]);
        point[g] = pointInterval(n);
        PatchInterval f[3];
        residualOver(s1_, s2_, point, f);
        const PatchInterval graphColumn[3] = {jacobian_[0][g], jacobian_[1][g], jacobian_[2][g]};
        const PatchInterval graphOffset = xg - pointInterval(n);
        ContractionNorms norms;
        for (int l = 0; l < 3; ++l) {
            const PatchInterval k =
                krawczykRow(mid[l], y[l], f, c[l], offset) - preconditionedSum(y[l], graphColumn) * graphOffset;
            contractionNorm(norms, c[l], widths, l, contextActive_);
            if (!(norms.smaller() < 1.0) || !strictlyInside(k, box_[d[l]])) return false;
        }
        return true;
    }

    const AnalyticSurface& s1_;
    const AnalyticSurface& s2_;
    ParameterBox box_;
    bool contracting_;
    Jacobian jacobian_;
    bool contextActive_ = false;
    std::uint32_t revision_ = 0;
};

}  // namespace

void contractionNorm(ContractionNorms& norms, const PatchInterval (&row)[3], const double (&widths)[3], int rowIndex,
                     bool scaled) {
    double plain = 0.0;
    for (const PatchInterval& entry : row) plain = raised(plain + magnitude(entry));

    double scaledSum = kInfinity;
    const bool widthsUsable = std::isfinite(widths[0]) && std::isfinite(widths[1]) && std::isfinite(widths[2]) &&
                              widths[0] > 0.0 && widths[1] > 0.0 && widths[2] > 0.0;
    if (scaled && widthsUsable && !norms.scaledDropped) {
        try {
            const PatchInterval inverseWidth = reciprocal(pointInterval(widths[rowIndex]));
            double sum = 0.0;
            for (int p = 0; p < 3; ++p) {
                const PatchInterval ratio = widths[p] * inverseWidth;
                sum = raised(sum + (magnitude(row[p]) * ratio).hi);
            }
            scaledSum = sum;
        } catch (const std::runtime_error&) {
            norms.scaledDropped = true;
        }
    }
    norms.plain = std::max(norms.plain, plain);
    norms.scaled = std::max(norms.scaled, scaledSum);
}

namespace {

void orderAxesByMinor(std::uint32_t* axes, std::size_t count, const double (&matrix)[3][4]) {
    auto key = [&](std::uint32_t axis) {
        double minor[3][3];
        for (int r = 0; r < 3; ++r) {
            int c = 0;
            for (std::uint32_t column = 0; column < 4; ++column) {
                if (column != axis) minor[r][c++] = matrix[r][column];
            }
        }
        const double det = std::fabs(determinant3(minor));
        return std::isfinite(det) ? det : 0.0;
    };
    for (std::size_t i = 1; i < count; ++i) {
        const std::uint32_t axis = axes[i];
        const double k = key(axis);
        std::size_t j = i;
        while (j > 0 && key(axes[j - 1]) < k) {
            axes[j] = axes[j - 1];
            --j;
        }
        axes[j] = axis;
    }
}

}  // namespace

void orderGraphAxes(std::vector<std::uint32_t>& axes, const double (&matrix)[3][4]) {
    orderAxesByMinor(axes.data(), axes.size(), matrix);
}

SurfaceIntersectionChart applyGraphOperator(const AnalyticSurface& surface1, const PatchRectangle& rectangle1,
                                            const AnalyticSurface& surface2, const PatchRectangle& rectangle2, int axis,
                                            bool contracting) {
    SurfaceIntersectionChart result;
    result.box = parameterBoxOf(rectangle1, rectangle2);
    if (axis >= 4) {
        result.reason = "Invalid graph axis";
        return result;
    }
    try {
        if (!contracting) {
            requirePatchRange(rectangle1);
            requirePatchRange(rectangle2);
        }
        const GraphOperator op(surface1, surface2, result.box, contracting);
        for (const std::uint32_t g : op.candidateAxes(axis)) {
            const AxisOutcome outcome = op.tryAxis(g);
            if (outcome.kind == AxisOutcome::excluded) {
                result.reason = kExcludedReason;
                result.excluded = true;
                return result;
            }
            if (outcome.kind == AxisOutcome::certified) {
                result.certified = true;
                result.graphAxis = g;
                result.box = outcome.contracted;
                if (!contracting) result.box = parameterBoxOf(rectangle1, rectangle2);
                return result;
            }
        }
        result.reason = kUnresolvedReason;
    } catch (const std::exception& e) {
        result = SurfaceIntersectionChart{};
        result.box = parameterBoxOf(rectangle1, rectangle2);
        result.reason = e.what();
    }
    return result;
}

SurfaceIntersectionChart certifyGraphChart(const AnalyticSurface& surface1, const PatchRectangle& rectangle1,
                                           const AnalyticSurface& surface2, const PatchRectangle& rectangle2,
                                           std::uint32_t axis) {
    if (axis >= 4) {
        SurfaceIntersectionChart invalid;
        invalid.reason = "Invalid graph axis";
        return invalid;
    }
    return applyGraphOperator(surface1, rectangle1, surface2, rectangle2, static_cast<int>(axis), false);
}

SurfaceIntersectionChart certifyAnyGraphChart(const AnalyticSurface& surface1, const PatchRectangle& rectangle1,
                                              const AnalyticSurface& surface2, const PatchRectangle& rectangle2) {
    return applyGraphOperator(surface1, rectangle1, surface2, rectangle2, -1, false);
}

}  // namespace morvi::geometry
