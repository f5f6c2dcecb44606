#include "document/bom/bill_of_materials.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "document/state/document_state.h"
#include "tests/document/fakes/fake_state_services.h"
#include "tests/document/fixtures/failure_text.h"
#include "tests/document/fixtures/id_printer.h"
#include "tests/topology/support/brep_fixtures.h"
#include "topology/brep/brep.h"

namespace morvi::document {
namespace {

using testing::failureText;

constexpr std::uint32_t partKind = 48;
constexpr std::uint32_t assemblyKind = 49;

using SourcePtr = std::shared_ptr<BomSource>;

SourcePtr partSource(std::uint64_t document, PartType type = PartType::made, std::string partNumber = "") {
    auto source = std::make_shared<BomSource>();
    source->document = DocumentId(3, document);
    source->kind = partKind;
    source->properties.type = type;
    source->properties.partNumber = std::move(partNumber);
    return source;
}

SourcePtr assemblySource(std::uint64_t document, PartType type = PartType::made) {
    SourcePtr source = partSource(document, type);
    source->kind = assemblyKind;
    return source;
}

std::uint64_t nextFeature = 1000;

// A component of `source` (null: its source model was not read) standing for
// `document`.
BomComponent& addComponent(BomSource& parent, std::uint64_t document, std::uint32_t kind, SourcePtr source,
                           bool suppressed = false) {
    BomComponent component;
    component.feature = FeatureId(5, ++nextFeature);
    component.name = "C" + std::to_string(nextFeature);
    component.sourceDocument = DocumentId(3, document);
    component.sourceName = "Model " + std::to_string(document);
    component.kind = kind;
    component.suppressed = suppressed;
    component.source = std::move(source);
    if (!component.source) component.code = "component_source_not_found";
    parent.components.push_back(component);
    return parent.components.back();
}

// --- Brute force ---------------------------------------------------------

// Every occurrence of the product tree, found by walking every path from the
// top assembly through unsuppressed components into read assemblies.
struct Occurrence {
    std::vector<const BomComponent*> path;

    [[nodiscard]] std::vector<DocumentId> documents() const {
        std::vector<DocumentId> docs;
        for (const BomComponent* c : path) docs.push_back(c->sourceDocument);
        return docs;
    }
    [[nodiscard]] BomOccurrence asBomOccurrence() const {
        BomOccurrence o;
        for (const BomComponent* c : path) {
            o.componentPath.push_back(c->feature);
            o.names.push_back(c->name);
        }
        return o;
    }
    [[nodiscard]] const BomComponent& last() const { return *path.back(); }
};

void expand(const BomSource& source, std::vector<const BomComponent*>& path, std::vector<Occurrence>& all) {
    for (const BomComponent& component : source.components) {
        if (component.suppressed) continue;
        path.push_back(&component);
        all.push_back({path});
        if (component.kind == assemblyKind && component.source) expand(*component.source, path, all);
        path.pop_back();
    }
}

std::vector<BomOccurrence> sortedOccurrences(std::vector<BomOccurrence> occurrences) {
    std::sort(occurrences.begin(), occurrences.end(),
              [](const BomOccurrence& a, const BomOccurrence& b) { return a.componentPath < b.componentPath; });
    return occurrences;
}

bool boughtIn(const BomComponent& component) {
    return component.source && component.source->properties.type == PartType::boughtIn;
}

// Keys in first appearance, bought-in ones last.
std::vector<DocumentId> orderOfKeys(const std::vector<const BomComponent*>& appearances) {
    std::vector<DocumentId> made, bought;
    std::set<DocumentId> seen;
    for (const BomComponent* c : appearances) {
        if (!seen.insert(c->sourceDocument).second) continue;
        (boughtIn(*c) ? bought : made).push_back(c->sourceDocument);
    }
    made.insert(made.end(), bought.begin(), bought.end());
    return made;
}

struct ExpectedItem {
    std::vector<DocumentId> documentPath;
    std::uint32_t level;
    std::uint64_t qty, total;
    std::vector<BomOccurrence> occurrences;  // sorted
};

// Flat lists from the occurrences chosen: grouped by their last document.
std::vector<ExpectedItem> flatItems(const std::vector<Occurrence>& chosen) {
    std::vector<const BomComponent*> appearances;
    for (const Occurrence& o : chosen) appearances.push_back(&o.last());
    std::vector<ExpectedItem> items;
    for (const DocumentId& key : orderOfKeys(appearances)) {
        ExpectedItem item{{key}, 1, 0, 0, {}};
        for (const Occurrence& o : chosen) {
            if (o.last().sourceDocument != key) continue;
            ++item.total;
            item.occurrences.push_back(o.asBomOccurrence());
        }
        item.qty = item.total;
        item.occurrences = sortedOccurrences(item.occurrences);
        items.push_back(item);
    }
    return items;
}

// The indented list: an item per document path, children after their parent
// in the order the parent model lists them, counts from the occurrences.
void indentedItems(const BomSource& source, const std::vector<DocumentId>& parentPath,
                   const std::vector<Occurrence>& all, std::uint64_t parentTotal, std::vector<ExpectedItem>& items) {
    std::vector<const BomComponent*> appearances;
    for (const BomComponent& c : source.components) {
        if (!c.suppressed) appearances.push_back(&c);
    }
    for (const DocumentId& key : orderOfKeys(appearances)) {
        ExpectedItem item{parentPath, static_cast<std::uint32_t>(parentPath.size() + 1), 0, 0, {}};
        item.documentPath.push_back(key);
        const BomComponent* read = nullptr;
        for (const Occurrence& o : all) {
            if (o.documents() != item.documentPath) continue;
            ++item.total;
            item.occurrences.push_back(o.asBomOccurrence());
            if (o.last().source) read = &o.last();
        }
        item.qty = item.total / parentTotal;
        item.occurrences = sortedOccurrences(item.occurrences);
        items.push_back(item);
        if (read != nullptr && read->kind == assemblyKind)
            indentedItems(*read->source, item.documentPath, all, item.total, items);
    }
}

void expectItems(const BillOfMaterials& bill, const std::vector<ExpectedItem>& expected) {
    ASSERT_EQ(bill.items.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const BomItem& item = bill.items[i];
        EXPECT_EQ(item.documentPath, expected[i].documentPath);
        EXPECT_EQ(item.level, expected[i].level);
        EXPECT_EQ(item.qty, expected[i].qty);
        EXPECT_EQ(item.total, expected[i].total);
        EXPECT_EQ(sortedOccurrences(item.occurrences), expected[i].occurrences);
    }
}

// A random product: parts and sub-assemblies used several times, some
// components suppressed, some models never read (every use of such a model
// unread), some bought in.
struct RandomProduct {
    std::vector<SourcePtr> parts;
    std::vector<SourcePtr> assemblies;
    std::set<std::uint64_t> unread;

    explicit RandomProduct(std::mt19937_64& random) {
        std::uniform_int_distribution<int> percent(0, 99);
        const int partCount = 2 + percent(random) % 6;
        for (int i = 0; i < partCount; ++i) {
            const std::uint64_t document = 100 + static_cast<std::uint64_t>(i);
            parts.push_back(partSource(document, percent(random) < 30 ? PartType::boughtIn : PartType::made));
            if (percent(random) < 15) unread.insert(document);
        }
        const int assemblyCount = 2 + percent(random) % 4;
        for (int i = 0; i < assemblyCount; ++i) {
            const std::uint64_t document = 200 + static_cast<std::uint64_t>(i);
            SourcePtr assembly = assemblySource(document, percent(random) < 15 ? PartType::boughtIn : PartType::made);
            const int components = 1 + percent(random) % 5;
            for (int k = 0; k < components; ++k) {
                const bool useAssembly = i > 0 && percent(random) < 35;
                const SourcePtr& child = useAssembly
                                             ? assemblies[static_cast<std::size_t>(percent(random)) % assemblies.size()]
                                             : parts[static_cast<std::size_t>(percent(random)) % parts.size()];
                const std::uint64_t document = child->document.value();
                addComponent(*assembly, document, child->kind, unread.contains(document) ? nullptr : child,
                             percent(random) < 10);
            }
            if (i + 1 < assemblyCount && percent(random) < 20) unread.insert(document);
            assemblies.push_back(assembly);
        }
    }

    [[nodiscard]] const BomSource& top() const { return *assemblies.back(); }
};

class BillOfMaterialsTest : public ::testing::Test {
protected:
    testing::ScopedFakeServices services;
};

TEST_F(BillOfMaterialsTest, EveryListTypeAgreesWithABruteForceExpansion) {
    std::mt19937_64 random(31);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const RandomProduct product(random);
        std::vector<Occurrence> all;
        std::vector<const BomComponent*> path;
        expand(product.top(), path, all);

        std::vector<Occurrence> topLevel, parts;
        for (const Occurrence& o : all) {
            if (o.path.size() == 1) topLevel.push_back(o);
            if (o.last().kind != assemblyKind || !o.last().source) parts.push_back(o);
        }
        expectItems(buildBillOfMaterials(product.top(), BomMode::topLevel, {}), flatItems(topLevel));
        expectItems(buildBillOfMaterials(product.top(), BomMode::partsOnly, {}), flatItems(parts));
        std::vector<ExpectedItem> indented;
        indentedItems(product.top(), {}, all, 1, indented);
        expectItems(buildBillOfMaterials(product.top(), BomMode::indented, {}), indented);
    }
}

TEST_F(BillOfMaterialsTest, QuantitiesRepresentativesAndOrder) {
    // A sub-assembly used twice whose part is used three times.
    SourcePtr bolt = partSource(1, PartType::boughtIn, "B-1");
    SourcePtr plate = partSource(2, PartType::made);
    SourcePtr sub = assemblySource(3);
    for (int i = 0; i < 3; ++i) addComponent(*sub, 2, partKind, plate);
    SourcePtr top = assemblySource(4);
    addComponent(*top, 1, partKind, bolt);  // bought in, yet listed first
    addComponent(*top, 3, assemblyKind, sub);
    addComponent(*top, 3, assemblyKind, sub);
    addComponent(*top, 5, partKind, nullptr);                               // unread first
    addComponent(*top, 5, partKind, partSource(5, PartType::made, "P-5"));  // then read
    addComponent(*top, 2, partKind, plate, true);                           // suppressed by the user

    const BillOfMaterials indented = buildBillOfMaterials(*top, BomMode::indented, {});
    ASSERT_EQ(indented.items.size(), 4u);
    EXPECT_EQ(indented.items[0].name, "Model 3");
    EXPECT_EQ(indented.items[1].documentPath, (std::vector<DocumentId>{DocumentId(3, 3), DocumentId(3, 2)}));
    EXPECT_EQ(indented.items[1].qty, 3u);
    EXPECT_EQ(indented.items[1].total, 6u);
    EXPECT_EQ(indented.items[1].occurrences.size(), 6u);
    EXPECT_EQ(indented.items[2].partNumber, "P-5");  // the read one represents the group
    EXPECT_TRUE(indented.items[2].read);
    EXPECT_EQ(indented.items[2].qty, 2u);
    EXPECT_EQ(indented.items[3].partNumber, "B-1");  // bought in goes last

    const BillOfMaterials parts = buildBillOfMaterials(*top, BomMode::partsOnly, {});
    ASSERT_EQ(parts.items.size(), 3u);
    EXPECT_EQ(parts.items[0].name, "Model 2");
    EXPECT_EQ(parts.items[0].total, 6u);  // the suppressed direct use does not count

    // Show Made on an indented list drops a bought-in sub-assembly with all
    // it holds, made parts too.
    sub->properties.type = PartType::boughtIn;
    const BillOfMaterials made = buildBillOfMaterials(*top, BomMode::indented, {BomShow::made, false});
    ASSERT_EQ(made.items.size(), 1u);
    EXPECT_EQ(made.items[0].partNumber, "P-5");
    const BillOfMaterials bought = buildBillOfMaterials(*top, BomMode::indented, {BomShow::boughtIn, false});
    ASSERT_EQ(bought.items.size(), 2u);
    EXPECT_EQ(bought.items[0].name, "Model 1");
    EXPECT_EQ(bought.items[1].name, "Model 3");  // without the made part inside it
}

TEST_F(BillOfMaterialsTest, UnreadSourcesAndItemTexts) {
    SourcePtr top = assemblySource(9);
    BomComponent& missing = addComponent(*top, 7, assemblyKind, nullptr);
    missing.code = "component_source_moved";
    SourcePtr described = partSource(8, PartType::made);
    described->properties.description = "Bracket";
    described->properties.reference = "R7";
    described->properties.notCutInSection = true;
    described->bodies = {{BodyId(3, 1), {}, "Oak", 700.0, true},
                         {BodyId(3, 2), {}, "ABS", 1040.0, true},
                         {BodyId(3, 3), {}, "Oak", 700.0, true},
                         {BodyId(3, 4), {}, "", std::nullopt, false}};
    addComponent(*top, 8, partKind, described);

    const BillOfMaterials parts = buildBillOfMaterials(*top, BomMode::partsOnly, {});
    ASSERT_EQ(parts.items.size(), 2u);
    const BomItem& unread = parts.items[0];
    EXPECT_EQ(unread.kind, assemblyKind);  // an unread assembly is listed as it is
    EXPECT_FALSE(unread.read);
    EXPECT_EQ(unread.code, "component_source_moved");
    EXPECT_EQ(unread.partNumber, "Model 7");
    EXPECT_TRUE(unread.partNumberFromName);
    const BomItem& bracket = parts.items[1];
    EXPECT_EQ(bracket.partNumber, "Model 8");
    EXPECT_TRUE(bracket.partNumberFromName);
    EXPECT_EQ(bracket.description, "Bracket");
    EXPECT_EQ(bracket.reference, "R7");
    EXPECT_TRUE(bracket.notCutInSection);
    EXPECT_EQ(bracket.material, "Oak / ABS");
    EXPECT_EQ(bracket.materialFrom, BomMaterialSource::bodies);
    described->properties.material = "Laminate";
    const BomItem relisted = buildBillOfMaterials(*top, BomMode::topLevel, {}).items[1];
    EXPECT_EQ(relisted.material, "Laminate");
    EXPECT_EQ(relisted.materialFrom, BomMaterialSource::partProperties);
}

TEST_F(BillOfMaterialsTest, LimitsAndRefusals) {
    SourcePtr part = partSource(1);
    EXPECT_EQ(failureText([&] { (void)buildBillOfMaterials(*part, BomMode::topLevel, {}); }),
              "bom_model_not_assembly: a bill of materials is an assembly's");

    SourcePtr wide = assemblySource(2);
    for (std::uint64_t d = 0; d < 10'000; ++d) addComponent(*wide, 10 + d, partKind, nullptr);
    EXPECT_EQ(buildBillOfMaterials(*wide, BomMode::topLevel, {}).items.size(), 10'000u);
    addComponent(*wide, 50'000, partKind, nullptr);
    for (const BomMode mode : {BomMode::topLevel, BomMode::partsOnly, BomMode::indented})
        EXPECT_EQ(failureText([&] { (void)buildBillOfMaterials(*wide, mode, {}); }),
                  "bom_too_large: a bill of materials holds at most 10 000 items");

    // Forty nested assemblies: indented lists stop at level 32, parts-only
    // lists leave deeper parts out.
    SourcePtr inner = assemblySource(60'000);
    addComponent(*inner, 1, partKind, part);
    for (int level = 0; level < 40; ++level) {
        SourcePtr outer = assemblySource(60'001 + static_cast<std::uint64_t>(level));
        addComponent(*outer, inner->document.value(), assemblyKind, inner);
        inner = outer;
    }
    const BillOfMaterials indented = buildBillOfMaterials(*inner, BomMode::indented, {});
    ASSERT_EQ(indented.items.size(), 32u);
    EXPECT_EQ(indented.items.back().level, 32u);
    EXPECT_TRUE(buildBillOfMaterials(*inner, BomMode::partsOnly, {}).items.empty());
}

TEST_F(BillOfMaterialsTest, KeysNamesAndParsing) {
    EXPECT_EQ(parseBomMode("Parts Only"), BomMode::partsOnly);
    EXPECT_EQ(parseBomMode("PARTS"), BomMode::partsOnly);
    EXPECT_EQ(parseBomMode(" parts only"), std::nullopt);
    EXPECT_EQ(parseBomMode("Top"), BomMode::topLevel);
    EXPECT_EQ(parseBomMode("indented "), std::nullopt);
    EXPECT_EQ(parseBomShow("Bought-In Parts"), BomShow::boughtIn);
    EXPECT_EQ(parseBomShow("bought in"), BomShow::boughtIn);
    EXPECT_EQ(parseBomShow("All Items"), BomShow::all);
    EXPECT_EQ(parseBomShow("made-parts"), std::nullopt);
    EXPECT_STREQ(bomModeKey(BomMode::partsOnly), "parts_only");
    EXPECT_STREQ(bomModeKey(static_cast<BomMode>(9)), "top_level");
    EXPECT_STREQ(bomModeName(BomMode::indented), "Indented");
    EXPECT_STREQ(bomShowKey(BomShow::boughtIn), "bought_in");
    EXPECT_STREQ(bomShowName(static_cast<BomShow>(7)), "All items");
    EXPECT_STREQ(bomMaterialSourceKey(BomMaterialSource::partProperties), "part_properties");
}

TEST_F(BillOfMaterialsTest, AnAssemblyStateListsItsComponentFeatures) {
    DocumentState state;
    state.documentId = DocumentId(5, 1);
    state.partProperties.partNumber = "ASM-1";
    OriginFeature origin;
    origin.header.id = FeatureId(5, 1);
    state.features.emplace_back(origin);
    SourcePtr read = partSource(40);
    const auto component = [&](std::uint64_t id, FeatureKind kind, std::shared_ptr<const BomSource> source,
                               std::string code) {
        ImportedBrepFeature feature;
        feature.header.id = FeatureId(5, id);
        feature.header.kind = kind;
        feature.header.name = "Component " + std::to_string(id);
        feature.linkedBodies = LinkedBodiesLink{DocumentId(3, 40 + id), {}, {}, {}};
        feature.componentSource = ComponentSource{};
        feature.componentSource->sourceName = "Source " + std::to_string(id);
        feature.componentSource->sourceCode = std::move(code);
        feature.componentSource->billOfMaterials = std::move(source);
        state.features.emplace_back(std::move(feature));
    };
    component(2, FeatureKind::partComponent, read, "");
    component(3, FeatureKind::assemblyComponent, nullptr, "");
    component(4, FeatureKind::partComponent, nullptr, "component_source_moved");
    component(5, FeatureKind::partComponent, read, "");
    state.retainedSuppressions[FeatureId(5, 4)] = {SuppressionKind::rebuild, "stale"};
    state.retainedSuppressions[FeatureId(5, 5)] = {SuppressionKind::user, ""};

    const std::shared_ptr<BomSource> source = makeBomSource(state);
    EXPECT_EQ(source->kind, assemblyKind);
    EXPECT_EQ(source->properties.partNumber, "ASM-1");
    ASSERT_EQ(source->components.size(), 4u);
    EXPECT_EQ(source->components[0].source, read);  // shared, not copied
    EXPECT_EQ(source->components[0].sourceDocument, DocumentId(3, 42));
    EXPECT_EQ(source->components[0].sourceName, "Source 2");
    EXPECT_EQ(source->components[1].kind, assemblyKind);
    EXPECT_EQ(source->components[1].code, "component_source_not_found");
    EXPECT_EQ(source->components[2].code, "component_source_moved");
    EXPECT_FALSE(source->components[2].suppressed);  // a rebuild suppression still lists it
    EXPECT_TRUE(source->components[3].suppressed);

    DocumentState part;
    part.features.push_back(state.features.front());
    EXPECT_EQ(makeBomSource(part)->kind, partKind);
}

}  // namespace
}  // namespace morvi::document
