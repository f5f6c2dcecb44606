#include "topology/encoding/geometry_records.h"

#include <stdexcept>
#include <type_traits>

#include "geometry/curves/analytic_curve.h"
#include "geometry/pcurves/parametric_curve.h"
#include "geometry/surfaces/analytic_surface.h"

namespace morvi::topology {

namespace {

using geometry::ParameterDomain;
using geometry::SurfaceParameterDomain;

template <class Kind>
void writeSplineCurveFields(BrepByteWriter& out, const Kind& spline, const ModelDocumentLimits& limits) {
    out.putU32(spline.degree());
    out.putPoints(spline.controlPoints(), limits);
    out.putDoubles(spline.knotValues(), limits);
    out.putU32s(spline.multiplicities(), limits);
}

void writeDomain(BrepByteWriter& out, const ParameterDomain& domain) {
    out.putDouble(domain.lower);
    out.putDouble(domain.upper);
}

void writeSurfaceDomain(BrepByteWriter& out, const SurfaceParameterDomain& domain) {
    writeDomain(out, domain.u);
    writeDomain(out, domain.v);
}

// The curve kinds a trimmed curve may stand on share the record layout of
// the top-level kinds, so one writer serves both.
template <class Kind>
void writeCurveKindFields(BrepByteWriter& out, const Kind& curve, const ModelDocumentLimits& limits);

template <>
void writeCurveKindFields(BrepByteWriter& out, const geometry::StraightLineCurve& line, const ModelDocumentLimits&) {
    out.putPoint(line.origin());
    out.putDirection(line.direction());
    writeDomain(out, line.domain());
}

template <>
void writeCurveKindFields(BrepByteWriter& out, const geometry::CircularCurve& circle, const ModelDocumentLimits&) {
    out.putPlacement(circle.placement());
    out.putDouble(circle.radius());
    writeDomain(out, circle.domain());
}

template <>
void writeCurveKindFields(BrepByteWriter& out, const geometry::EllipticalCurve& ellipse, const ModelDocumentLimits&) {
    out.putPlacement(ellipse.placement());
    out.putDouble(ellipse.semiAxisX());
    out.putDouble(ellipse.semiAxisY());
    writeDomain(out, ellipse.domain());
}

template <>
void writeCurveKindFields(BrepByteWriter& out, const geometry::BSplineCurve& spline,
                          const ModelDocumentLimits& limits) {
    writeSplineCurveFields(out, spline, limits);
    out.putFlag(spline.closed());
    out.putFlag(spline.periodic());
}

template <>
void writeCurveKindFields(BrepByteWriter& out, const geometry::RationalBSplineCurve& spline,
                          const ModelDocumentLimits& limits) {
    writeSplineCurveFields(out, spline.base(), limits);
    out.putDoubles(spline.weights(), limits);
    out.putFlag(spline.base().closed());
    out.putFlag(spline.base().periodic());
}

template <>
void writeCurveKindFields(BrepByteWriter& out, const geometry::TrimmedCurve& trimmed,
                          const ModelDocumentLimits& limits) {
    std::visit(
        [&](const auto& basis) {
            out.putU8(static_cast<std::uint8_t>(trimmed.basis().index()));
            out.putId(basis.id());
            writeCurveKindFields(out, basis, limits);
        },
        trimmed.basis());
    writeDomain(out, trimmed.trim());
    out.putFlag(trimmed.sameSense());
}

template <class Kind>
void writeSplineSurfaceNet(BrepByteWriter& out, const Kind& spline, const ModelDocumentLimits& limits) {
    out.putU32(spline.degreeU());
    out.putU32(spline.degreeV());
    out.putCount(spline.controlNet().size(), limits.maxGeometryElements);
    for (const auto& row : spline.controlNet()) out.putPoints(row, limits);
    out.putDoubles(spline.knotValuesU(), limits);
    out.putU32s(spline.multiplicitiesU(), limits);
    out.putDoubles(spline.knotValuesV(), limits);
    out.putU32s(spline.multiplicitiesV(), limits);
}

void writeSplineSurfaceFlags(BrepByteWriter& out, const geometry::BSplineSurface& spline) {
    out.putFlag(spline.closedU());
    out.putFlag(spline.closedV());
    out.putFlag(spline.periodicU());
    out.putFlag(spline.periodicV());
}

void writeSurfaceKindFields(BrepByteWriter& out, const geometry::PlanarSurface& plane, const ModelDocumentLimits&) {
    out.putPoint(plane.placement().origin());
    out.putDirection(plane.placement().axis());
    out.putDirection(plane.placement().xDirection());
}

void writeSurfaceKindFields(BrepByteWriter& out, const geometry::CylindricalSurface& cylinder,
                            const ModelDocumentLimits&) {
    out.putPlacement(cylinder.placement());
    out.putDouble(cylinder.radius());
    writeSurfaceDomain(out, cylinder.domain());
}

void writeSurfaceKindFields(BrepByteWriter& out, const geometry::ConicalSurface& cone, const ModelDocumentLimits&) {
    out.putPlacement(cone.placement());
    out.putDouble(cone.referenceRadius());
    out.putDouble(cone.semiAngle());
    writeSurfaceDomain(out, cone.domain());
}

void writeSurfaceKindFields(BrepByteWriter& out, const geometry::SphericalSurface& sphere, const ModelDocumentLimits&) {
    out.putPlacement(sphere.placement());
    out.putDouble(sphere.radius());
    writeSurfaceDomain(out, sphere.domain());
}

void writeSurfaceKindFields(BrepByteWriter& out, const geometry::ToroidalSurface& torus, const ModelDocumentLimits&) {
    out.putPlacement(torus.placement());
    out.putDouble(torus.majorRadius());
    out.putDouble(torus.minorRadius());
    writeSurfaceDomain(out, torus.domain());
}

void writeSurfaceKindFields(BrepByteWriter& out, const geometry::BSplineSurface& spline,
                            const ModelDocumentLimits& limits) {
    writeSplineSurfaceNet(out, spline, limits);
    writeSplineSurfaceFlags(out, spline);
}

void writeSurfaceKindFields(BrepByteWriter& out, const geometry::RationalBSplineSurface& spline,
                            const ModelDocumentLimits& limits) {
    writeSplineSurfaceNet(out, spline.base(), limits);
    out.putCount(spline.weights().size(), limits.maxGeometryElements);
    for (const auto& row : spline.weights()) out.putDoubles(row, limits);
    writeSplineSurfaceFlags(out, spline.base());
}

void writeSurfaceKindFields(BrepByteWriter& out, const geometry::RevolutionSurface& revolution,
                            const ModelDocumentLimits& limits) {
    out.putPlacement(revolution.placement());
    writePCurveRecord(out, revolution.profile(), limits);
    writeSurfaceDomain(out, revolution.domain());
}

void writePCurveFields(BrepByteWriter& out, const geometry::ParameterLine& line, const ModelDocumentLimits&) {
    out.putDouble(line.origin().u);
    out.putDouble(line.origin().v);
    out.putDouble(line.direction().u);
    out.putDouble(line.direction().v);
    writeDomain(out, line.domain());
}

void writePCurveFields(BrepByteWriter& out, const geometry::ParameterBSplineCurve& spline,
                       const ModelDocumentLimits& limits) {
    out.putU32(spline.degree());
    out.putParameterPoints(spline.controlPoints(), limits);
    out.putDoubles(spline.knotValues(), limits);
    out.putU32s(spline.multiplicities(), limits);
    out.putFlag(spline.closed());
    out.putFlag(spline.periodic());
}

void writePCurveFields(BrepByteWriter& out, const geometry::ParameterRationalBSplineCurve& spline,
                       const ModelDocumentLimits& limits) {
    const geometry::ParameterBSplineCurve& part = spline.numerator();
    out.putU32(part.degree());
    out.putParameterPoints(spline.controlPoints(), limits);
    out.putDoubles(part.knotValues(), limits);
    out.putU32s(part.multiplicities(), limits);
    out.putFlag(part.closed());
    out.putFlag(part.periodic());
    out.putDoubles(spline.weights(), limits);
}

template <class Conic>
void writeParameterConicFields(BrepByteWriter& out, const Conic& conic) {
    out.putDouble(conic.centre().u);
    out.putDouble(conic.centre().v);
    out.putDouble(conic.xAxis().u);
    out.putDouble(conic.xAxis().v);
    out.putDouble(conic.yAxis().u);
    out.putDouble(conic.yAxis().v);
    writeDomain(out, conic.domain());
}

void writePCurveFields(BrepByteWriter& out, const geometry::ParameterCircle& circle, const ModelDocumentLimits&) {
    writeParameterConicFields(out, circle);
}

void writePCurveFields(BrepByteWriter& out, const geometry::ParameterEllipse& ellipse, const ModelDocumentLimits&) {
    writeParameterConicFields(out, ellipse);
}

ParameterDomain readDomain(BrepByteReader& in) {
    const double lower = in.readDouble();
    const double upper = in.readDouble();
    return ParameterDomain{lower, upper};
}

SurfaceParameterDomain readSurfaceDomain(BrepByteReader& in) {
    const auto values = in.readDomains();
    return SurfaceParameterDomain{ParameterDomain{values[0], values[1]}, ParameterDomain{values[2], values[3]}};
}

struct SplineCurveFields {
    std::uint32_t degree = 0;
    std::vector<geometry::Point3> controlPoints;
    std::vector<double> knotValues;
    std::vector<std::uint32_t> multiplicities;
};

SplineCurveFields readSplineCurveFields(BrepByteReader& in, const ModelDocumentLimits& limits) {
    SplineCurveFields fields;
    fields.degree = in.readU32();
    fields.controlPoints = in.readPoints(limits);
    fields.knotValues = in.readDoubles(limits);
    fields.multiplicities = in.readU32s(limits);
    return fields;
}

std::vector<std::vector<geometry::Point3>> readControlNet(BrepByteReader& in, const ModelDocumentLimits& limits) {
    const std::uint32_t rows = in.readCount(limits.maxGeometryElements);
    std::vector<std::vector<geometry::Point3>> net;
    net.reserve(in.affordable(rows, 4));
    for (std::uint32_t i = 0; i < rows; ++i) net.push_back(in.readPoints(limits));
    return net;
}

}  // namespace

void writeCurveRecord(BrepByteWriter& out, const geometry::AnalyticCurve& curve, const ModelDocumentLimits& limits) {
    out.putU8(static_cast<std::uint8_t>(curve.kind()));
    out.putId(curve.id());
    std::visit([&](const auto& kind) { writeCurveKindFields(out, kind, limits); }, curve.value());
}

void writeSurfaceRecord(BrepByteWriter& out, const geometry::AnalyticSurface& surface,
                        const ModelDocumentLimits& limits) {
    out.putU8(static_cast<std::uint8_t>(surface.kind()));
    out.putId(surface.id());
    std::visit([&](const auto& kind) { writeSurfaceKindFields(out, kind, limits); }, surface.value());
}

void writePCurveRecord(BrepByteWriter& out, const geometry::ParametricCurve& curve, const ModelDocumentLimits& limits) {
    out.putU8(static_cast<std::uint8_t>(curve.kind() + 1));
    std::visit([&](const auto& kind) { writePCurveFields(out, kind, limits); }, curve.value());
}

namespace {

// `nested` is true for the basis of a trimmed curve. A trimmed basis is
// refused in any case; refusing one that is itself nested before reading its
// own basis keeps hostile chains of trimmed records from recursing without
// bound.
geometry::AnalyticCurve readCurveRecordAt(BrepByteReader& in, const ModelDocumentLimits& limits, int depth) {
    const std::uint8_t kind = in.readU8();
    const auto id = in.readId<geometry::CurveIdTag>();
    if (kind == 5 && depth >= 2) throw std::invalid_argument("Invalid trim basis");
    switch (kind) {
        case 0: {
            const geometry::Point3 origin = in.readPoint();
            const geometry::Direction3 direction = in.readDirection();
            const ParameterDomain domain = readDomain(in);
            return geometry::StraightLineCurve(id, origin, direction, domain);
        }
        case 1: {
            const geometry::AxisPlacement3 placement = in.readPlacement();
            const double radius = in.readDouble();
            const ParameterDomain domain = readDomain(in);
            return geometry::CircularCurve(id, placement, radius, domain);
        }
        case 2: {
            const geometry::AxisPlacement3 placement = in.readPlacement();
            const double semiX = in.readDouble();
            const double semiY = in.readDouble();
            const ParameterDomain domain = readDomain(in);
            return geometry::EllipticalCurve(id, placement, semiX, semiY, domain);
        }
        case 3: {
            SplineCurveFields fields = readSplineCurveFields(in, limits);
            const bool closed = in.readFlag();
            const bool periodic = in.readFlag();
            return geometry::BSplineCurve(id, fields.degree, std::move(fields.controlPoints),
                                          std::move(fields.knotValues), std::move(fields.multiplicities), closed,
                                          periodic);
        }
        case 4: {
            SplineCurveFields fields = readSplineCurveFields(in, limits);
            std::vector<double> weights = in.readDoubles(limits);
            const bool closed = in.readFlag();
            const bool periodic = in.readFlag();
            return geometry::RationalBSplineCurve(id, fields.degree, std::move(fields.controlPoints),
                                                  std::move(fields.knotValues), std::move(fields.multiplicities),
                                                  std::move(weights), closed, periodic);
        }
        case 5: {
            const geometry::AnalyticCurve basis = readCurveRecordAt(in, limits, depth + 1);
            if (basis.kind() == geometry::CurveKind::rationalBSpline || basis.kind() == geometry::CurveKind::trimmed)
                throw std::invalid_argument("Invalid trim basis");
            const ParameterDomain trim = readDomain(in);
            const bool sameSense = in.readFlag();
            geometry::TrimmedCurveBasis trimmedBasis = std::visit(
                [](const auto& value) -> geometry::TrimmedCurveBasis {
                    using Value = std::decay_t<decltype(value)>;
                    if constexpr (std::is_constructible_v<geometry::TrimmedCurveBasis, const Value&>) {
                        return value;
                    } else {
                        throw std::invalid_argument("Invalid trim basis");
                    }
                },
                basis.value());
            return geometry::TrimmedCurve(id, std::move(trimmedBasis), trim, sameSense);
        }
        default:
            throw std::invalid_argument("Unknown curve kind");
    }
}

}  // namespace

geometry::AnalyticCurve readCurveRecord(BrepByteReader& in, const ModelDocumentLimits& limits) {
    return readCurveRecordAt(in, limits, 0);
}

geometry::AnalyticSurface readSurfaceRecord(BrepByteReader& in, const ModelDocumentLimits& limits) {
    const std::uint8_t kind = in.readU8();
    const auto id = in.readId<geometry::SurfaceIdTag>();
    if (kind > 7) throw std::invalid_argument("Unknown surface kind");
    switch (kind) {
        case 0: {
            const geometry::Point3 origin = in.readPoint();
            const geometry::Direction3 normal = in.readDirection();
            const geometry::Direction3 xDirection = in.readDirection();
            return geometry::PlanarSurface::fromStoredFrame(id, origin, normal, xDirection);
        }
        case 1: {
            const geometry::AxisPlacement3 placement = in.readPlacement();
            const double radius = in.readDouble();
            return geometry::CylindricalSurface(id, placement, radius, readSurfaceDomain(in));
        }
        case 2: {
            const geometry::AxisPlacement3 placement = in.readPlacement();
            const double radius = in.readDouble();
            const double semiAngle = in.readDouble();
            return geometry::ConicalSurface(id, placement, radius, semiAngle, readSurfaceDomain(in));
        }
        case 3: {
            const geometry::AxisPlacement3 placement = in.readPlacement();
            const double radius = in.readDouble();
            return geometry::SphericalSurface(id, placement, radius, readSurfaceDomain(in));
        }
        case 4: {
            const geometry::AxisPlacement3 placement = in.readPlacement();
            const double major = in.readDouble();
            const double minor = in.readDouble();
            return geometry::ToroidalSurface(id, placement, major, minor, readSurfaceDomain(in));
        }
        case 5:
        case 6: {
            const std::uint32_t degreeU = in.readU32();
            const std::uint32_t degreeV = in.readU32();
            geometry::ControlNet net = readControlNet(in, limits);
            std::vector<double> knotsU = in.readDoubles(limits);
            std::vector<std::uint32_t> multiplicitiesU = in.readU32s(limits);
            std::vector<double> knotsV = in.readDoubles(limits);
            std::vector<std::uint32_t> multiplicitiesV = in.readU32s(limits);
            std::vector<std::vector<double>> weights;
            if (kind == 6) {
                const std::uint32_t rows = in.readCount(limits.maxGeometryElements);
                weights.reserve(in.affordable(rows, 4));
                for (std::uint32_t i = 0; i < rows; ++i) weights.push_back(in.readDoubles(limits));
            }
            const bool closedU = in.readFlag();
            const bool closedV = in.readFlag();
            const bool periodicU = in.readFlag();
            const bool periodicV = in.readFlag();
            if (kind == 5)
                return geometry::BSplineSurface(id, degreeU, degreeV, std::move(net), std::move(knotsU),
                                                std::move(multiplicitiesU), std::move(knotsV),
                                                std::move(multiplicitiesV), closedU, closedV, periodicU, periodicV);
            return geometry::RationalBSplineSurface(
                id, degreeU, degreeV, std::move(net), std::move(knotsU), std::move(multiplicitiesU), std::move(knotsV),
                std::move(multiplicitiesV), std::move(weights), closedU, closedV, periodicU, periodicV);
        }
        default: {
            const geometry::AxisPlacement3 placement = in.readPlacement();
            geometry::ParametricCurve profile = readPCurveRecord(in, limits);
            return geometry::RevolutionSurface(id, placement, std::move(profile), readSurfaceDomain(in));
        }
    }
}

geometry::ParametricCurve readPCurveRecord(BrepByteReader& in, const ModelDocumentLimits& limits) {
    const std::uint8_t kind = in.readU8();
    switch (kind) {
        case 1: {
            const double ou = in.readDouble();
            const double ov = in.readDouble();
            const double du = in.readDouble();
            const double dv = in.readDouble();
            const ParameterDomain domain = readDomain(in);
            return geometry::ParameterLine(geometry::ParameterPoint2(ou, ov), geometry::ParameterVector2{du, dv},
                                           domain);
        }
        case 2:
        case 3: {
            const std::uint32_t degree = in.readU32();
            std::vector<geometry::ParameterPoint2> points = in.readParameterPoints(limits);
            std::vector<double> knots = in.readDoubles(limits);
            std::vector<std::uint32_t> multiplicities = in.readU32s(limits);
            const bool closed = in.readFlag();
            const bool periodic = in.readFlag();
            if (kind == 2)
                return geometry::ParameterBSplineCurve(degree, std::move(points), std::move(knots),
                                                       std::move(multiplicities), closed, periodic);
            std::vector<double> weights = in.readDoubles(limits);
            return geometry::ParameterRationalBSplineCurve(degree, std::move(points), std::move(knots),
                                                           std::move(multiplicities), std::move(weights), closed,
                                                           periodic);
        }
        case 4:
        case 5: {
            std::array<double, 8> values{};
            for (double& value : values) value = in.readDouble();
            const geometry::ParameterPoint2 centre(values[0], values[1]);
            const geometry::ParameterVector2 xAxis{values[2], values[3]};
            const geometry::ParameterVector2 yAxis{values[4], values[5]};
            const ParameterDomain domain{values[6], values[7]};
            if (kind == 4) return geometry::ParameterCircle(centre, xAxis, yAxis, domain);
            return geometry::ParameterEllipse(centre, xAxis, yAxis, domain);
        }
        default:
            throw std::invalid_argument("Unknown p-curve kind");
    }
}

}  // namespace morvi::topology
