// The demo makers write into one global pak, so no two of them may write a file of the same name (the
// second would silently replace the first).
#include <gtest/gtest.h>

#include "tests/support/DemoFileBytes.h"
#include "tools/qzDemoBlocks.h"
#include "tools/qzDemoBosses.h"
#include "tools/qzDemoChests.h"
#include "tools/qzDemoDialogue.h"
#include "tools/qzDemoDoors.h"
#include "tools/qzDemoEffects.h"
#include "tools/qzDemoEyeballs.h"
#include "tools/qzDemoForms.h"
#include "tools/qzDemoHeroine.h"
#include "tools/qzDemoItems.h"
#include "tools/qzDemoJugs.h"
#include "tools/qzDemoLevel.h"
#include "tools/qzDemoPickups.h"
#include "tools/qzDemoPlacedArt.h"
#include "tools/qzDemoScriptObjects.h"
#include "tools/qzDemoSpells.h"
#include "tools/qzDemoTimedRoom.h"
#include "tools/qzDemoTown.h"
#include "tools/qzDemoWarpRooms.h"
#include "tools/qzDemoWidgets.h"

TEST(DemoDataNamesTest, EveryMakersFilesHaveNamesOfTheirOwn) {
    const auto files = demo_bytes::FilesByName(
        {demo_level::Files, demo_town::Files, demo_dialogue::Files, demo_heroine::Files, demo_effects::Files,
         demo_spells::Files, demo_pickups::Files, demo_forms::Files, demo_script_objects::Files,
         demo_items::Files, demo_items::Palettes, demo_jugs::Files, demo_chests::Files, demo_doors::Files,
         demo_eyeballs::Files, demo_blocks::Files, demo_widgets::Files, demo_bosses::Files, demo_placed_art::Files,
         demo_warp_rooms::Files, demo_timed_room::Files});
    EXPECT_GT(files.size(), 40u);
}
