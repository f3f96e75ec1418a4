/*
 * Builds text components with a real font, runs them under a chosen parent scale and reads the
 * result from their nodes: glyph slots, colours, line layout and world matrix. Slot positions stay
 * in the node's own space while the matrix carries the scale, so a scale change shows up in the
 * layout count and line width rather than in the slots. An Update has to run between a change to
 * scale, visibility or line window and the check of its effect. The fixture sets up the font, the
 * transform stack, the text tags and the render list that the components need.
 */
#include "engine/object/qzTextComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/object/qzGameObject.h"
#include "engine/object/qzObjectFactory.h"
#include "engine/object/qzShadowedTextComponent.h"
#include "engine/object/qzTransformComponent.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/render/qzTransformStack.h"
#include "engine/text/TextSubstitution.h"
#include "engine/text/TextTagRegistry.h"
#include "engine/text/qzFontGlyph.h"
#include "engine/text/qzTextNode.h"
#include "tests/engine/object/ObjectTestCommon.h"
#include "tests/engine/text/FontTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using font_test::kInconsolata;

// Inconsolata at 32 pixels: every advance is 16 pixels, a quarter of a world unit.
constexpr int32_t kSize = 32;
// 16 pixels for a quarter unit means 64 pixels to one world unit. The expected widths and
// positions below are multiples of this advance.
constexpr float kAdvance = 0.25f;

class qzTextComponentTest : public font_test::FontFixture {
protected:
    // The base fixture goes first, since the font is fetched afterwards. A missing font stops the
    // test here instead of failing in each check.
    void SetUp() override {
        FontFixture::SetUp();
        qzTransformStack::Reset();
        TextTagRegistry::Install();
        qzRenderList::Init();
        font = qzFont::Get(kInconsolata, kSize);
        ASSERT_NE(font, nullptr);
    }
    // Undoes SetUp from the user down to what it uses. The components go first, because their
    // nodes sit in render layers and hold the font.
    void TearDown() override {
        components.clear();
        qzRenderList::FreeLayerPools();
        TextTagRegistry::Uninstall();
        qzTransformStack::Reset();
        FontFixture::TearDown();
    }

    // Stores the component in the fixture and returns a reference that holds until components is
    // cleared. Growing the vector moves the pointers, not the components.
    qzTextComponent& Make(const char* text, uint32_t color = 0xFFFFFFFFu, uint32_t alignment = 0,
                          qzTextWrap wrap = {}, qzTextBox box = {}) {
        components.push_back(
            std::make_unique<qzTextComponent>(kInconsolata, kSize, color, text, alignment, wrap, box));
        return *components.back();
    }
    // One update under a parent whose world scale is scale.
    static void UpdateUnder(qzTextComponent& component, const Vec3& scale, float step = 0.0f) {
        qzTransformStack::Push(Vec3{}, Quat{}, scale, 7, kStack);
        component.Update(step);
        qzTransformStack::Pop(kStack);
    }
    // The glyph slots of one code point, in order.
    std::vector<const qzTextGlyphSlot*> SlotsOf(const qzTextComponent& component, uint32_t codePoint) const {
        // The pointers lead into the node's slot list, so fetch them again after anything that may
        // lay the text out anew. Slots of tags are skipped, and a slot matches when it shares the
        // glyph object of this fixture's font.
        std::vector<const qzTextGlyphSlot*> found;
        const qzFontGlyph* glyph = font->FindGlyph(codePoint);
        for (const qzTextGlyphSlot& slot : component.Node()->slots)
            if (slot.isGlyph && slot.glyph == glyph) found.push_back(&slot);
        return found;
    }

    qzFont* font = nullptr;
    std::vector<std::unique_ptr<qzTextComponent>> components;
};

TEST_F(qzTextComponentTest, BuildsOneSlotPerGlyphAndHoldsItsFont) {
    qzTextComponent& text = Make("abc de");
    ASSERT_NE(text.Node(), nullptr);
    // The space takes a slot too, which makes 6 for "abc de" and a width of 6 x 0.25 = 1.5.
    EXPECT_EQ(text.Node()->slots.size(), 6u);
    EXPECT_FLOAT_EQ(text.MaxLineWidth(), 6 * kAdvance);
    EXPECT_EQ(text.Node()->Font(), font);
    EXPECT_EQ(font->UseCount(), 1);
    // The node's use keeps the font through a state change.
    qzFont::ReleaseUnused();
    EXPECT_EQ(qzFont::Count(), 1u);
    components.clear();
    // Destroying the component gives its use of the font back.
    EXPECT_EQ(font->UseCount(), 0);
}

TEST_F(qzTextComponentTest, ScalingTheOwnerLaysTheTextOutOnceAndAgainOnlyOnTheNextChange) {
    qzTextComponent& text = Make("hello");
    EXPECT_EQ(text.LayoutCount(), 1u);
    UpdateUnder(text, {1, 1, 1});
    // The first layout was made for scale 1, so an update at that scale has nothing to redo.
    EXPECT_EQ(text.LayoutCount(), 1u);
    UpdateUnder(text, {2, 2, 2});
    EXPECT_EQ(text.LayoutCount(), 2u);
    // The line width is in world units: 5 x 0.25 x 2 = 2.5.
    EXPECT_FLOAT_EQ(text.MaxLineWidth(), 5 * kAdvance * 2);
    UpdateUnder(text, {2, 2, 2});
    UpdateUnder(text, {2, 2, 2});
    EXPECT_EQ(text.LayoutCount(), 2u);
    UpdateUnder(text, {3, 3, 3});
    EXPECT_EQ(text.LayoutCount(), 3u);
    // Slots stay in the node's own space: the node's matrix carries the scale.
    const auto o = SlotsOf(text, 'o');
    ASSERT_EQ(o.size(), 1u);
    // 'o' is the fifth letter, so it starts at 4 x 0.25 = 1, even though the text is now drawn at
    // scale 3.
    EXPECT_NEAR(o[0]->x, 4 * kAdvance, 1e-5f);
    EXPECT_FLOAT_EQ(text.Node()->world.m[0][0], 3.0f);
}

TEST_F(qzTextComponentTest, TheWrapBoxIsInWorldUnitsSoAScaledTextWrapsEarlier) {
    // At scale 1 the nine characters take 2.25 and fit into 2.5. At scale 2 they would take 4.5,
    // so the line breaks at the space, and each word of 2.0 fits.
    qzTextComponent& text = Make("aaaa bbbb", 0xFFFFFFFFu, 0, {true, 2.5f});
    UpdateUnder(text, {1, 1, 1});
    EXPECT_EQ(text.Layout().lineCount, 1u);
    UpdateUnder(text, {2, 2, 2});
    EXPECT_EQ(text.Layout().lineCount, 2u);
}

TEST_F(qzTextComponentTest, TheMirrorGuardKeepsTextReadableUnderANegativeScale) {
    qzTextComponent& guarded = Make("ab");
    UpdateUnder(guarded, {-1, 1, 1});
    // The guard flips the local x scale, and -1 x -1 gives the positive 1 seen in the world
    // matrix.
    EXPECT_FLOAT_EQ(guarded.LocalScale().x, -1.0f);
    EXPECT_FLOAT_EQ(guarded.Node()->world.m[0][0], 1.0f);
    // Stable: the next frame keeps the compensation.
    UpdateUnder(guarded, {-1, 1, 1});
    EXPECT_FLOAT_EQ(guarded.Node()->world.m[0][0], 1.0f);

    qzTextComponent& mirrored = Make("ab");
    // With the guard off, the parent's negative scale goes straight through to the matrix.
    mirrored.SetMirrorGuard(false);
    UpdateUnder(mirrored, {-1, 1, 1});
    EXPECT_FLOAT_EQ(mirrored.Node()->world.m[0][0], -1.0f);
}

TEST_F(qzTextComponentTest, AColourTagColoursItsWordWithTheTextsAlphaAndTakesNoWidth) {
    qzTextComponent& text = Make("ab <F c=FF0000>cd</F> ef", 0x80FFFFFFu);
    UpdateUnder(text, {1, 1, 1});
    // Just the letters and spaces of "ab cd ef" count: 8 x 0.25 = 2.0.
    EXPECT_FLOAT_EQ(text.MaxLineWidth(), 8 * kAdvance);
    for (uint32_t c : {'a', 'b', 'e', 'f'}) {
        const auto slots = SlotsOf(text, c);
        ASSERT_EQ(slots.size(), 1u) << char(c);
        EXPECT_EQ(slots[0]->color, 0x80FFFFFFu) << char(c);
    }
    for (uint32_t c : {'c', 'd'}) {
        const auto slots = SlotsOf(text, c);
        ASSERT_EQ(slots.size(), 1u) << char(c);
        // The tag gives red, green and blue; the alpha 0x80 comes from the text's own colour.
        EXPECT_EQ(slots[0]->color, 0x80FF0000u) << char(c);
    }
    // 'c' sits right after "ab ": the tag took no room.
    EXPECT_NEAR(SlotsOf(text, 'c')[0]->x, 3 * kAdvance, 1e-5f);
    EXPECT_EQ(text.Node()->color, 0x80FFFFFFu);
}

TEST_F(qzTextComponentTest, AnUnclosedColourTagNeverChangesTheNodesColour) {
    qzTextComponent& text = Make("<F c=00FF00>ab", 0xFF102030u);
    UpdateUnder(text, {1, 1, 1});
    // A second frame would reveal a tag colour that leaked into the node and became the base
    // colour of the next pass.
    UpdateUnder(text, {1, 1, 1});
    EXPECT_EQ(SlotsOf(text, 'a')[0]->color, 0xFF00FF00u);
    EXPECT_EQ(text.Node()->color, 0xFF102030u);
}

TEST_F(qzTextComponentTest, ShowingTheLastTwoOfFiveLinesHidesThreeAndMovesTheRestUp) {
    qzTextComponent& text = Make("0\n1\n2\n3\n4");
    UpdateUnder(text, {1, 1, 1});
    ASSERT_EQ(text.Layout().lineCount, 5u);
    std::vector<float> before;
    // Keeps the heights as plain numbers, since the slots themselves are about to change.
    for (uint32_t c = '0'; c <= '4'; ++c) before.push_back(SlotsOf(text, c)[0]->y);
    const float lineHeight = text.Layout().lineHeight;
    ASSERT_GT(lineHeight, 0.0f);

    text.SetLineWindow(2);
    UpdateUnder(text, {1, 1, 1});
    for (uint32_t line = 0; line < 5; ++line) {
        const qzTextGlyphSlot* slot = SlotsOf(text, '0' + line)[0];
        EXPECT_EQ(slot->visible, line >= 3 ? 1 : 0) << line;
        EXPECT_NEAR(slot->y, before[line] + 3 * lineHeight, 1e-5f) << line;
    }
}

TEST_F(qzTextComponentTest, AlignmentPlacesTheLineAgainstTheOrigin) {
    // "wxyz" is 4 x 0.25 = 1 wide, so its first letter starts at 0, at -1 for right alignment and
    // at -0.5 when centred.
    const struct {
        uint32_t alignment;
        float firstX;
    } cases[] = {
        {0, 0.0f}, {qzTextNode::kAlign_Right, -4 * kAdvance}, {qzTextNode::kAlign_Centred, -2 * kAdvance}};
    for (const auto& c : cases) {
        qzTextComponent& text = Make("wxyz", 0xFFFFFFFFu, c.alignment);
        UpdateUnder(text, {1, 1, 1});
        EXPECT_NEAR(SlotsOf(text, 'w')[0]->x, c.firstX, 1e-5f) << c.alignment;
    }
}

TEST_F(qzTextComponentTest, AnInvisibleComponentTakesItsNodeOutOfTheLayerAndBack) {
    qzTextComponent& text = Make("shown");
    UpdateUnder(text, {1, 1, 1});
    const uint32_t ui = qzRenderLayer::kBit_UserInterface;
    EXPECT_TRUE(text.Node()->IsInLayer(ui));
    text.SetVisible(false);
    // The node's layer is checked after an update in both directions, as that is where the changed
    // visibility is carried out.
    UpdateUnder(text, {1, 1, 1});
    EXPECT_FALSE(text.Node()->IsInLayer(ui));
    text.SetVisible(true);
    UpdateUnder(text, {1, 1, 1});
    EXPECT_TRUE(text.Node()->IsInLayer(ui));

    // An empty text is visible as a component but has nothing to draw, so its node stays out of
    // the layer.
    qzTextComponent& empty = Make("");
    UpdateUnder(empty, {1, 1, 1});
    EXPECT_FALSE(empty.Node()->IsInLayer(ui));
}

TEST_F(qzTextComponentTest, SetTextReplacesTheNodeAndKeepsItsAlignment) {
    qzTextComponent& text = Make("one");
    // Set on the node rather than the component, to show that SetText carries the value over from
    // the node it replaces.
    text.Node()->alignment = qzTextNode::kAlign_Centred;
    UpdateUnder(text, {1, 1, 1});
    text.SetVisible(false);
    text.SetText(nullptr, kInconsolata, kSize, 0xFF00FF00u, "three");
    // SetText also makes a hidden component visible again. The node is read afresh in each check,
    // since the old one has been replaced.
    EXPECT_TRUE(text.IsVisible());
    EXPECT_EQ(text.Node()->slots.size(), 5u);
    EXPECT_EQ(text.Node()->color, 0xFF00FF00u);
    EXPECT_EQ(text.Node()->alignment, qzTextNode::kAlign_Centred);
    EXPECT_STREQ(text.Node()->Text(), "three");
}

TEST_F(qzTextComponentTest, TheGlyphLimitAndLinesReachedFollowTheReveal) {
    qzTextComponent& text = Make("ab\ncd\nef");
    // Three glyphs go past the two letters of the first line, so the reveal has reached the second
    // of three lines.
    text.SetGlyphLimit(3);
    UpdateUnder(text, {1, 1, 1});
    EXPECT_EQ(text.Node()->glyphLimit, 3u);
    EXPECT_EQ(text.Node()->linesReached, 2u);
    text.SetGlyphLimit(-1);
    UpdateUnder(text, {1, 1, 1});
    // -1 lifts the limit and is stored as kNoGlyphLimit, so the last line counts as reached.
    EXPECT_EQ(text.Node()->glyphLimit, qzTextNode::kNoGlyphLimit);
    EXPECT_EQ(text.Node()->linesReached, 3u);
}

TEST_F(qzTextComponentTest, AMissingFontLeavesAnEmptyNode) {
    components.push_back(std::make_unique<qzTextComponent>("_fonts:none.otf", kSize, 0xFFFFFFFFu, "text"));
    qzTextComponent& text = *components.back();
    UpdateUnder(text, {1, 1, 1});
    // A component without a usable font still has a node, with no slots and width 0, so an update
    // goes through as usual.
    ASSERT_NE(text.Node(), nullptr);
    EXPECT_TRUE(text.Node()->slots.empty());
    EXPECT_FLOAT_EQ(text.MaxLineWidth(), 0.0f);
}

// A menu shows its labels at two sizes and builds them again at every change of its page or scale: a
// font file that cannot be opened is named in one line, however many texts, sizes and builds meet it.
TEST_F(qzTextComponentTest, AFontFileThatCannotBeOpenedIsNamedInOneLineWhateverAsksForIt) {
    // Two kinds of unusable file that do exist: 4096 zero bytes, and ten characters of plain text.
    ASSERT_TRUE(AddFile("_fonts:zeroed.otf", std::vector<uint8_t>(4096, 0)));
    ASSERT_TRUE(AddFile("_fonts:text.otf", {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'}));
    for (const char* name : {"_fonts:zeroed.otf", "_fonts:text.otf"}) {
        SCOPED_TRACE(name);
        // A new capture for each file, so the single line expected below belongs to this name.
        LogCapture log;
        // Covers a second size and the return to an earlier one. Each round builds the text
        // several times over, and the whole loop may still add just one line.
        for (const int32_t size : {80, 75, 80}) {
            components.push_back(std::make_unique<qzTextComponent>(name, size, 0xFFFFFFFFu, "SLOT A"));
            qzTextComponent& text = *components.back();
            text.Relayout("SLOT B");
            UpdateUnder(text, {1, 1, 1});
            UpdateUnder(text, {2, 2, 2}); // a new scale lays it out again
            text.SetText(nullptr, name, size, 0xFFFFFFFFu, "NEW GAME", {}, {});
            EXPECT_TRUE(text.Node()->slots.empty());
        }
        ASSERT_EQ(log.Lines().size(), 1u) << log.Lines()[0] << log.Lines()[1];
        EXPECT_NE(log.Lines()[0].find(name), std::string::npos) << log.Lines()[0];
    }
}

TEST_F(qzTextComponentTest, TheShadowSitsAHundredthOfTheScaleLeftUpAndBehind) {
    qzShadowedTextComponent shadowed(kInconsolata, kSize, 0xFFFFFFFFu, 0xFF000000u, "hi");
    // The offset is 0.01 of the text's scale, so scale 2 gives the 0.02 expected below: negative
    // in x, positive in y and z.
    shadowed.Text().SetLocalScale({2, 2, 2});
    UpdateUnder(shadowed.Text(), {1, 1, 1}); // the text's own frame, for its matrix
    UpdateUnder(shadowed.Shadow(), {1, 1, 1});
    qzTransformStack::Push(Vec3{}, Quat{}, Vec3{1, 1, 1}, 7, kStack);
    // Runs after both texts have had a frame of their own, and under the same unit parent, so the
    // difference between the matrices is the shadow's offset alone.
    shadowed.Update(0.0f);
    qzTransformStack::Pop(kStack);
    const Matrix4& text = shadowed.Text().Node()->world;
    const Matrix4& shadow = shadowed.Shadow().Node()->world;
    EXPECT_NEAR(shadow.m[0][3] - text.m[0][3], -0.02f, 1e-6f);
    EXPECT_NEAR(shadow.m[1][3] - text.m[1][3], 0.02f, 1e-6f);
    EXPECT_NEAR(shadow.m[2][3] - text.m[2][3], 0.02f, 1e-6f);
    EXPECT_EQ(shadowed.Shadow().Node()->color, 0xFF000000u);
}

TEST_F(qzTextComponentTest, TheFactoryMakesBothTextComponents) {
    for (uint32_t id : {qzClassId::qzTextComponent, qzClassId::qzShadowedTextComponent}) {
        // Made without parent or record, so the test owns the object and deletes it.
        qzObject* object = qzCreateObject(id, nullptr, nullptr);
        ASSERT_NE(object, nullptr) << std::hex << id;
        EXPECT_TRUE(object->IsA(qzClassId::qzComponent));
        EXPECT_EQ(object->GetTypeId(), id);
        delete object;
    }
}

TEST_F(qzTextComponentTest, OpacityAndExtraLineSpacingReachTheNodeAndTheLayout) {
    qzTextComponent& text = Make("a\nb");
    UpdateUnder(text, {1, 1, 1});
    const float lineHeight = text.Layout().lineHeight;
    text.SetOpacity(0.5f);
    // Half of 255 is 127.5, and the fraction is cut off.
    EXPECT_EQ(text.Node()->opacity, 127);
    text.SetExtraLineSpacing(0.25f);
    UpdateUnder(text, {1, 1, 1});
    // The extra spacing is added to the line height as it is, and takes effect with the layout in
    // the update.
    EXPECT_FLOAT_EQ(text.Layout().lineHeight, lineHeight + 0.25f);
    text.SetText(nullptr, kInconsolata, kSize, 0xFFFFFFFFu, "c");
    // The opacity belongs to the component's state: the node that SetText builds gets it as well.
    EXPECT_EQ(text.Node()->opacity, 127);
}

TEST_F(qzTextComponentTest, AWaveMovesGlyphsUpAndDownAndKeepsItsPhaseAcrossALayout) {
    // 'c' stands outside the wave, on the line's own height.
    qzTextComponent& text = Make("<W offsety=0.5 increment=1 speed=2>ab</W>c");
    // Measures a glyph against 'c', which cancels the height of the line itself and leaves the
    // wave's part.
    auto lift = [&](uint32_t c) { return SlotsOf(text, c)[0]->y - SlotsOf(text, 'c')[0]->y; };
    UpdateUnder(text, {1, 1, 1}, 0.25f);
    // Phase 2 x 0.25 for the first glyph, one increment more for the second.
    EXPECT_NEAR(lift('a'), std::sin(0.5f) * 0.5f, 1e-5f);
    EXPECT_NEAR(lift('b'), std::sin(1.5f) * 0.5f, 1e-5f);
    // The scale change lays the text out again; the wave goes on from its phase.
    UpdateUnder(text, {2, 2, 2}, 0.25f);
    EXPECT_EQ(text.LayoutCount(), 2u);
    // Another 0.25 at speed 2 takes the phase from 0.5 to 1.0. The height is not doubled by the
    // scale of 2, because slots are in the node's own space.
    EXPECT_NEAR(lift('a'), std::sin(1.0f) * 0.5f, 1e-5f);
    EXPECT_NEAR(lift('b'), std::sin(2.0f) * 0.5f, 1e-5f);
}

TEST_F(qzTextComponentTest, ATextOfManyTagsGetsOneSlotPerTagAndGlyph) {
    // Every place of the text is matched against the tags in one pass, not against every tag.
    constexpr size_t kTags = 40000;
    std::string many;
    for (size_t i = 0; i < kTags; ++i) many += "<F c=00FF00>";
    many += "x";
    for (size_t i = 0; i < kTags; ++i) many += "</F>";
    qzTextComponent& text = Make(many.c_str(), 0xFF102030u);
    UpdateUnder(text, {1, 1, 1});
    // 40000 opening tags, 40000 closing tags and the one letter make 80001 slots.
    ASSERT_EQ(text.Node()->slots.size(), 2 * kTags + 1);
    const auto x = SlotsOf(text, 'x');
    ASSERT_EQ(x.size(), 1u);
    EXPECT_EQ(x[0]->color, 0xFF00FF00u);
    // The 40000 tags in front of the letter take no width, so it still starts at 0.
    EXPECT_NEAR(x[0]->x, 0.0f, 1e-5f);
    // The last slot belongs to a closing tag, which is marked as not being a glyph.
    EXPECT_EQ(text.Node()->slots.back().isGlyph, 0);
}

TEST_F(qzTextComponentTest, AnOwnedComponentFollowsItsGameObjectsTransform) {
    qzGameObject owner;
    auto* transform = new qzTransformComponent();
    ASSERT_TRUE(owner.AddComponent(transform));
    auto* text = new qzTextComponent(kInconsolata, kSize, 0xFFFFFFFFu, "ab");
    ASSERT_TRUE(owner.AddComponent(text));
    transform->SetPosition({1, 2, 0});
    transform->SetScale({2, 2, 2});
    owner.Update(0.0f);
    // One layout when the text was built and one in this update, when the scale of 2 from the
    // transform first reached it.
    EXPECT_EQ(text->LayoutCount(), 2u);
    EXPECT_FLOAT_EQ(text->Node()->world.m[0][3], 1.0f);
    EXPECT_FLOAT_EQ(text->Node()->world.m[1][3], 2.0f);
    EXPECT_TRUE(text->Node()->IsInLayer(qzRenderLayer::kBit_UserInterface));
    // Removing the component takes its text off the screen.
    ASSERT_TRUE(owner.RemoveComponent(text));
    EXPECT_FALSE(text->Node()->IsInLayer(qzRenderLayer::kBit_UserInterface));
    delete text;
}

TEST_F(qzTextComponentTest, AnInstalledTextFilterSubstitutesTokensBeforeTheBuild) {
    TextSubstitution filter;
    ASSERT_TRUE(filter.Set("NAME", "Ana"));
    // The filter is shared by all text components and lives on this test's stack. It is taken out
    // again right after the one build that needs it, before it can go out of scope.
    qzTextComponent::SetTextFilter(&filter);
    qzTextComponent& text = Make("|NAME|!");
    qzTextComponent::SetTextFilter(nullptr);
    EXPECT_STREQ(text.Node()->Text(), "Ana!");
    // The slots follow the substituted text: "Ana!" has 4 characters, while the source had 7.
    EXPECT_EQ(text.Node()->slots.size(), 4u);
    // A later layout (a scale change) keeps the substituted text.
    UpdateUnder(text, {2, 2, 2});
    // The filter is no longer installed at this point, so the new layout must work from the stored
    // result, not from the text with the token.
    EXPECT_STREQ(text.Node()->Text(), "Ana!");
}

} // namespace
