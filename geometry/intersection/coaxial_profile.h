#pragma once

// A cylinder, cone, sphere or torus described by its meridian in the
// half-plane (radius, height) of an axis line, and how two such meridians
// meet: coaxial surfaces of revolution meet exactly in the circles through
// their meridians' common points.

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "geometry/primitives/axis_placement3.h"
#include "geometry/primitives/parameter_domain.h"

namespace morvi::geometry {

class AnalyticSurface;

struct Profile {
    bool circleMeridian = false;
    // Line meridian: (radius + radialRate·v, height + axialRate·v).
    double lineRadius = 0;
    double lineHeight = 0;
    double radialRate = 0;
    double axialRate = 0;
    // Circle meridian.
    double centreRadius = 0;
    double centreHeight = 0;
    double circleRadius = 0;
    // The surface's own v at the profile point (ρ, z).
    std::function<double(double, double)> meridianParameter;
    AxisPlacement3 placement;
    ParameterDomain uDomain;
    ParameterDomain vDomain;
    bool meridianIsAngle = false;
    bool meridianIsPeriodic = false;
};

enum class ProfileMeetingKind : std::uint32_t { apart = 1, tangent = 2, crossing = 3, coincident = 4 };

struct ProfileMeeting {
    ProfileMeetingKind kind = ProfileMeetingKind::apart;
    // Crossing points (ρ, z); a negative ρ belongs to the mirror half-plane.
    std::vector<std::pair<double, double>> points;
};

// No profile for other kinds or when the surface's axis is not the line.
std::optional<Profile> profileAbout(const AnalyticSurface& surface, const Point3& axisPoint, const Vector3& axis);

ProfileMeeting profileMeeting(const Profile& first, const Profile& second, double tolerance);

// 0 when the question does not apply, else the meeting kind 1 to 4.
std::uint32_t coaxialProfileMeeting(const AnalyticSurface* first, const AnalyticSurface* second, double tolerance);

}  // namespace morvi::geometry
