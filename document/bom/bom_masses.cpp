// Masses of bills of materials: a part's from the volumes of its bodies on
// their display tessellation and their materials' densities, computed once
// per part source; an assembly's as the sum over its components.

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "document/bom/bom_source.h"
#include "document/state/state_services.h"
#include "geometry/primitives/point3.h"
#include "geometry/primitives/vector3.h"

namespace morvi::document {

namespace bom_masses_detail {
namespace {

constexpr std::uint32_t assemblyKind = 49;
constexpr int deepestNesting = 32;
constexpr double coarseChord = 0.05;  // mm
constexpr double finestChord = 0.001;

std::vector<TessellatedBody> tessellateForVolume(const topology::Brep& brep, double chord) {
    TessellationSettings settings;
    settings.chordTolerance = chord;
    return requireService(stateServices()->tessellateBrep, "Display tessellation")(brep, settings);
}

// The chord that resolves a body of this size: 1e-4 of its bounds' diagonal
// within 0.001 to 0.05 mm; the coarse chord when nothing was meshed.
double chordFor(const std::vector<TessellatedBody>& meshes, const std::set<topology::BodyId>& bodies) {
    double low[3] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::infinity()};
    double high[3] = {-low[0], -low[1], -low[2]};
    bool any = false;
    for (const TessellatedBody& mesh : meshes) {
        if (!bodies.contains(mesh.body)) continue;
        for (const geometry::Point3& p : mesh.vertices) {
            const double c[3] = {p.x(), p.y(), p.z()};
            for (int k = 0; k < 3; ++k) {
                low[k] = std::min(low[k], c[k]);
                high[k] = std::max(high[k], c[k]);
            }
            any = true;
        }
    }
    if (!any) return coarseChord;
    for (int k = 0; k < 3; ++k) {
        if (!std::isfinite(low[k]) || !std::isfinite(high[k]))
            throw std::invalid_argument("Geometry coordinates must be finite");
    }
    const double diagonal = std::hypot(high[0] - low[0], high[1] - low[1], high[2] - low[2]);
    return std::clamp(1e-4 * diagonal, finestChord, coarseChord);
}

}  // namespace
}  // namespace bom_masses_detail

std::map<topology::BodyId, double> bodyVolumes(const topology::Brep& brep, const std::set<topology::BodyId>& bodies) {
    using namespace bom_masses_detail;
    std::vector<TessellatedBody> meshes = tessellateForVolume(brep, coarseChord);
    const double chord = chordFor(meshes, bodies);
    if (chord < coarseChord) {
        try {
            meshes = tessellateForVolume(brep, chord);
        } catch (const std::length_error&) {
            // A limit was exceeded: the coarse meshes stand.
        }
    }
    std::map<topology::BodyId, double> sixfold;
    for (const TessellatedBody& mesh : meshes) {
        if (!bodies.contains(mesh.body) || mesh.triangles.empty()) continue;
        const geometry::Point3 r = mesh.referencePoint.value_or(geometry::Point3(0, 0, 0));
        double& sum = sixfold[mesh.body];
        for (const auto& triangle : mesh.triangles) {
            const geometry::Vector3 a = mesh.vertices.at(triangle[0]) - r;
            const geometry::Vector3 b = mesh.vertices.at(triangle[1]) - r;
            const geometry::Vector3 c = mesh.vertices.at(triangle[2]) - r;
            sum += geometry::dot(a, geometry::cross(b, c));
        }
    }
    // Summed before dividing by six, so polyhedra with integer corners come
    // out exact.
    std::map<topology::BodyId, double> volumes;
    for (const auto& [body, sum] : sixfold) volumes.emplace(body, std::fabs(sum) / 6.0);
    return volumes;
}

std::optional<double> BomSource::partMass() const {
    const std::lock_guard lock(massCache->mutex);
    if (massCache->computed) return massCache->massKg;
    massCache->computed = true;
    if (bodies.empty() || !brep) return std::nullopt;
    std::set<topology::BodyId> wanted;
    for (const BomBody& body : bodies) {
        if (!body.hasMaterial || !body.density) return std::nullopt;
        wanted.insert(body.brepBody);
    }
    try {
        const std::map<topology::BodyId, double> volumes = bodyVolumes(*brep, wanted);
        double kilograms = 0.0;
        for (const BomBody& body : bodies) {
            const auto volume = volumes.find(body.brepBody);
            // A body the tessellation did not mesh has no volume; a mass
            // without it would be reported as a number and be wrong.
            if (volume == volumes.end()) return std::nullopt;
            // mm3 times kg/m3 is 1e9 kg; dividing by the exact 1e9 rounds once.
            kilograms += volume->second * *body.density / 1e9;
        }
        massCache->massKg = kilograms;
    } catch (const std::exception&) {
        massCache->massKg.reset();
    }
    return massCache->massKg;
}

std::optional<double> sourceMass(const BomSource& source, int depth) {
    if (source.kind != bom_masses_detail::assemblyKind) return source.partMass();
    if (depth > bom_masses_detail::deepestNesting) return std::nullopt;
    double sum = 0.0;
    for (const BomComponent& component : source.components) {
        if (component.suppressed) continue;
        if (!component.source) return std::nullopt;
        const std::optional<double> mass = sourceMass(*component.source, depth + 1);
        if (!mass) return std::nullopt;
        sum += *mass;
    }
    return sum;
}

std::string formatMassKg(const std::optional<double>& massKg) {
    if (!massKg || !std::isfinite(*massKg) || std::fabs(*massKg) > 1e12) return {};
    const auto thousandths = static_cast<std::uint64_t>(std::llround(std::fabs(*massKg) * 1000.0));
    std::string text = *massKg < 0.0 && thousandths != 0 ? "-" : "";
    const std::string fraction = std::to_string(thousandths % 1000);
    text += std::to_string(thousandths / 1000) + "." + std::string(3 - fraction.size(), '0') + fraction;
    return text;
}

}  // namespace morvi::document
