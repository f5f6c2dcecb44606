#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "geometry/curves/trimmed_curve.h"
#include "geometry/primitives/axis_placement3.h"
#include "geometry/primitives/direction3.h"
#include "geometry/primitives/parameter_domain.h"
#include "geometry/surfaces/surface_evaluation.h"
#include "topology/brep/brep.h"
#include "topology/validation/brep_validation_policy.h"
#include "topology/validation/brep_validation_report.h"

namespace morvi::geometry {
class ParametricCurve;
}  // namespace morvi::geometry

namespace morvi::topology {

// Resource limits of one builder. There are no defaults: every caller fills
// all fifteen.
struct BrepLimits {
    std::uint64_t maxCurves;
    std::uint64_t maxSurfaces;
    std::uint64_t maxVertices;
    std::uint64_t maxEdges;
    std::uint64_t maxEdgeUses;
    std::uint64_t maxPCurves;
    std::uint64_t maxLoops;
    std::uint64_t maxFaceBounds;
    std::uint64_t maxFaces;
    std::uint64_t maxShells;
    std::uint64_t maxBodies;
    std::uint64_t maxReferences;
    std::uint64_t maxControlPoints;
    std::uint64_t maxKnots;
    std::uint64_t maxWeights;
};

// The limits the Boolean engines and most modelling operations pass.
[[nodiscard]] BrepLimits standardBrepLimits() noexcept;

// The limits of a B-rep built from whole bodies (merged operands, a
// Boolean's or a feature's result): twice the control points and half the
// knots of the standard ones.
[[nodiscard]] BrepLimits wholeBodyBrepLimits() noexcept;

struct BrepBuildResult {
    std::shared_ptr<const Brep> brep;
    BrepValidationReport report;
};

// The seam normalisation that `build` runs when `placeSeamsOnBuild` is set:
// returns a rewritten B-rep when some face changed, else null; never throws.
using BrepSeamNormaliser = std::shared_ptr<const Brep> (*)(const Brep&, const BrepValidationPolicy&);
void installBrepSeamNormaliser(BrepSeamNormaliser normaliser) noexcept;

// Creates or extends one B-rep entity by entity in one identity namespace,
// under resource limits, and publishes it validated. Bad input after
// construction never throws (except the trimmed-curve convenience adders'
// basis): it becomes a diagnostic, the add returns the empty identity, and
// `build` refuses the candidate.
class BrepBuilder {
public:
    BrepBuilder(std::uint64_t idNamespace, BrepValidationPolicy policy, const BrepLimits& limits);

    // A builder seeded with a copy of `source`, continuing its namespace and
    // identity sequence.
    [[nodiscard]] static BrepBuilder editBrep(const Brep& source, BrepValidationPolicy policy,
                                              const BrepLimits& limits);

    // Set by the exchange import only, right before `build`.
    bool placeSeamsOnBuild = false;

    // Topology.
    VertexId addVertex(const geometry::Point3& position, std::optional<StepInstanceId> stepInstance = std::nullopt);
    EdgeId addEdge(CurveId curve, VertexId start, VertexId end,
                   std::optional<StepInstanceId> stepInstance = std::nullopt);
    EdgeId addEdgeWithSense(CurveId curve, VertexId start, VertexId end, bool sameSense,
                            std::optional<StepInstanceId> stepInstance = std::nullopt);
    EdgeUseId addEdgeUse(EdgeId edge, bool orientation, std::optional<StepInstanceId> stepInstance = std::nullopt);
    PCurveId addPCurve(EdgeId edge, SurfaceId surface, geometry::ParametricCurve curve,
                       std::optional<StepInstanceId> stepInstance = std::nullopt);
    LoopId addLoop(std::vector<EdgeUseId> edgeUses, std::optional<StepInstanceId> stepInstance = std::nullopt);
    FaceBoundId addFaceBound(LoopId loop, FaceBoundRole role, bool orientation,
                             std::optional<StepInstanceId> stepInstance = std::nullopt);
    FaceId addFace(SurfaceId surface, std::vector<FaceBoundId> bounds, bool sameSense,
                   std::optional<StepInstanceId> stepInstance = std::nullopt);
    ShellId addShell(std::vector<FaceId> faces, std::optional<StepInstanceId> stepInstance, ShellRole role,
                     bool outward);
    BodyId addBody(std::vector<ShellId> shells, bool solid, std::optional<StepInstanceId> stepInstance = std::nullopt);

    // Curves.
    CurveId addLine(const geometry::Point3& origin, const geometry::Direction3& direction,
                    const geometry::ParameterDomain& domain);
    CurveId addCircle(const geometry::AxisPlacement3& placement, double radius,
                      const geometry::ParameterDomain& domain);
    CurveId addEllipse(const geometry::AxisPlacement3& placement, double semiAxisX, double semiAxisY,
                       const geometry::ParameterDomain& domain);
    CurveId addBSplineCurve(std::uint32_t degree, std::vector<geometry::Point3> controlPoints,
                            std::vector<double> knotValues, std::vector<std::uint32_t> multiplicities, bool closed,
                            bool periodic);
    CurveId addRationalBSplineCurve(std::uint32_t degree, std::vector<geometry::Point3> controlPoints,
                                    std::vector<double> knotValues, std::vector<std::uint32_t> multiplicities,
                                    std::vector<double> weights, bool closed, bool periodic);
    CurveId addTrimmedCurve(geometry::TrimmedCurveBasis basis, const geometry::ParameterDomain& trim, bool sameSense);
    // These build their basis (sharing the trimmed curve's identity) before
    // any limit check; a basis its constructor refuses throws to the caller.
    CurveId addTrimmedCircle(const geometry::AxisPlacement3& placement, double radius,
                             const geometry::ParameterDomain& trim, bool sameSense);
    CurveId addTrimmedEllipse(const geometry::AxisPlacement3& placement, double semiAxisX, double semiAxisY,
                              const geometry::ParameterDomain& trim, bool sameSense);
    CurveId addTrimmedLine(const geometry::Point3& origin, const geometry::Direction3& direction,
                           const geometry::ParameterDomain& domain, bool sameSense);

    // Surfaces.
    SurfaceId addPlane(const geometry::Point3& origin, const geometry::Direction3& normal,
                       const geometry::Direction3& referenceDirection);
    SurfaceId addCylinder(const geometry::AxisPlacement3& placement, double radius,
                          const geometry::SurfaceParameterDomain& domain);
    SurfaceId addCone(const geometry::AxisPlacement3& placement, double referenceRadius, double semiAngle,
                      const geometry::SurfaceParameterDomain& domain);
    SurfaceId addSphere(const geometry::AxisPlacement3& placement, double radius,
                        const geometry::SurfaceParameterDomain& domain);
    SurfaceId addTorus(const geometry::AxisPlacement3& placement, double majorRadius, double minorRadius,
                       const geometry::SurfaceParameterDomain& domain);
    SurfaceId addBSplineSurface(std::uint32_t degreeU, std::uint32_t degreeV,
                                std::vector<std::vector<geometry::Point3>> controlNet, std::vector<double> knotValuesU,
                                std::vector<std::uint32_t> multiplicitiesU, std::vector<double> knotValuesV,
                                std::vector<std::uint32_t> multiplicitiesV, bool closedU, bool closedV, bool periodicU,
                                bool periodicV);
    SurfaceId addRationalBSplineSurface(std::uint32_t degreeU, std::uint32_t degreeV,
                                        std::vector<std::vector<geometry::Point3>> controlNet,
                                        std::vector<double> knotValuesU, std::vector<std::uint32_t> multiplicitiesU,
                                        std::vector<double> knotValuesV, std::vector<std::uint32_t> multiplicitiesV,
                                        std::vector<std::vector<double>> weights, bool closedU, bool closedV,
                                        bool periodicU, bool periodicV);
    SurfaceId addRevolutionSurface(const geometry::AxisPlacement3& placement, geometry::ParametricCurve profile,
                                   const geometry::SurfaceParameterDomain& domain);

    // Widens or narrows each cylinder's domains to what its p-curves use.
    void fitCylinderDomains();

    // Charges n references; records "B-rep reference limit exceeded" and
    // charges nothing when they do not fit.
    bool reserveReferences(std::uint64_t n);
    void reportIssue(BrepDiagnosticCode code, std::string message);

    [[nodiscard]] const geometry::AnalyticCurve* findCurve(const CurveId& id) const { return brep_.findCurve(id); }
    [[nodiscard]] const Brep& brep() const noexcept { return brep_; }

    [[nodiscard]] std::uint64_t idNamespace() const noexcept { return idNamespace_; }
    [[nodiscard]] std::uint64_t nextValue() const noexcept { return nextValue_; }
    [[nodiscard]] const BrepValidationPolicy& policy() const noexcept { return policy_; }
    [[nodiscard]] const BrepLimits& limits() const noexcept { return limits_; }
    [[nodiscard]] std::uint64_t referencesUsed() const noexcept { return referencesUsed_; }
    [[nodiscard]] std::uint64_t controlPointsUsed() const noexcept { return controlPointsUsed_; }
    [[nodiscard]] std::uint64_t knotsUsed() const noexcept { return knotsUsed_; }
    [[nodiscard]] std::uint64_t weightsUsed() const noexcept { return weightsUsed_; }
    [[nodiscard]] const std::vector<BrepDiagnostic>& diagnostics() const noexcept { return diagnostics_; }

    // The builder's last use: checks the limits, indexes, optionally places
    // seams, validates, and publishes the B-rep or returns the reasons.
    [[nodiscard]] BrepBuildResult build();

private:
    template <class Id>
    Id takeIdentity() noexcept {
        return Id(idNamespace_, nextValue_++);
    }
    [[nodiscard]] bool splineSizesFit(std::uint64_t controlPoints, std::uint64_t knots,
                                      std::uint64_t weights) const noexcept;
    void chargeSplineSizes(std::uint64_t controlPoints, std::uint64_t knots, std::uint64_t weights) noexcept;
    [[nodiscard]] bool curveTableFull();
    [[nodiscard]] bool surfaceTableFull();
    template <class Make>
    CurveId addConstructedCurve(BrepDiagnosticCode failureCode, Make&& make);
    template <class Make>
    SurfaceId addConstructedSurface(Make&& make);

    std::uint64_t idNamespace_;
    std::uint64_t nextValue_ = 1;
    BrepValidationPolicy policy_;
    BrepLimits limits_;
    std::uint64_t referencesUsed_ = 0;
    std::uint64_t controlPointsUsed_ = 0;
    std::uint64_t knotsUsed_ = 0;
    std::uint64_t weightsUsed_ = 0;
    Brep brep_;
    std::vector<BrepDiagnostic> diagnostics_;
};

}  // namespace morvi::topology
