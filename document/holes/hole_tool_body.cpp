#include "document/holes/hole_tool_body.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "document/features/extrusion_parameters.h"
#include "document/holes/hole_callout.h"
#include "document/holes/hole_section_profile.h"
#include "document/profiles/sketch_profile.h"
#include "document/records/document_ids.h"
#include "document/sketch/sketch_entity.h"
#include "document/sketch/sketch_feature.h"
#include "document/solids/revolve_profile.h"
#include "geometry/primitives/axis_placement3.h"
#include "geometry/primitives/direction3.h"
#include "topology/brep/brep.h"
#include "topology/features/coded_error.h"

namespace morvi::topology {

using geometry::ParameterPoint2;
using geometry::Vector3;

Vector3 holeRadialDirection(const Vector3& direction) {
    const Vector3 helper = std::fabs(direction.z()) < 0.9 ? Vector3(0, 0, 1) : Vector3(1, 0, 0);
    return geometry::Direction3(geometry::cross(helper, direction)).vector();
}

namespace {

// The section as a sketch whose x axis is the radial direction and whose y
// axis is the drilling direction, so that a section point (r, z) is the
// sketch point (r, z) and the hole axis is the sketch's v axis.
document::SketchFeature sectionSketch(const std::vector<ParameterPoint2>& section, const geometry::Point3& point,
                                      const Vector3& direction, std::uint64_t toolNamespace) {
    const Vector3 radial = holeRadialDirection(direction);
    document::SketchFeature sketch;
    sketch.header.id = document::FeatureId(toolNamespace, 1);
    sketch.identifiers = document::EntityId(toolNamespace, 2);
    sketch.frame = geometry::AxisPlacement3(point, geometry::Direction3(geometry::cross(radial, direction)),
                                            geometry::Direction3(radial));
    for (std::size_t k = 0; k < section.size(); ++k) {
        const ParameterPoint2& from = section[k];
        const ParameterPoint2& to = section[(k + 1) % section.size()];
        sketch.entities.emplace_back(
            document::SketchLineEntity{document::SketchEntityId(toolNamespace, 3 + k), from, to, false});
    }
    return sketch;
}

}  // namespace

std::shared_ptr<const Brep> holeToolBody(const document::HoleCallout& hole, const geometry::Point3& point,
                                         const Vector3& direction, double throughDepth,
                                         const geometry::GeometryTolerance& tolerance, std::uint64_t toolNamespace) {
    if (const std::optional<document::HoleProblem> problem = document::resolveHoleSize(hole))
        raiseCodedError(problem->code, problem->message);
    const bool through = hole.extent == document::HoleExtent::throughAll;
    const std::vector<ParameterPoint2> section =
        holeSectionProfile(hole, through ? throughDepth : hole.depth, 10.0 * tolerance.linear);
    const document::SketchFeature sketch = sectionSketch(section, point, direction, toolNamespace);

    document::SketchProfileOptions options;
    options.topologyTolerance = tolerance.linear;
    options.chordTolerance = 0.001;
    options.segmentLimit = 8192;
    options.workLimit = 4000000;
    const document::SketchProfileResult profile = document::sketchProfile(sketch, options);
    if (profile.regions.size() != 1) raiseCodedError("hole_dimension", "The hole's section is not one closed region.");

    document::ExtrusionParameters revolve;
    revolve.profile = {sketch.header.id, sketch.identifiers};
    revolve.profileKey = profile.regions.front().reference;
    document::RevolvePayload turn;
    turn.axisKind = 2;
    turn.angle = 360.0;
    revolve.revolve = turn;
    return document::revolveSketchProfile(sketch, revolve, tolerance, toolNamespace, document::allRevolveSwitches());
}

}  // namespace morvi::topology
