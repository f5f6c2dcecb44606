#pragma once

// The geometry revisions at which kernel steps change behaviour, and the
// readers of the calling thread's revision. Each constant is the first
// revision that has its behaviour; a step tests it with
// geometryRevisionAtLeast(kRevision...), so that an old feature keeps
// evaluating the way it did when it was made.

#include <cstdint>

namespace morvi::geometry {

// The newest geometry revision: the one new features are evaluated under.
inline constexpr std::uint32_t kNewestGeometryRevision = 24;

// ---- The revision flags that GeometryRevisionScope sets in the kernel context.

// `revisionFlag15a..c`: spline knot-span search, p-curve check between samples, exact planar inner-bound test.
inline constexpr std::uint32_t kRevisionFlags15 = 15;
// `revisionFlag16a..c`: bound polygons may touch without crossing, exact segment test, refined shell volumes.
inline constexpr std::uint32_t kRevisionFlags16 = 16;
// `revisionFlag18`: denser and p-curve polygons for planar and toroidal face bounds.
inline constexpr std::uint32_t kRevisionFlag18 = 18;
// `revisionFlag21`: a shell whose volume looks wrong gets the refined volume.
inline constexpr std::uint32_t kRevisionFlag21 = 21;

// ---- Surface enclosures and the certified intersection cover.

// The cover asks the plane/surface-of-revolution seed for charts.
inline constexpr std::uint32_t kRevisionRevolutionPlaneSeed = 3;
// A cell whose certified contraction hull lies inside a held chart is dropped.
inline constexpr std::uint32_t kRevisionHullInsideChartDrop = 3;
// The cover first tries the closed-form circles and lines of the pair.
inline constexpr std::uint32_t kRevisionClosedFormCover = 16;
// The strict graph operator also tries the mean-value form along the graph axis.
inline constexpr std::uint32_t kRevisionSecondGraphForm = 16;
// A full-turn angular domain encloses any u range, not only its own.
inline constexpr std::uint32_t kRevisionFullTurnAnyAngle = 17;
// Cells of a cone and a cylinder with parallel axes are excluded in closed form.
inline constexpr std::uint32_t kRevisionConeCylinderExclusion = 18;
// Spline pairs split along the largest derivative size; a certified hull never picks an axis 64 times narrower.
inline constexpr std::uint32_t kRevisionSplineSplitAxis = 18;
// A cell whose two patches are proven apart (subdivision depth 6) is dropped.
inline constexpr std::uint32_t kRevisionPatchSeparation = 21;
// Probes reach across the seam of a full-turn cylinder.
inline constexpr std::uint32_t kRevisionSeamProbes = 23;

// ---- Closed-form seeds and meetings of the intersection cover.

// Revolution-plane seed: refined run ends, a length allowance, a second graph attempt and overlapping halves.
inline constexpr std::uint32_t kRevisionRefinedSeedRuns = 6;
// Revolution-plane seed: a cylinder tries the widest margin first.
inline constexpr std::uint32_t kRevisionWideFirstCylinderMargins = 8;
// Revolution-plane seed: a cylinder starts at margin 16384, and graph boxes snap onto the plane rectangle's ends.
inline constexpr std::uint32_t kRevisionWidestCylinderMargins = 16;
// A cone counts as a ruled surface for the straight-line meetings.
inline constexpr std::uint32_t kRevisionConeStraightLines = 17;
// Coaxial circles: two full-turn seams at the same angle give one event instead of a seam conflict.
inline constexpr std::uint32_t kRevisionCoaxialSeamTwins = 17;
// A plane across a torus's axis meets it in closed-form circles.
inline constexpr std::uint32_t kRevisionTorusPlaneCircles = 18;
// Revolution-plane seed: a torus also gets tangency charts over its u.
inline constexpr std::uint32_t kRevisionTorusTangencyCharts = 18;
// The cone-cylinder and crossed-cylinder seeds give charts.
inline constexpr std::uint32_t kRevisionCylinderSeeds = 18;
// Crossing points of two branches are seeded as nodes.
inline constexpr std::uint32_t kRevisionIntersectionNodes = 18;
// The ruled-spline/cylinder seed gives charts.
inline constexpr std::uint32_t kRevisionRuledSplineCylinderSeed = 22;
// A line on the seam of a full-turn cylinder gets a u box across the seam.
inline constexpr std::uint32_t kRevisionAcrossSeamLineBoxes = 23;

// ---- Intersection paths.

// Curve fits compare tangents at 64 samples instead of 16.
inline constexpr std::uint32_t kRevisionFinerFitTangentCheck = 3;
// Endpoint reconciliation spreads the end moves by Greville weights.
inline constexpr std::uint32_t kRevisionGrevilleEndpointBlend = 3;
// A revolved surface's domain grows to hold the fit rectangle.
inline constexpr std::uint32_t kRevisionWidenedFitDomains = 8;
// The fit's tangent sine limit is relaxed by the tolerance over the chord.
inline constexpr std::uint32_t kRevisionChordTangentAllowance = 10;
// Curve fits get a quarter of the path tolerance instead of half.
inline constexpr std::uint32_t kRevisionQuarterFitTolerance = 10;
// A curve-surface point that did not certify is retried from inflated boxes.
inline constexpr std::uint32_t kRevisionInflatedPointCertificate = 21;
// The node displacement bound encloses spline patches across their knots.
inline constexpr std::uint32_t kRevisionKnotSpanDisplacementBound = 21;

// ---- Trim events, roots and point classification in parameter space.

// A point on a line trim whose parameter is not exact gets an interval two values wide.
inline constexpr std::uint32_t kRevisionLineTrimNearParameters = 3;
// Trim roots of lines and circles come from their closed form first.
inline constexpr std::uint32_t kRevisionClosedFormTrimRoots = 16;
// Closed-form trim roots: parallel straight trims far apart and tangent line/circle pairs give none.
inline constexpr std::uint32_t kRevisionTangentTrimConics = 18;
// Too many span pairs are pruned by their boxes instead of failing at once.
inline constexpr std::uint32_t kRevisionSpanPairBoxes = 18;
// End-point contacts also come from parameters near a point, not only from exact ones.
inline constexpr std::uint32_t kRevisionTrimParametersNearPoint = 18;
// Trim occurrences far from the curve's coarse box are skipped.
inline constexpr std::uint32_t kRevisionCoarseTrimBoxes = 18;
// "trim_unresolved" along a straight trim falls back to the overlap events.
inline constexpr std::uint32_t kRevisionTrimOverlapFallback = 18;
// "trim_point_ambiguous" moves on to the next sample fraction.
inline constexpr std::uint32_t kRevisionAmbiguousSampleRetry = 18;
// Point winding: a spline trim whose box is far from the point counts as one chord.
inline constexpr std::uint32_t kRevisionFarTrimShortcut = 18;
// Trim root candidates clear of a line's control polygon are dropped.
inline constexpr std::uint32_t kRevisionControlPolygonLineTest = 21;
// The overlap fallback records an event at each end of the overlap.
inline constexpr std::uint32_t kRevisionOverlapEndEvents = 21;
// Crossings at a trim vertex merge into one event with two hits.
inline constexpr std::uint32_t kRevisionVertexEventMerge = 21;
// Trim root candidates clear of a circle are dropped.
inline constexpr std::uint32_t kRevisionControlPolygonCircleTest = 24;
// The trim curve whose box is over 16 times larger is the one split.
inline constexpr std::uint32_t kRevisionExtentSplit = 24;
// Located end-point contacts where the curves meet at a fair angle become roots.
inline constexpr std::uint32_t kRevisionLocatedContactRoots = 24;
// A circle or ellipse end with no exact point is taken from its enclosure.
inline constexpr std::uint32_t kRevisionApproximateConicEnds = 24;

// ---- Face trims and arrangements.

// A face trim with a junction gap above half the tolerance is resolved again.
inline constexpr std::uint32_t kRevisionTrimGapRetry = 14;
// A junction orders coincident tangents by separation instead of failing.
inline constexpr std::uint32_t kRevisionSeparationJunctionOrder = 16;
// A junction orders nearly coincident tangents by separation.
inline constexpr std::uint32_t kRevisionNearTangentSeparation = 18;
// Cycle witnesses skip the cycles whose boxes the probe misses.
inline constexpr std::uint32_t kRevisionWitnessBoxSkip = 18;
// A region witness that fails to classify is retried at grid samples.
inline constexpr std::uint32_t kRevisionRegionSampleRetry = 18;
// A junction angle wraps below -1e-6 instead of -1e-10.
inline constexpr std::uint32_t kRevisionWiderJunctionAngleSlack = 21;

// ---- Classification of points against solids.

// A ray starting on a plane outside its face skips the face.
inline constexpr std::uint32_t kRevisionPlaneOriginCheck = 11;
// A ray starting on a cylinder outside its face is crossed at its other meeting in closed form.
inline constexpr std::uint32_t kRevisionCylinderOriginPath = 15;
// Planes, cylinders, cones and spheres are crossed in closed form.
inline constexpr std::uint32_t kRevisionClosedFormRayCrossings = 16;
// Toroidal faces are crossed in closed form.
inline constexpr std::uint32_t kRevisionToroidalRayCrossings = 18;
// A point on an elementary face is unresolved before any ray is cast.
inline constexpr std::uint32_t kRevisionPointOnFaceUnresolved = 19;
// The first exhausted crossing budget fails instead of trying the next ray.
inline constexpr std::uint32_t kRevisionFirstBudgetExhaustionFails = 19;
// A hit on a spindle torus's inner sheet is outside.
inline constexpr std::uint32_t kRevisionSpindleInnerSheet = 20;
// The face budget of a prepared solid is at least 2048.
inline constexpr std::uint32_t kRevisionLargerClassificationFaceBudget = 21;

// ---- Solid Booleans.

// The coplanar face merge of finishing is told that the revision is past 1.
inline constexpr std::uint32_t kRevisionCoplanarMergePastFirst = 2;
// Operands whose planes and axes nearly coincide are snapped before an engine runs.
inline constexpr std::uint32_t kRevisionNearContactSnapping = 4;
// Finishing runs the collinear edge merge a second time, in its other mode.
inline constexpr std::uint32_t kRevisionSecondCollinearMerge = 5;
// Coplanar face merging measures spline and elliptical boundary edges by a polyline instead of refusing them.
inline constexpr std::uint32_t kRevisionCoplanarSplineBoundaryArea = 18;
// Cylindrical face merging first tries a seam line found by sweeping the axial edges.
inline constexpr std::uint32_t kRevisionCylindricalSeamSweep = 15;
// Cylindrical face merging: seam p-curves get a clamping tolerance, and an edge one face uses twice may be a seam.
inline constexpr std::uint32_t kRevisionCylindricalSelfSeams = 16;
// A failed cylindrical face merge hands back its input instead of failing the result.
inline constexpr std::uint32_t kRevisionCylindricalMergeKeepsInput = 17;
// Finishing runs the edge post-pass.
inline constexpr std::uint32_t kRevisionEdgePostPass = 7;
// The edge post-pass refits edges on any curved face, with snapped slopes on straight p-curves; before it only
// cylinders, with the slopes as measured.
inline constexpr std::uint32_t kRevisionEdgeRefitOnCurvedFaces = 24;
// Spline edge joining works on one working state and validates once at the end.
inline constexpr std::uint32_t kRevisionBatchSplineJoin = 9;
// A polyhedral "union_ambiguous" or "union_budget" hands over to the freeform engine.
inline constexpr std::uint32_t kRevisionPolyhedralHandOver = 11;
// The planar contact engines are no longer tried first (the test runs up to revision 15).
inline constexpr std::uint32_t kRevisionPlanarContactFirstEnds = 16;
// A failed evaluation is retried with the seams of an operand turned.
inline constexpr std::uint32_t kRevisionSeamTurningRetries = 17;
// A union whose parts only meet along edges is refused as disconnected.
inline constexpr std::uint32_t kRevisionEdgeOnlyUnionRefused = 18;
// All attempts of one Boolean share one work budget; a point on a face stops the retries.
inline constexpr std::uint32_t kRevisionSharedBooleanBudget = 19;
// Finishing runs the face post-pass.
inline constexpr std::uint32_t kRevisionFacePostPass = 20;
// The work budget scales with the operands' size and the face limit is at least 2048.
inline constexpr std::uint32_t kRevisionScaledBooleanBudget = 21;
// Finishing joins the bands of cut spline walls.
inline constexpr std::uint32_t kRevisionSplineBandMerge = 21;
// Joining straight and circular edges outside Booleans validates once at the end.
inline constexpr std::uint32_t kRevisionDeferredCollinearValidation = 21;
// "union_junction_unresolved" repeats the attempts once with the junction retry on.
inline constexpr std::uint32_t kRevisionJunctionRetry = 21;
// The screw-cut engine has the first word, and a rotation pre-pass avoids seams on knot lines.
inline constexpr std::uint32_t kRevisionScrewCutFirst = 22;

// ---- The exact prismatic Boolean.

// B-spline cap edges become spline sections, and degree-1 extrusions of splines count as prism sides.
inline constexpr std::uint32_t kRevisionPrismaticSplineSections = 12;
// The side faces on spline sections get p-curves.
inline constexpr std::uint32_t kRevisionPrismaticSplineSidePCurves = 13;
// Section ends sit exactly on the operands' vertices: circle pieces are snapped, pieces keep their
// arc's own ends, meetings snap to shared end points and cylinder ranges cover welded vertices.
inline constexpr std::uint32_t kRevisionPrismaticExactSectionEnds = 15;
// The tangency of two sections is judged by the half chord computed from the four lengths.
inline constexpr std::uint32_t kRevisionPrismaticStableHalfChord = 15;
// A point a hair before the start of a partial circular arc lies at a fraction just below 0.
inline constexpr std::uint32_t kRevisionPrismaticArcWrapRule = 16;
// Sections whose gap is within a thousandth of the tolerance count as tangent.
inline constexpr std::uint32_t kRevisionPrismaticNearTangentGap = 18;
// Fragments too short to classify are recomputed with whole circles.
inline constexpr std::uint32_t kRevisionPrismaticWholeCircleRetry = 18;
// A void shell is placed from a probe inside one of its caps.
inline constexpr std::uint32_t kRevisionPrismaticCapVoidProbe = 18;
// Parity memo, welding grids, fragment box filter, clearance cache and ray pass-over.
inline constexpr std::uint32_t kRevisionPrismaticIndexes = 21;
// A spline cap edge whose control points lie on their chord is a straight section.
inline constexpr std::uint32_t kRevisionPrismaticStraightSplineSections = 21;
// A ray that grazes a section vertex or circle is cast again from a shifted point.
inline constexpr std::uint32_t kRevisionPrismaticGrazingRetry = 22;

// ---- The freeform Boolean engine.

// Three or more operands are arranged together instead of refused.
inline constexpr std::uint32_t kRevisionFreeformMultiOperand = 2;
// Face boxes: a box inside a cylinder's solid part separates, and a cone's box spans only its own axial domain.
inline constexpr std::uint32_t kRevisionFreeformCylinderBoxes = 16;
// Cone sections of the face screens use the periodic evaluation.
inline constexpr std::uint32_t kRevisionFreeformPeriodicConeSections = 17;
// A cylinder touching a cone's extreme section within the tolerance counts as apart.
inline constexpr std::uint32_t kRevisionFreeformInclusiveConeScreen = 18;
// A sheet-mode plane gets a wider v margin.
inline constexpr std::uint32_t kRevisionWiderSheetPlaneWindow = 18;
// A non-rational B-spline whose control points sit on a chord is a straight edge.
inline constexpr std::uint32_t kRevisionSplineLinearForms = 18;
// A spline edge running along a circle is a shared edge link.
inline constexpr std::uint32_t kRevisionSplineAlongCircleLinks = 19;
// Greville ends of a straight spline match within 1e-12 of the span instead of exactly.
inline constexpr std::uint32_t kRevisionGrevilleEndTolerance = 21;
// Spline geometry of the merged operands that is exactly analytic is replaced by the analytic form.
inline constexpr std::uint32_t kRevisionAnalyticRecognition = 21;
// Edges of the first operand are linked with and touched by the other operands' edges before the face pairs.
inline constexpr std::uint32_t kRevisionFreeformEdgeContacts = 21;
// A coplanar pair with no crossing candidates is settled by where its loops lie.
inline constexpr std::uint32_t kRevisionFreeformContactCandidates = 11;
// A loop of one coplanar face inside the other makes a planar contact.
inline constexpr std::uint32_t kRevisionFreeformLoopInsideContact = 15;
// Coincident cylindrical faces become round contacts, which also decide the regions on them.
inline constexpr std::uint32_t kRevisionFreeformRoundContacts = 16;
// A face may lie in several planar contacts: free edge intervals guide the contact graph, an overlap beside a
// shared link is a contact, and a piece brought by two contacts is cut in once.
inline constexpr std::uint32_t kRevisionFreeformSharedContactFaces = 16;
// A face of revolution is proven beside a plane strip by strip, and tori are no longer bounded by their spheres.
inline constexpr std::uint32_t kRevisionFreeformRevolutionSides = 16;
// Planar contacts are prepared for three or more operands.
inline constexpr std::uint32_t kRevisionFreeformMultiOperandPlanarContacts = 18;
// A contact piece whose midpoint is ambiguous is classified at further points.
inline constexpr std::uint32_t kRevisionFreeformAmbiguousFragmentRetry = 18;
// Embedded edges may cross a plane's trims; planes bound their side ranges by their trims; contact curves are
// also checked against shared links.
inline constexpr std::uint32_t kRevisionFreeformEmbeddedCrossings = 18;
// Planar faces of a union of three or more operands that meet face to face are left out.
inline constexpr std::uint32_t kRevisionFreeformCoincidentPlanarFaces = 21;
// A free edge interval inside the partner face makes a planar contact.
inline constexpr std::uint32_t kRevisionFreeformKnownRangeContact = 21;
// Embedded edges are ordered against a plane's trims beside their shared links.
inline constexpr std::uint32_t kRevisionFreeformEmbeddedStretchRanges = 21;
// Faces of two operands on one B-spline surface become spline contacts.
inline constexpr std::uint32_t kRevisionFreeformSplineContacts = 23;
// Pole connectors without an edge take no part in planar contacts.
inline constexpr std::uint32_t kRevisionFreeformPoleOccurrencesSkipped = 23;

// ---- Cut edges of the freeform Boolean engine.

// A cut's ends are fitted to its junctions within half the tolerance instead of a quarter.
inline constexpr std::uint32_t kRevisionFreeformHalfCutEndFit = 10;
// A failed fit of a cut's ends is retried within three quarters of the tolerance.
inline constexpr std::uint32_t kRevisionFreeformCutEndFitRetry = 18;
// A cut running along a piece of a split native edge reuses the piece's edge.
inline constexpr std::uint32_t kRevisionFreeformCutsAlongEdgePieces = 21;

// ---- Face pairs of the freeform Boolean engine.

// The path tolerance is a fifth of the linear tolerance instead of 2^-7 of it.
inline constexpr std::uint32_t kRevisionFreeformFifthPathTolerance = 9;
// The path tolerance is the linear tolerance over 2.5.
inline constexpr std::uint32_t kRevisionFreeformWidePathTolerance = 10;
// Coinciding crossings of the two faces' trims are one event carrying both.
inline constexpr std::uint32_t kRevisionFreeformPairedCrossings = 8;
// Coinciding events of one kind are widened into one instead of only a point inside another.
inline constexpr std::uint32_t kRevisionFreeformWidenedEvents = 11;
// A failed pair that a contact stage proves separated is tolerated.
inline constexpr std::uint32_t kRevisionFreeformToleratedPairs = 11;
// A failed pair is retried over widened planar and cylindrical domains; separated bounds or a
// covering contact also tolerate it.
inline constexpr std::uint32_t kRevisionFreeformWidenedPairRetry = 15;
// Pieces on known contacts are skipped, fitted p-curves that are lines or circles are retried,
// unresolved trim events are repaired from the other face, and unresolved intervals are settled.
inline constexpr std::uint32_t kRevisionFreeformPairRepairs = 16;
// Events of different faces merge within a relative slack of (|t| + 1) 1e-12.
inline constexpr std::uint32_t kRevisionFreeformEventSlack = 17;
// Two planar faces retry simple p-curves and sample their unresolved pieces; a plane and a torus
// are kept off a boundary circle on retry; plane separation and own-trim tests tolerate a pair.
inline constexpr std::uint32_t kRevisionFreeformPlanarPairSampling = 18;
// Unresolved or budget-limited trim events are repaired, the second face is skipped where the
// piece lies outside the first, and the stretch predicates of the pair computation apply.
inline constexpr std::uint32_t kRevisionFreeformStretchPredicates = 21;
// A pair of planes whose cover failed is recomputed once with the closed-form seed, and a piece
// on a contact is skipped only when both its ends lie on it.
inline constexpr std::uint32_t kRevisionFreeformPlanarRecompute = 21;
// Cylinder domains are narrowed against spline control nets, and flat pairs sample their
// unresolved pieces against the faces' edges.
inline constexpr std::uint32_t kRevisionFreeformNarrowedCylinders = 22;
// A stretch inside both faces records the native edge near its middle.
inline constexpr std::uint32_t kRevisionFreeformBorderEdges = 24;
// Candidate pairs: a spline contact rules out the contact face's spline neighbours.
inline constexpr std::uint32_t kRevisionFreeformSplineContactPairs = 23;
// Candidate pairs: a plane beside a torus and crossed cylinders whose trims stay apart are skipped.
inline constexpr std::uint32_t kRevisionFreeformPlaneTorusCylinderPairs = 18;

// ---- Boundary endpoints of the freeform Boolean engine.

// The opposing surface is certified over a window reaching past its own domain.
inline constexpr std::uint32_t kRevisionFreeformRestrictedSurfaces = 8;
// A full-turn opposing face matches events across its seam.
inline constexpr std::uint32_t kRevisionFreeformPeriodicEvents = 17;
// A wider branch allowance is tried, ends near an edge end fall back to its vertex, and a point
// trim box is used for a point edge interval.
inline constexpr std::uint32_t kRevisionFreeformVertexFallback = 18;
// Overlapping events on one edge are allowed when they share a contact junction.
inline constexpr std::uint32_t kRevisionFreeformSharedContactEvents = 21;
// Boxes just outside a face's domain snap onto its bound.
inline constexpr std::uint32_t kRevisionFreeformDomainSnap = 23;
// Branch boxes snap onto chart intervals, and an uncertified end takes a unique contact junction.
inline constexpr std::uint32_t kRevisionFreeformJunctionFallback = 24;

// ---- Arrangement preparation of the freeform Boolean engine.

// A piece of a native edge from a junction back to itself shorter than 1/128 of the tolerance is dropped, and
// linked edges wait until the edges they run along are split.
inline constexpr std::uint32_t kRevisionFreeformEdgeSlivers = 21;
// A cut end alone at its junction on a face is attached to a native vertex of the face a quarter tolerance away.
inline constexpr std::uint32_t kRevisionFreeformLoneEndVertices = 23;

// ---- Noding and assembly of the freeform Boolean engine.

// A cut whose chart is not certified takes no part in the noding of three-operand cuts instead of failing it.
inline constexpr std::uint32_t kRevisionFreeformUncertifiedCutsUnnoded = 18;
// A point-wide interval of the triple-root search domain is widened by the face's tolerance.
inline constexpr std::uint32_t kRevisionFreeformWidenedTripleDomains = 15;
// The p-curves of the shell nesting probe take the order of their edge uses.
inline constexpr std::uint32_t kRevisionProbePCurveOrders = 15;
// A subtraction that keeps only base regions beside a contact answers "boolean_no_material_removed".
inline constexpr std::uint32_t kRevisionNoMaterialRemovedRefused = 16;

// ---- Validation.

// Face-bound nesting measures distances against the linear tolerance instead
// of comparing unnormalised cross products with it.
inline constexpr std::uint32_t kRevisionDistanceBoundNesting = 24;

// ---- Readers.

// The revision in force on the calling thread: the kernel context's
// `revision`, or 0 when `revisionActive` is clear.
[[nodiscard]] std::uint32_t activeGeometryRevision() noexcept;

// Whether a non-zero revision is in force.
[[nodiscard]] inline bool geometryRevisionInForce() noexcept { return activeGeometryRevision() != 0; }

// Whether the revision in force has the behaviour that `first` introduced.
[[nodiscard]] inline bool geometryRevisionAtLeast(std::uint32_t first) noexcept {
    return activeGeometryRevision() >= first;
}

// The kernel context's `revision` whether or not `revisionActive` is set, as
// the intersection cover, its seeds and the surface enclosures read it. It
// differs from activeGeometryRevision() only while `revisionActive` has been
// cleared by hand under a non-zero revision.
[[nodiscard]] std::uint32_t storedGeometryRevision() noexcept;

// Whether the stored revision has the behaviour that `first` introduced.
[[nodiscard]] inline bool storedGeometryRevisionAtLeast(std::uint32_t first) noexcept {
    return storedGeometryRevision() >= first;
}

}  // namespace morvi::geometry
