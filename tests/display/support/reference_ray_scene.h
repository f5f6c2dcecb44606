#pragma once
// The reference ray tracer (Embree) over the same triangles as a hierarchy
// test or benchmark: single precision, nearest hit by rtcIntersect1. Only
// for builds that found Embree.

#include <embree3/rtcore.h>

#include <cstdint>
#include <limits>
#include <span>

#include "tests/display/support/bvh_ray_fixtures.h"

namespace morvi::display::test {

struct ReferenceRayHit {
    // max() on a miss.
    std::uint32_t triangle = std::numeric_limits<std::uint32_t>::max();
    float t = std::numeric_limits<float>::infinity();
};

class ReferenceRayScene {
public:
    explicit ReferenceRayScene(std::span<const TestTriangle> triangles)
        : device_(rtcNewDevice(nullptr)), scene_(rtcNewScene(device_)) {
        RTCGeometry geometry = rtcNewGeometry(device_, RTC_GEOMETRY_TYPE_TRIANGLE);
        auto* vertices = static_cast<float*>(rtcSetNewGeometryBuffer(
            geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), 3 * triangles.size()));
        auto* indices = static_cast<unsigned*>(rtcSetNewGeometryBuffer(
            geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), triangles.size()));
        for (std::size_t i = 0; i < triangles.size(); ++i) {
            for (int k = 0; k < 3; ++k) {
                for (int axis = 0; axis < 3; ++axis) {
                    vertices[9 * i + 3 * k + axis] = static_cast<float>(triangles[i].v[k][axis]);
                }
                indices[3 * i + k] = static_cast<unsigned>(3 * i + k);
            }
        }
        rtcCommitGeometry(geometry);
        rtcAttachGeometry(scene_, geometry);
        rtcReleaseGeometry(geometry);
        rtcCommitScene(scene_);
    }
    ~ReferenceRayScene() {
        rtcReleaseScene(scene_);
        rtcReleaseDevice(device_);
    }
    ReferenceRayScene(const ReferenceRayScene&) = delete;
    ReferenceRayScene& operator=(const ReferenceRayScene&) = delete;

    ReferenceRayHit nearest(const TestRay& ray) const {
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        RTCRayHit hit{};
        hit.ray.org_x = static_cast<float>(ray.origin[0]);
        hit.ray.org_y = static_cast<float>(ray.origin[1]);
        hit.ray.org_z = static_cast<float>(ray.origin[2]);
        hit.ray.dir_x = static_cast<float>(ray.direction[0]);
        hit.ray.dir_y = static_cast<float>(ray.direction[1]);
        hit.ray.dir_z = static_cast<float>(ray.direction[2]);
        hit.ray.tnear = 0.0f;
        hit.ray.tfar = std::numeric_limits<float>::infinity();
        hit.ray.mask = 0xFFFFFFFFu;
        hit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        rtcIntersect1(scene_, &context, &hit);
        if (hit.hit.geomID == RTC_INVALID_GEOMETRY_ID) {
            return {};
        }
        return {hit.hit.primID, hit.ray.tfar};
    }

private:
    RTCDevice device_;
    RTCScene scene_;
};

}  // namespace morvi::display::test
