#pragma once

// The p-curves of exported edges: which are written, in which order, and
// how each becomes a PCURVE over a two-dimensional curve.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "geometry/primitives/parameter_point2.h"
#include "step/part21/part21_value.h"
#include "topology/brep/brep_ids.h"

namespace morvi::geometry {
class ParametricCurve;
}
namespace morvi::step {
class Part21GraphBuilder;
}
namespace morvi::topology {
class Brep;
struct Edge;
struct PCurve;
}  // namespace morvi::topology

namespace morvi::application {

struct PcurveSplineData {
    std::int32_t degree = 0;
    std::vector<geometry::ParameterPoint2> controlPoints;
    std::vector<double> knotValues;
    std::vector<std::uint32_t> multiplicities;
    std::vector<double> weights;  // rational p-curves only
    bool closed = false;
};

// Lines become degree-1 splines with the line's parameterisation. Throws
// std::logic_error "Angular p-curve was not emitted by its native adapter"
// for circles and ellipses, leaving `data` unchanged.
void pcurveSplineData(const geometry::ParametricCurve& curve, PcurveSplineData& data);

// How the writer wrote an edge's 3-D curve, which the p-curves of a straight
// edge follow.
struct Ap242EdgeCurveSense {
    bool straight = false;
    bool forward = true;
    bool sameSense = true;  // the edge's flag
    double lineLower = 0.0;  // the stored line's domain
    double lineUpper = 1.0;
    double length = 0.0;     // distance between the written ends
};

class Ap242PcurveWriter {
public:
    // `surfaces` maps every surface to its written instance; it is filled by
    // the caller before the first edge.
    Ap242PcurveWriter(const topology::Brep& brep, step::Part21GraphBuilder& builder,
                      const std::map<topology::SurfaceId, std::uint64_t>& surfaces);
    ~Ap242PcurveWriter();
    Ap242PcurveWriter(const Ap242PcurveWriter&) = delete;
    Ap242PcurveWriter& operator=(const Ap242PcurveWriter&) = delete;

    // Writes the parametric context (when the B-rep has p-curves) and builds
    // the list of p-curves to write.
    void begin();
    // The PCURVE instances of one edge, ordered by p-curve identity.
    std::vector<std::uint64_t> writeEdge(const topology::Edge& edge, const Ap242EdgeCurveSense& sense);

private:
    std::uint64_t writeCircle(const topology::PCurve& pcurve);
    std::uint64_t writeSpline(const topology::PCurve& pcurve, const Ap242EdgeCurveSense& sense);
    // Throws std::out_of_range "invalid map<K, T> key" for a surface no face wrote.
    std::uint64_t lookupWrittenSurface(const topology::SurfaceId& surface) const;

    const topology::Brep& brep_;
    step::Part21GraphBuilder& builder_;
    const std::map<topology::SurfaceId, std::uint64_t>& surfaces_;
    std::uint64_t parametricContext_ = 0;
    std::vector<const topology::PCurve*> list_;
    std::vector<std::unique_ptr<topology::PCurve>> transposed_;
};

}  // namespace morvi::application
