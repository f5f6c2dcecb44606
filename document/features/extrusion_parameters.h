#pragma once

// The parameters of every profile-based feature (Extrude, Revolve, Sweep,
// Loft, their surface forms, Fill, Hole, Rib, Split Line, Emboss and Sheet
// Metal Base) in one record; which optional payloads are present says which
// kind it is.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "document/bodies/face_key.h"
#include "document/features/feature_kind.h"
#include "document/holes/hole_callout.h"
#include "document/records/document_ids.h"

namespace morvi::document {

// A sketch named by its feature identity and its own sketch identity.
struct SketchReference {
    FeatureId feature;
    EntityId identifiers;

    friend bool operator==(const SketchReference&, const SketchReference&) = default;
};

// Extent codes of a feature and of each side of a two-sided one.
enum class ExtrusionExtent : std::uint8_t { blind = 0, twoSided = 1, throughAll = 2, upToFace = 3 };

struct RevolvePayload {
    // 1 sketch u, 2 sketch v, 3 sketch line, 4 datum axis, 5 face axis.
    std::uint8_t axisKind = 1;
    SketchEntityId axisLine;
    double angle = 360.0;  // degrees
    EntityId axisDatum;
    FaceId axisFace;

    friend bool operator==(const RevolvePayload&, const RevolvePayload&) = default;
};

struct SweepPayload {
    SketchReference path;
    std::uint8_t orientation = 1;  // 1 to 3
    std::uint8_t pathStart = 1;    // 2 starts from the path's other end
    double twist = 0.0;            // degrees
    SketchReference guide;
    bool guideScale = false;

    friend bool operator==(const SweepPayload&, const SweepPayload&) = default;
};

struct LoftChain {
    EntityId chain;
    std::uint64_t chainEnd = 0;

    friend bool operator==(const LoftChain&, const LoftChain&) = default;
};

struct LoftSectionReference {
    SketchReference sketch;
    std::string profileKey;
    std::int64_t startShift = 0;
    std::optional<LoftChain> chain;

    friend bool operator==(const LoftSectionReference&, const LoftSectionReference&) = default;
};

struct LoftStart {
    EntityId entity;
    std::uint64_t choice = 0;

    friend bool operator==(const LoftStart&, const LoftStart&) = default;
};

struct LoftGuideReference {
    SketchReference sketch;
    std::string key;

    friend bool operator==(const LoftGuideReference&, const LoftGuideReference&) = default;
};

struct LoftParameters {
    std::vector<LoftSectionReference> sections;
    std::optional<LoftStart> start;
    bool chain = false;  // the profile is a curve chain
    std::vector<LoftGuideReference> guides;

    friend bool operator==(const LoftParameters&, const LoftParameters&) = default;
};

struct HolePositionReference {
    std::uint8_t kind = 0;
    EntityId entity;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    friend bool operator==(const HolePositionReference&, const HolePositionReference&) = default;
};

struct PickedHolePosition {
    double x = 0.0;  // mm
    double y = 0.0;
    double z = 0.0;
    std::optional<HolePositionReference> reference;

    friend bool operator==(const PickedHolePosition&, const PickedHolePosition&) = default;
};

// A Hole placed on a face by positions instead of a placement sketch.
struct HoleFacePick {
    FaceId face;
    std::vector<PickedHolePosition> positions;

    friend bool operator==(const HoleFacePick&, const HoleFacePick&) = default;
};

struct RibParameters {
    double thickness = 0.0;          // mm
    std::uint8_t thicknessSide = 0;  // 0 both, 1 side_1, 2 side_2
    std::uint8_t direction = 0;      // 0 in_plane, 1 normal
    bool flip = false;

    friend bool operator==(const RibParameters&, const RibParameters&) = default;
};

struct SplitLineParameters {
    std::uint8_t kind = 0;  // 0 by a sketch's plane, 1 by projecting its regions
    bool through = false;   // the projection runs through the target
    double depth = 0.0;     // mm
    bool flip = false;

    friend bool operator==(const SplitLineParameters&, const SplitLineParameters&) = default;
};

struct EmbossParameters {
    std::uint8_t type = 0;  // emboss or deboss
    double height = 0.0;    // mm
    bool flip = false;

    friend bool operator==(const EmbossParameters&, const EmbossParameters&) = default;
};

struct SheetMetalParameters {
    std::string material;
    double thickness = 0.0;  // mm
    double kFactor = 0.0;
    double bendRadius = 0.0;  // mm

    friend bool operator==(const SheetMetalParameters&, const SheetMetalParameters&) = default;
};

class ExtrusionParameters {
public:
    ExtrusionParameters();
    ExtrusionParameters(const ExtrusionParameters&);
    ExtrusionParameters(ExtrusionParameters&&) noexcept;
    ExtrusionParameters& operator=(const ExtrusionParameters&);
    ExtrusionParameters& operator=(ExtrusionParameters&&) noexcept;
    ~ExtrusionParameters();

    SketchReference profile;  // for a Hole, its placement sketch
    std::string profileKey;   // a curve-chain key; empty when regions give the profile
    double depth = 0.0;       // mm, primary side
    bool reversed = false;
    bool midPlane = false;
    std::optional<BodyId> combineBody;
    std::vector<BodyId> targets;
    bool cut = false;
    ExtrusionExtent extent = ExtrusionExtent::blind;
    double oppositeDepth = 0.0;  // mm
    std::optional<FaceId> limitFace;
    std::optional<FaceId> chosenLimitFace;  // the face the key was taken from
    FaceKey limitFaceKey;
    std::optional<RevolvePayload> revolve;
    std::optional<SweepPayload> sweep;
    std::optional<LoftParameters> loft;
    bool surface = false;
    bool fill = false;
    std::vector<std::string> regionKeys;
    double taper = 0.0;        // degrees
    double startOffset = 0.0;  // mm along the sketch normal
    ExtrusionExtent primarySideExtent = ExtrusionExtent::blind;
    ExtrusionExtent oppositeSideExtent = ExtrusionExtent::blind;
    std::optional<FaceId> oppositeLimitFace;
    std::optional<FaceId> chosenOppositeLimitFace;
    FaceKey oppositeLimitFaceKey;
    std::optional<HoleCallout> hole;
    std::optional<HoleFacePick> holePlacement;
    std::optional<RibParameters> rib;
    std::optional<SplitLineParameters> splitLine;
    std::optional<EmbossParameters> emboss;
    std::optional<SheetMetalParameters> sheetMetal;

    // The extent is up to face, or two-sided with the primary side up to face.
    [[nodiscard]] bool primaryUpToFace() const noexcept;
    // Two-sided with the opposite side up to face.
    [[nodiscard]] bool oppositeUpToFace() const noexcept;
    // Two-sided with either side other than blind.
    [[nodiscard]] bool usesSideExtents() const noexcept;

    // A Loft whose profile, a section or a guide is named by a curve-chain
    // key ("run-v1/" or "loop-v1/") or flagged as a chain.
    [[nodiscard]] bool usesCurveChainKeys() const;

    friend bool operator==(const ExtrusionParameters&, const ExtrusionParameters&);
};

// The bodies the feature combines with or cuts: the targets and the legacy
// single Combine target, sorted by identity, each once.
[[nodiscard]] std::vector<BodyId> extrusionTargetBodies(const ExtrusionParameters& parameters);

// The kind the flags and payloads make of the parameters: the surface kinds by
// their flags; else Hole, Rib, Split Line, Emboss, Sheet Metal Base by
// payload, then Loft, Sweep, Revolve, and Extrude when nothing else is
// present.
[[nodiscard]] FeatureKind extrusionKindOf(const ExtrusionParameters& parameters) noexcept;

}  // namespace morvi::document
