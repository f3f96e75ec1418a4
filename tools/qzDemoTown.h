// The demo data's town, "brindleport0_0.scn" (the start of area 16): one playfield layer,
// "brindleport_pf1.lyr", two blocks of cobbled street, then the square and the save house, between two
// house walls, over its own tile set ("brindleport_pf.ts4", colours in "brindleport_pf_pal.scn") and
// the cave's tile types. Two wooden signs stand on the street, drawn in the tiles. The layer's script
// waits for the interact press in front of either: the harbour sign starts script 10
// ("brindleport_pf1_s10.lyr"), a conversation that ends in a yes/no question and branches into one of
// two answers; the notice board starts script 12, a one-page conversation. Walking into the square
// starts script 11, a cutscene: her control locked under the letterbox, the camera panning to a crate,
// a fade to black and back to new music, a bubble floating down to her, the crate bursting, a talk and
// the camera back to her. Walking into the save house starts script 13: Return at its crystal saves.
// Its texts, with their speakers and portraits, are the conversation sections below, in the demo's
// string table. The cellar of the house at the street's west end lies past the street's east wall in the
// layer (below), with the item talk of the key it holds; the harbour past the cellar's back room. The
// square's people and creatures, and the uncle's talk (script 15), are listed further down.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct qzLocTextSource;

namespace demo_town {

constexpr uint32_t kArea = 16;
constexpr const char* kSceneName = "brindleport0_0.scn";
constexpr const char* kLayerName = "brindleport_pf1.lyr";
// Script layers are found by the playfield's name without ".lyr" and the script id.
constexpr uint8_t kSignScript = 10, kSquareScript = 11, kNoticeScript = 12, kSaveScript = 13;
constexpr const char* kSignScriptName = "brindleport_pf1_s10.lyr";
constexpr const char* kSquareScriptName = "brindleport_pf1_s11.lyr";
constexpr const char* kNoticeScriptName = "brindleport_pf1_s12.lyr";
constexpr const char* kSaveScriptName = "brindleport_pf1_s13.lyr";

constexpr int kFloorRow = 12; // the street's top row; she stands at y = 191
constexpr int kLeftWall = 0;  // columns of the house walls that close the street
constexpr int kRightWall = 63;
constexpr int kSignColumn = 8; // the harbour sign: board over columns 8 and 9, rows 10 and 11
constexpr int kNoticeColumn = 20;
constexpr int kSquareLeft = 32, kSquareRight = 47; // the square: block 2, no house fronts
constexpr int kCrystalColumn = 54;                 // the crystal, rows 10 and 11, in the save house

// The 16-byte rects of the layer, in pixels, inclusive: door 0 (where the area starts her, left of the
// sign), the script rects in front of the two signs, door 3 (on the street short of the square), then
// the square's entry, the save house, the crystal, and door 7 (before the crystal). Script rects are markers,
// so the level takes none of them for a door.
struct Rect {
    uint16_t left, top, right, bottom;
};
constexpr Rect kStart = {88, 144, 103, 191};
constexpr uint8_t kSignRect = 1, kNoticeRect = 2, kBeforeSquareDoor = 3, kSquareRect = 4, kHouseRect = 5,
                  kCrystalRect = 6, kAtCrystalDoor = 7;
constexpr Rect kSignArea = {120, 144, 167, 191};
constexpr Rect kNoticeArea = {312, 144, 359, 191};
constexpr Rect kBeforeSquare = {440, 144, 455, 191};
constexpr Rect kSquareEntry = {528, 144, 559, 191};
constexpr Rect kHouseArea = {784, 144, 1007, 191};
constexpr Rect kCrystalArea = {856, 144, 887, 191};
constexpr Rect kAtCrystal = {864, 144, 879, 191};

// The cellar under the house at the street's west end: blocks 4 and 5 of the layer (room 2), closed by
// walls at both ends, and the back room behind its locked lab doorway, block 6 (room 3). Up at the house's
// plank door (door 8) takes her down to door 10; Up at the cellar's own door (door 9) back up to door 0.
// From door 10 eastwards: a small chest holding a key, a small jug and a great one, a column of whip
// blocks hanging under a wall across the way, and the doorway, whose passage (door 11) leads to door 12
// in the back room. The cellar's floor is the street's row.
constexpr int kStreetBlocks = 4, kLayerBlocks = 10;
constexpr int kCellarLeft = 64, kCellarRight = 95; // columns of the walls that close the cellar
constexpr int kBackRoomRight = 111;                // the wall that ends the back room
constexpr int32_t kCellarRoom = 2, kBackRoom = 3;
constexpr uint8_t kHouseDoor = 8, kCellarExit = 9, kCellarStart = 10, kPassage = 11, kBackArrival = 12;
constexpr Rect kHouseDoorArea = {64, 144, 79, 191}; // the plank door of the house at columns 2-6
constexpr Rect kCellarExitArea = {1040, 144, 1055, 191};
constexpr Rect kCellarStartArea = {1064, 144, 1079, 191};
constexpr Rect kPassageArea = {1472, 144, 1487, 191};
constexpr uint16_t kDoorModeWalkInOnly = 2; // the touch test skips a door of this mode
constexpr Rect kBackArrivalArea = {1560, 144, 1575, 191};
constexpr int kCellarExitColumn = 65; // its plank door, rows 10 and 11
// The taken flags of the chest's key and the doorway: list 1, these indices.
constexpr uint8_t kCellarFlagList = 1, kKeyFlagIndex = 6, kDoorFlagIndex = 7;
// The chest: type 91 (small), contents kind 4 (a key), one of it; placed above the floor, it falls.
constexpr uint16_t kChestType = 91;
constexpr uint8_t kChestContentsKey = 4;
constexpr int16_t kChestX = 1096, kChestY = 176;
// The jugs stand on the floor (their origin is the bottom row): a small one (kind 2, type 166) holding
// one gem of its size, and a great one (kind 5, type 167) left to its own drops, twelve in gems.
constexpr uint16_t kSmallJugType = 166, kGreatJugType = 167;
constexpr uint8_t kJugDropGems = 1;
constexpr int16_t kSmallJugX = 1136, kGreatJugX = 1184, kJugY = kFloorRow * 16 - 1;
// Two whip blocks (type 138, the plain grey frame) in column 78 under a wall that hangs from the ceiling
// down to row 8: both in reach of her lash from the floor (16 to 45 px above her feet), with a gap under
// the lower one too low for her. Broken, they leave 48 px under the wall, room enough for her.
constexpr uint16_t kWhipBlockType = 138;
constexpr int kHangingWallColumn = 78, kHangingWallBottomRow = 8;
constexpr int16_t kWhipBlockX = kHangingWallColumn * 16 + 8;
inline constexpr int16_t kWhipBlockYs[] = {kFloorRow * 16 - 30, kFloorRow * 16 - 14};
// The lab doorway (type 102) standing on the floor in front of the east wall: script object id 30, so
// its state is mirrored in the level bytes (bank 1, entry 30); locked until her key opens it; its
// walk-in takes the passage.
constexpr uint16_t kDoorwayType = 102;
constexpr uint8_t kDoorwayId = 30, kDoorwayLocked = 20;
constexpr int16_t kDoorwayX = 1480, kDoorwayY = kFloorRow * 16 - 1;
// The item talk the key's presentation starts.
constexpr uint16_t kKeyConversation = 700;
// The back room's treasure, eastwards from door 12: a small jug holding a bottle of magic, a small chest
// holding a magic jam and one holding the first half of a key, both short of the shop; west of door 12,
// on the stair, a small chest of beans. Their taken flags are in the cellar's list.
constexpr uint8_t kJugDropMagic = 4;
constexpr int16_t kMagicJugX = 1600;
constexpr uint8_t kChestContentsJam = 5, kChestContentsBeans = 6, kChestContentsHalfKey = 8;
constexpr uint8_t kJamFlagIndex = 8, kHalfKeyFlagIndex = 9, kBeansFlagIndex = 10;
constexpr int16_t kJamChestX = 1640, kHalfKeyChestX = 1664, kBeansChestX = 1544;
// The item talks the jam's, the half key's and the beans' presentations start.
constexpr uint16_t kJamConversation = 10000, kHalfKeyConversation = 10034, kBeansConversation = 10030;

// The harbour: blocks 7 to 9 of the layer (room 4), between the harbour wall (column 112) and the sea
// wall (159). Up at the harbour gate on the street (door 13) takes her to door 15 on the quay; Up at the
// quay's own door (door 14) back to door 16 beside the gate. Eastwards from door 15: the doorway, then a
// track lift whose home is level with the quay and whose button lies on it, climbing beside the pier
// house to its roof (the ledge); past the ledge, the lower quay with a blade circling a loop and the
// seal and a mine; the water with a raft plying across it; the far quay with a low mine. Bells ring over
// the doorway, the surf sounds over the water. Walking onto the quay starts script 14: when she stands on
// the button it writes the doorway's state entry (opening); once she is past the blade it arms the seal.
constexpr int kHarbourLeft = 112, kHarbourRight = 159; // columns of its walls
constexpr int32_t kHarbourRoom = 4;
constexpr uint8_t kHarbourGate = 13, kHarbourExit = 14, kHarbourStart = 15, kGateArrival = 16,
                  kHarbourRect = 17, kButtonRect = 18, kHarbourPassage = 19, kPastBladeRect = 20;
constexpr int kGateColumn = 17, kHarbourExitColumn = 113;
constexpr Rect kHarbourGateArea = {272, 144, 287, 191};
constexpr Rect kHarbourExitArea = {1808, 144, 1823, 191};
constexpr Rect kHarbourStartArea = {1840, 144, 1855, 191};
constexpr Rect kGateArrivalArea = {240, 144, 255, 191};
constexpr Rect kHarbourArea = {1824, 0, 2543, 255};
constexpr Rect kButtonArea = {1936, 144, 1967, 191}; // the lift's width at home
constexpr Rect kHarbourPassageArea = {1872, 144, 1887, 191};
constexpr Rect kPastBladeArea = {2128, 0, 2175, 255}; // the lower quay's end, the seal in view
constexpr uint8_t kHarbourScript = 14;
constexpr const char* kHarbourScriptName = "brindleport_pf1_s14.lyr";
// The lift's track: a corner (type 19, the lift's top on its top edge) in the quay's row at column 121,
// path cells up column 121 and a corner in row 7, level with the roof of the pier house (columns 123 to
// 127, rows 7 to 11). The lift rides 1 px a frame, raising room-flag entry 2 when home; the button
// raises entry 1 and comes back up when entry 2 is seen.
constexpr uint8_t kPathPlain = 15, kPathBottomLeft = 16, kPathBottomRight = 18, kPathTopLeft = 19,
                  kPathTopRight = 21; // corners: where on the cell's edge the traveller's box sits
constexpr uint16_t kButtonType = 227, kTrackType = 177;
constexpr int kTrackColumn = 121, kTrackTopRow = 7;
constexpr int kPierLeft = 123, kPierRight = 127, kLowerQuayLeft = 128;
constexpr int16_t kTrackX = kTrackColumn * 16 + 16,
                  kTrackY = kFloorRow * 16 + 8; // the lift's box on the cell
constexpr int16_t kTrackTopY = kTrackTopRow * 16 + 8;
constexpr uint16_t kTrackSpeed = 1; // whole pixels a frame
constexpr int16_t kButtonX = kTrackX, kButtonY = kFloorRow * 16 - 1;
constexpr uint8_t kLiftFlag = 1, kLiftHomeFlag = 2;
// The blade (type 126) circles a loop of path cells three rows high over columns 130 to 132 on the lower
// quay, 2 px a frame.
constexpr uint16_t kBladeType = 126;
constexpr int kBladeLeft = 130, kBladeRight = 132, kBladeTopRow = 9;
constexpr int16_t kBladeX = kBladeLeft * 16 + 8, kBladeY = kFloorRow * 16;
constexpr uint16_t kBladeSpeed = 200;
// The seal (type 84, script object id 50) floats over the lower quay's end; the script arms it.
constexpr uint16_t kSealType = 84;
constexpr uint8_t kSealId = 50, kSealArmed = 1, kKeepFacing = 2;
constexpr int16_t kSealX = 2160, kSealY = 180;
// The water from column 136 to 147, under a raft (type 172) that plies a line of path cells in the
// quay's row from one side to the other, 1 px a frame.
constexpr uint16_t kRaftType = 172;
constexpr int kWaterLeft = 136, kWaterRight = 147;
constexpr int16_t kRaftX = kWaterLeft * 16 + 16, kRaftY = kFloorRow * 16 + 8;
constexpr uint16_t kRaftSpeed = 100;
// The doorway (type 102, script object id 51) between the quay's door and the lift, in the first view:
// closed, opened through its state entry; its walk-in takes the passage back to the street.
constexpr uint8_t kHarbourDoorwayId = 51, kDoorwayClosed = 19, kDoorwayOpening = 21;
constexpr int16_t kHarbourDoorwayX = 1880, kHarbourDoorwayY = kFloorRow * 16 - 1;
// The mine (type 44) floats over the lower quay's end by the water, just past the seal: clear of her head
// as she walks under it, within a jump's reach. Flipped (byte 6 bit 4), its blast knocks her to the left,
// away from the water.
constexpr uint16_t kMineType = 44;
constexpr int16_t kMineX = 2168, kMineY = 150;
constexpr uint8_t kMineFlipped = 0x10;
// A second mine floats low over the far quay, level with her whip as she stands (its box over rows 161
// to 175): she can lash it from the side without touching it. Not flipped, its blast knocks her right.
constexpr int16_t kLowMineX = 2496, kLowMineY = kFloorRow * 16 - 16;
// The bells (type 2, a periodic ambience) over the doorway; the surf (type 5, a loop) over the water.
constexpr uint16_t kBellsType = 2, kSurfType = 5;
constexpr int16_t kBellsX = 1880, kBellsY = 96, kSurfX = 2200, kSurfY = 216;

// The square's cutscene: the crate the camera pans to (a camera box, type 17, placed on the street)
// and the bubble of script 11's layer (type 200), by their script object ids.
constexpr uint16_t kCameraBoxType = 17, kBubbleType = 200;
constexpr uint8_t kCameraBoxId = 40, kBubbleId = 41;
constexpr int16_t kCameraBoxX = 704, kCameraBoxY = 176;
constexpr int16_t kBubbleX = 624, kBubbleY = 112;
constexpr uint8_t kExplodeState = 18;
constexpr uint8_t kSquareMusic = 12; // the area track the cutscene switches to
constexpr uint8_t kDarkLevel = 31;   // the overlay's level at the end of the fade to black
constexpr uint16_t kFadeFrames = 31;
// The pan: acceleration (units a frame, per frame) and start speed (units a frame).
constexpr uint8_t kPanAcceleration = 128;
constexpr uint16_t kPanSpeed = 4096;
constexpr uint16_t kBubbleSpeed = 8192; // 2 px a frame

// The square's people and creatures. Door 21, a marker east of the square's entry (clear of the
// cutscene's rect), is where a save may stand her. Eastwards: two boys (type 54) wandering about their
// homes, the second in the alternative shirt (byte 4 = 1); the puppy (type 61, byte 3 = 1: shown while
// list 3 bit 4 is set); a shed whose low roof two gulls (type 66) perch on; the uncle (type 71, script
// object id 42), whose rect (22) starts script 15 as she comes near; and the guard (type 65) standing
// in front of the gate to the save house, blocking (byte 3 = 5) until story bit 12 releases her
// (byte 5 = 5). Script 15 waits for Return beside the uncle (action 214), then his talk.
constexpr uint8_t kSquareArrival = 21, kUncleRect = 22;
constexpr Rect kSquareArrivalArea = {576, 144, 591, 191};
constexpr Rect kUncleArea = {672, 144, 767, 191};
constexpr uint16_t kBoyType = 54, kPuppyType = 61, kGullType = 66, kUncleType = 71, kGuardType = 65;
inline constexpr int16_t kBoyXs[] = {616, 664};
constexpr int16_t kPuppyX = 640;
constexpr uint8_t kPuppyShownList = 3, kPuppyShownBit = 4;
constexpr int kShedLeft = 42, kShedRight = 44, kShedRoofRow = 10; // the roof tiles are scenery
inline constexpr int16_t kGullXs[] = {684, 704};
constexpr int16_t kGullY = kShedRoofRow * 16 - 1;
constexpr uint8_t kUncleId = 42;
constexpr int16_t kUncleX = 720;
constexpr int kSquareGateColumn = 48; // the arch between the square and the save house
constexpr int16_t kGuardX = 760;
constexpr uint8_t kBlockerRule = 5, kReleasedByStory = 5, kReleaseStoryBit = 12;
constexpr uint8_t kUncleScript = 15;
constexpr const char* kUncleScriptName = "brindleport_pf1_s15.lyr";
constexpr uint8_t kUncleReach = 24, kUncleReachUp = 40; // half width and height of 214's box
constexpr uint16_t kUncleConversation = 5150;
// What the uncle takes once his talk is closed: the coffee beans, whose giving shows a banner.
constexpr uint8_t kUncleTakenItem = 29;
constexpr const char* kUncleTakenText = "Gave the COFFEE BEANS!";
constexpr const char* kUnclePortrait = "quillo_normal";
// Under the save house's eaves a drip (type 95); on its roof a weathervane (type 134); over its door an
// Up prompt (type 16, byte 10 = 8: never retired), shown while she stands within 10 px of it.
constexpr uint16_t kDripType = 95, kWeathervaneType = 134, kUpPromptType = 16;
constexpr int16_t kDripX = 808, kDripY = 64;
constexpr int16_t kWeathervaneX = 920, kWeathervaneY = 47;
constexpr int16_t kUpPromptX = 840, kUpPromptY = 140;
constexpr uint8_t kPromptNeverRetired = 8;
// Two fish (type 62) in the harbour's water, under the raft's line.
constexpr uint16_t kFishType = 62;
inline constexpr int16_t kFishXs[] = {2240, 2304};
constexpr int16_t kFishY = 232;

// The way back to the cave: Up at the street's west end, left of the house's door (door 23), leads to
// the cave's marker beside its own town door; the cave's town door brings her to door 0. The shop stands
// in the cellar's back room: a shopkeeper (a townsfolk boy) by its far wall, and Return in his rect
// (24) opens the shop (script 16), again at every press.
constexpr uint8_t kStartDoor = 0, kCaveDoor = 23, kShopRect = 24;
constexpr Rect kCaveDoorArea = {16, 144, 47, 191};
constexpr Rect kShopArea = {1680, 144, 1743, 191};
constexpr int16_t kShopkeeperX = 1720;
constexpr uint8_t kShopScript = 16;
// The back room's stair (door 30, Up) at its west end, left of where the passage lands her, leads back
// up to the street short of the square (door 3).
constexpr uint8_t kBackRoomExit = 30;
constexpr Rect kBackRoomExitArea = {1536, 144, 1551, 191};
// The square's cutscene ends by setting this story bit (list 4), which releases the guard.
constexpr uint8_t kSquareStoryList = 4;
constexpr const char* kShopScriptName = "brindleport_pf1_s16.lyr";

// Conversations: the sign's question (a page, then the yes/no page), the two answers and the notice.
constexpr uint16_t kSignConversation = 5100;
constexpr uint16_t kYesConversation = 5110;
constexpr uint16_t kNoConversation = 5120;
constexpr uint16_t kNoticeConversation = 5130;
constexpr uint16_t kSquareConversation = 5140;
// Key frames of script 10: the question in 0, the answers in these.
constexpr uint8_t kYesKeyFrame = 1, kNoKeyFrame = 2;
// An answer's conversation jumps here whatever was answered: no key frame follows, the script ends.
constexpr uint8_t kEndKeyFrame = 255;

// The portraits' names in the conversations and the textures they stand for.
constexpr const char* kHeroinePortrait = "tavinka_normal";
constexpr const char* kHarbourPortrait = "mayor_normal";

// One page of a conversation.
struct Page {
    uint16_t section;
    const char* text;
    uint8_t speaker;
    const char* left; // portrait names, or null
    const char* right;
    bool leftNew, rightNew;
    uint8_t yesNo; // 0 a text page; 1 a question whose first answer is "no", 2 one whose first is "yes"
};
// Every page of the town's conversations, in section order; each conversation ends with a section
// marked "ConversationEnd" after its last page.
const std::vector<Page>& Pages();
// The section after each conversation's last page.
const std::vector<uint16_t>& Ends();

// Adds the conversations' sections to a string table: the text in "English", the page keys in their
// columns ("Speaker", "IsYesNo", the portraits and their new-character flags), and after each
// conversation's last page a section marked "ConversationEnd".
void AddConversations(qzLocTextSource& source);
// The demo's string table ("tavinkatext.loctext") with the conversations added.
std::vector<uint8_t> StringTable();

// (asset name, bytes) for each file.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Files();

} // namespace demo_town
