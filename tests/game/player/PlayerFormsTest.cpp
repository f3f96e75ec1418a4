#include "game/player/PlayerForms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/core/GameBits.h"
#include "game/core/PlayerGlobals.h"
#include "game/player/PlayerElephantForm.h"
#include "game/player/PlayerHumanForm.h"
#include "game/player/PlayerMermaidForm.h"
#include "game/player/PlayerMonkeyForm.h"
#include "game/progress/GameData.h"
#include "game/world/PlayerFormTables.h"
#include "tests/support/GameEntityTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SpriteTestSupport.h"
#include "tools/qzDemoHeroine.h"

namespace player_forms_test {

using namespace entity_test;

class Host : public PlayerFormHost {
public:
    EntityEnvironment* Environment() override { return &env; }
    uint8_t RoomEdgeAt(const FixedVec2&) const override { return edge; }
    TestEnv env;
    uint8_t edge = 255;
};

class PlayerFormsTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlayerLiveForm = PlayerTargetForm = 0;
        PlayerSharedHealth = 0;
        PlayerEntryCode = 0;
        GameData::Get().ClearSlot(0);
        Block()[GameData::kHealthOffset] = 9;
        Block()[GameData::kGemWordOffset + 1] = 3 << 2 | 1 << 5; // three heart holders, always run
        PlayerForms::Install();
    }
    void TearDown() override { PlayerFormManager::InstallFactory(nullptr); }
    static uint8_t* Block() { return GameData::Get().Block(); }
    std::unique_ptr<PlayerFormManager> Make() { return MakeOn(layer); }
    std::unique_ptr<PlayerFormManager> MakeOn(TestLayer& on) {
        return std::make_unique<PlayerFormManager>(&host, &on, FixedFromInt(100), FixedFromInt(160) - 1);
    }
    LogCapture log;
    Host host;
    TestLayer layer;
};

TEST_F(PlayerFormsTest, TheManagerBuildsTheHumanFromTheSlot) {
    Block()[GameData::kCostumeOffset] = SlotBits::kCostumeSummer;
    Block()[GameData::kList6Offset + 2] = 1 << 6; // item bit 22: the first whip level
    auto m = Make();
    ASSERT_EQ(m->form->objectType, PlayerHumanForm::kObjectType);
    auto& human = static_cast<PlayerHumanForm&>(*m->form);
    EXPECT_EQ(human.costume, 1);
    EXPECT_EQ(human.alwaysRun, 1);
    EXPECT_EQ(human.GetHairWhipLevel(), 1);
    EXPECT_EQ(human.health, 9);
    EXPECT_EQ(human.maxHealth, 12);
    EXPECT_EQ(human.squeezed, &m->squeezed);
    EXPECT_TRUE(m->WearsSummerCostume());
    m->SetMagicDrain(5);
    EXPECT_EQ(m->magicDrain, 10);
    m->SetSelectedItem(4);
    EXPECT_EQ(human.selectedItem, 4);
}

TEST_F(PlayerFormsTest, TheCostumeChoiceIsWornOnlyInHumanForm) {
    auto m = Make();
    EXPECT_FALSE(m->WearsSummerCostume());
    m->SetCostume(1);
    EXPECT_EQ(static_cast<PlayerHumanForm&>(*m->form).costume, 1);
    EXPECT_TRUE(m->WearsSummerCostume());
    m->CreateForm(kForm_Monkey);
    EXPECT_FALSE(m->WearsSummerCostume());
    m->SetCostume(0);
    EXPECT_EQ(m->costume, 0);
    m->CreateForm(kForm_Human); // a new human form wears the manager's choice
    EXPECT_EQ(static_cast<PlayerHumanForm&>(*m->form).costume, 0);
    m->SetCostume(1);
    m->CreateForm(kForm_Human);
    EXPECT_EQ(static_cast<PlayerHumanForm&>(*m->form).costume, 1);
}

TEST_F(PlayerFormsTest, ControlLockReachesTheHumanAndStopsHer) {
    auto m = Make();
    auto& human = static_cast<PlayerHumanForm&>(*m->form);
    human.velocity = FixedVec2{4096, 4096};
    m->SetControlEnabled(false);
    EXPECT_FALSE(human.controlEnabled);
    EXPECT_TRUE(human.controlTaken);
    EXPECT_EQ(human.velocity, FixedVec2{});
    EXPECT_FALSE(m->IsControlEnabled());
    m->SetControlEnabled(true);
    EXPECT_TRUE(m->IsControlEnabled());
}

// A conversation ends her spells through the factory: the human's drain stops; other forms have none.
TEST_F(PlayerFormsTest, StoppingSpellsEndsTheHumansDrain) {
    auto m = Make();
    m->SetMagicDrain(5);
    ASSERT_NE(m->magicDrain, 0);
    PlayerFormManager::Factory().StopSpells(*m->form);
    EXPECT_EQ(m->magicDrain, 0);
    m->CreateForm(kForm_Monkey);
    PlayerFormManager::Factory().StopSpells(*m->form); // nothing to stop, nothing breaks
    EXPECT_EQ(m->form->objectType, PlayerMonkeyForm::kObjectType);
}

// A block that stops her charge reaches the elephant through the factory: charging (22) she rebounds
// (23); standing, or in another form, nothing changes.
TEST_F(PlayerFormsTest, AStoppedChargeReachesOnlyTheChargingElephant) {
    struct Case {
        uint8_t form, state, after;
    } const cases[] = {
        {kForm_Elephant, 22, 23}, {kForm_Elephant, 2, 2}, {kForm_Human, 22, 22}, {kForm_Monkey, 22, 22}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.form));
        auto m = Make();
        m->CreateForm(int8_t(c.form));
        m->form->state = c.state;
        PlayerFormManager::Factory().OnChargeBlocked(*m->form);
        EXPECT_EQ(m->form->state, c.after);
    }
}

TEST_F(PlayerFormsTest, PlacingHerReadsTheEntryCodeAndTheRoomEdge) {
    auto m = Make();
    PlayerEntryCode = 3; // walked out of the last room
    host.edge = 1;       // at the right edge of this one: she walks in facing left
    m->PlacePlayer(FixedFromInt(40), FixedFromInt(160) - 1);
    EXPECT_EQ(m->form->state, 66);
    EXPECT_TRUE(m->form->flags & kEntityFlag_FlipX);
    EXPECT_EQ(m->form->position.x, FixedFromInt(40));
    EXPECT_TRUE(log.Contains("Creating player with State:3"));
}

TEST_F(PlayerFormsTest, AnAnimalFormAndBackGivesAHumanAgain) {
    auto m = Make();
    m->form->tileContacts = kContact_Bottom;
    ASSERT_TRUE(m->StartTransformation(kForm_Monkey));
    m->Update(); // no fade to wait for: the swap comes at once
    EXPECT_EQ(m->form->objectType, uint32_t(kObjectType_Monkey));
    m->Update();
    EXPECT_EQ(m->phase, PlayerFormManager::kPhase_None);
    m->form->tileContacts = kContact_Bottom;
    ASSERT_TRUE(m->StartTransformation(kForm_Human));
    EXPECT_EQ(m->fadeFrames, 8);
    m->Update();
    ASSERT_EQ(m->form->objectType, PlayerHumanForm::kObjectType);
    EXPECT_EQ(m->form->state, 80); // she stood on the ground: she finishes the dance there
    m->Update();
    EXPECT_NE(m->form->state, 80);
    EXPECT_EQ(m->phase, PlayerFormManager::kPhase_None);
    EXPECT_TRUE(m->doorReady);
}

// Each animal form is built for real: the manager swaps her in and out, only the mermaid takes the
// control lock, and a ram turns any of them back into the human with the rammed entry code.
TEST_F(PlayerFormsTest, EachAnimalFormIsBuiltAndARamTurnsItBack) {
    const struct {
        uint8_t form;
        uint32_t type;
        bool locks;
    } cases[] = {{kForm_Monkey, PlayerMonkeyForm::kObjectType, false},
                 {kForm_Elephant, PlayerElephantForm::kObjectType, false},
                 {kForm_Mermaid, PlayerMermaidForm::kObjectType, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.form));
        PlayerLiveForm = PlayerTargetForm = 0;
        PlayerEntryCode = 0;
        auto m = Make();
        ASSERT_TRUE(m->StartTransformation(c.form));
        for (int i = 0; i < 80 && (m->phase != PlayerFormManager::kPhase_None || PlayerLiveForm != c.form);
             ++i)
            m->Update(), m->PostUpdate();
        ASSERT_EQ(m->form->objectType, c.type);
        EXPECT_EQ(m->form->layer, &layer);
        m->SetControlEnabled(false);
        EXPECT_EQ(m->IsControlEnabled(), !c.locks);
        m->SetControlEnabled(true);
        EXPECT_TRUE(m->IsControlEnabled());
        EXPECT_EQ(PlayerFormManager::Factory().Costume(*m->form), 0);

        AttackRecord ram(AttackRecord::kKind_Ramming, 1, m->form->position.x, m->form->position.y, kFixedOne,
                         0, kFixedOne, 0, 0, 0, 0);
        m->form->TakeHit(ram);
        EXPECT_EQ(PlayerTargetForm, kForm_Human);
        EXPECT_EQ(PlayerEntryCode, 36);
        for (int i = 0; i < 80 && PlayerLiveForm != kForm_Human; ++i) m->Update(), m->PostUpdate();
        EXPECT_EQ(m->form->objectType, PlayerHumanForm::kObjectType);
    }
}

// The fade lasts 32 frames out of the human form and 8 out of an animal one; the mermaid the elephant
// turns into starts in her state 23.
TEST_F(PlayerFormsTest, TheElephantsMermaidStartsInItsRamStateAfterTheShortFade) {
    auto m = Make();
    auto settle = [&](uint8_t form) {
        for (int i = 0; i < 80 && (m->phase != PlayerFormManager::kPhase_None || PlayerLiveForm != form); ++i)
            m->Update(), m->PostUpdate();
    };
    m->form->tileContacts = kContact_Bottom;
    ASSERT_TRUE(m->StartTransformation(kForm_Elephant));
    EXPECT_EQ(m->fadeFrames, 32);
    settle(kForm_Elephant);
    ASSERT_EQ(m->form->objectType, PlayerElephantForm::kObjectType);
    ASSERT_TRUE(m->StartTransformation(kForm_Mermaid));
    EXPECT_EQ(m->fadeFrames, 8);
    for (int i = 0; i < 80 && PlayerLiveForm != kForm_Mermaid; ++i) m->Update(), m->PostUpdate();
    ASSERT_EQ(m->form->objectType, PlayerMermaidForm::kObjectType);
    for (int i = 0; i < 80 && m->form->state == 34; ++i) m->Update(), m->PostUpdate();
    EXPECT_EQ(m->form->state, 23);
    PlayerLiveForm = PlayerTargetForm = 0;
}

// ---- costumes whose files cannot be worn ----

constexpr const char* kSummerSheet = "summer_tavinka.anm";
constexpr const char* kSummerPalette = "_goddess_palette.scn";

// One way of spoiling one of the heroine's files (none: all whole); a file edited to nothing is left out.
struct HeroineFilesBreak {
    const char* what;
    const char* file;
    std::function<void(std::vector<uint8_t>& bytes)> edit;
};

// The heroine's files of the demo data, one of them spoiled, served by a resource manager, and a layer
// for what she leaves behind that goes before the files do.
struct HeroineFiles {
    explicit HeroineFiles(const HeroineFilesBreak& broken) {
        static const auto kFiles = demo_heroine::Files();
        for (auto [name, bytes] : kFiles) {
            if (broken.file && name == broken.file) broken.edit(bytes);
            if (!bytes.empty()) resources.Add(name, bytes);
        }
    }
    sprite_test::ResourceService resources;
    TestLayer layer;
};

const HeroineFilesBreak kWhole = {"whole", nullptr, {}};
const HeroineFilesBreak kSheetZeroed = {"sheet zeroed", kSummerSheet,
                                        [](std::vector<uint8_t>& b) { std::fill(b.begin(), b.end(), 0); }};
const HeroineFilesBreak kSheetCut = {"sheet cut in half", kSummerSheet,
                                     [](std::vector<uint8_t>& b) { b.resize(b.size() / 2); }};

uint32_t SlotCostumeWord() {
    return GameData::Get().CostumeWord();
}

// The sheet she is drawn with holds every frame set her clips show in the costume she wears.
void ExpectDrawnWhole(const PlayerHumanForm& her) {
    ASSERT_NE(her.sprite, nullptr);
    EXPECT_GE(her.sprite->GetFrameCount(), PlayerHumanClips::FrameSetsShown(her.costume));
    EXPECT_GT(her.sprite->GetFrameCount(), 0u);
}

using CostumeFilesTest = PlayerFormsTest;

// With the summer costume's sheet or palette spoiled, the wardrobe's swap leaves her, her choice and the
// slot in her own dress, in the human form and out of it; a slot saved in the summer costume builds her
// in her own dress and says so in the slot. With whole files the same steps put the costume on.
TEST_F(CostumeFilesTest, ASummerCostumeThatCannotBeWornIsNeitherPutOnNorBuiltFromTheSlot) {
    const auto shortOfOne = [](std::vector<uint8_t>& b) {
        const uint16_t count = uint16_t(PlayerHumanClips::FrameSetsShown(1) - 1);
        std::memcpy(b.data() + 6, &count, 2);
    };
    const HeroineFilesBreak cases[] = {
        kWhole,
        kSheetZeroed,
        kSheetCut,
        {"sheet one frame set short", kSummerSheet, shortOfOne},
        {"sheet missing", kSummerSheet, [](std::vector<uint8_t>& b) { b.clear(); }},
        {"palette cut in half", kSummerPalette, [](std::vector<uint8_t>& b) { b.resize(b.size() / 2); }},
    };
    for (const HeroineFilesBreak& c : cases) {
        SCOPED_TRACE(c.what);
        const uint8_t worn = c.file ? 0 : 1;
        HeroineFiles files(c);
        PlayerLiveForm = PlayerTargetForm = 0;
        GameData::Get().SetCostumeWord(0);
        {
            auto m = MakeOn(files.layer);
            auto& her = static_cast<PlayerHumanForm&>(*m->form);
            m->SetCostume(1);
            EXPECT_EQ(her.costume, worn);
            EXPECT_EQ(m->costume, worn);
            EXPECT_EQ(SlotCostumeWord(), worn);
            EXPECT_EQ(m->WearsSummerCostume(), worn == 1);
            ExpectDrawnWhole(her);
            // Chosen out of the human form, the costume is kept only when she could wear it.
            m->SetCostume(0);
            m->CreateForm(kForm_Monkey);
            m->SetCostume(1);
            EXPECT_EQ(m->costume, worn);
            m->CreateForm(kForm_Human);
            EXPECT_EQ(static_cast<PlayerHumanForm&>(*m->form).costume, worn);
        }
        PlayerLiveForm = PlayerTargetForm = 0;
        GameData::Get().SetCostumeWord(1);
        auto m = MakeOn(files.layer);
        auto& her = static_cast<PlayerHumanForm&>(*m->form);
        EXPECT_EQ(her.costume, worn);
        EXPECT_EQ(m->costume, worn);
        EXPECT_EQ(SlotCostumeWord(), worn) << "the slot says the dress she wears";
        ExpectDrawnWhole(her);
    }
}

// Each suite below runs in its own program: the once-per-costume record lives for the process.
class CostumeLogTest : public PlayerFormsTest {
protected:
    // A slot in the summer costume over the broken files, two swaps and a new human form: she wears her
    // own dress, one line names file and one says refusal.
    void DressOver(const HeroineFilesBreak& broken, const char* file, const char* refusal) {
        HeroineFiles files(broken);
        GameData::Get().SetCostumeWord(1);
        auto m = MakeOn(files.layer);
        for (int i = 0; i < 2; ++i) m->SetCostume(1);
        m->CreateForm(kForm_Human);
        EXPECT_EQ(static_cast<PlayerHumanForm&>(*m->form).costume, 0);
        int refusals = 0;
        for (const std::string& line : log.Lines()) {
            if (line.find(file) != std::string::npos) naming.push_back(line);
            refusals += line.find(refusal) != std::string::npos;
        }
        EXPECT_EQ(naming.size(), 1u) << broken.what;
        EXPECT_EQ(refusals, 1) << refusal;
    }
    std::vector<std::string> naming;
};

// A zeroed summer sheet loads as a sheet of no frame sets: the sheet's check names it and the costume
// refuses it.
using ZeroedSummerSheetTest = CostumeLogTest;
TEST_F(ZeroedSummerSheetTest, IsNamedInOneLineHoweverOftenSheIsDressed) {
    DressOver(kSheetZeroed, kSummerSheet, "costume 1 cannot be worn: its sheet holds no frame sets");
    ASSERT_FALSE(naming.empty());
    EXPECT_NE(naming[0].find("sheet summer_tavinka.anm holds no frame sets"), std::string::npos) << naming[0];
}

// A summer sheet cut in half is refused by its loader, which names it; the costume's own line says
// what follows without naming the file again, once.
using CutSummerSheetTest = CostumeLogTest;
TEST_F(CutSummerSheetTest, IsNamedInOneLineAndTheCostumeRefusedInAnother) {
    DressOver(kSheetCut, kSummerSheet, "costume 1 cannot be worn: its sheet was refused");
}

// A summer palette cut in half is refused by its loader, which names it once however often she is
// dressed; the costume's own line says the palette was refused, once.
using CutSummerPaletteTest = CostumeLogTest;
TEST_F(CutSummerPaletteTest, IsNamedInOneLineAndTheCostumeRefusedInAnother) {
    DressOver(
        {"palette cut in half", kSummerPalette, [](std::vector<uint8_t>& b) { b.resize(b.size() / 2); }},
        kSummerPalette, "costume 1 cannot be worn: its palette was refused");
}

} // namespace player_forms_test
