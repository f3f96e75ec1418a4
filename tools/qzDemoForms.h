// The demo data's animal forms: "monkey.anm", "elephant.anm", "mermaid.anm" and the bubble shot
// "player_bubble.anm", 4-bit sheets drawn facing right with their origin at the middle of the feet (the
// bubble's at its centre), a frame set for every frame the forms' clips show, and the colours they take
// in rows of the master palette (the bubble's in a row of the enemy palette).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace demo_forms {

// What a frame shows; the clips name their frames by these runs.
enum class Pose : uint8_t {
    // Monkey.
    kMonkeyLeap,
    kMonkeyHurt,
    kMonkeyIdle,
    kMonkeyAir,
    kMonkeyLand,
    kMonkeyClimb,
    kMonkeyHang,
    kMonkeyRun,
    kMonkeyWalk,
    kMonkeyWallClimb,
    kMonkeyWallCling,
    kMonkeyWallLean,
    // Elephant.
    kElephantStomp,
    kElephantStompImpact,
    kElephantCharge,
    kElephantHurt,
    kElephantIdle,
    kElephantJump,
    kElephantApex,
    kElephantFall,
    kElephantLand,
    kElephantWalk,
    // Mermaid.
    kMermaidRam,
    kMermaidDive,
    kMermaidHurt,
    kMermaidIdle,
    kMermaidRest,
    kMermaidLeap,
    kMermaidTouchDown,
    kMermaidLand,
    kMermaidFlop,
    kMermaidSwim,
    kMermaidSwimDown,
    kMermaidSwimUp,
    // Bubble.
    kBubble,
};

// A run of frames showing one pose, first to last included.
struct PoseRun {
    uint32_t first, last;
    Pose pose;
};

struct Box {
    int16_t left, right, top, bottom; // pixels relative to the origin; all 0: no box
};

struct SheetInfo {
    const char* name;
    uint32_t frames;
    const char* palette; // the scene it is drawn with
    uint32_t width, height;
    int16_t left, top; // the drawing's top-left corner relative to the origin
    std::vector<PoseRun> runs;
};

// Palette rows: the monkey takes row 0 (inks the heroine leaves free) and row 1 for its wall leap, the
// mermaid row 2, the elephant row 3 (inks the dust and rubble leave free), the bubble row 6 of the enemy
// palette.
constexpr uint32_t kMonkeyRow = 0, kMonkeyLeapRow = 1, kMermaidRow = 2, kElephantRow = 3, kBubbleRow = 6;

// Box 0 against the tiles and box 1 where she can be hit, the same in every frame of a form.
constexpr Box kMonkeyBody = {-6, 6, -18, 0};
constexpr Box kMonkeyHit = {-7, 7, -20, 0};
constexpr Box kElephantBody = {-14, 14, -32, 0};
constexpr Box kElephantHit = {-16, 16, -34, 0};
constexpr Box kMermaidBody = {-8, 8, -20, 0};
constexpr Box kMermaidHit = {-12, 12, -22, 0};
constexpr Box kBubbleBody = {-4, 4, -4, 4};
// Box 2, the attacks: the elephant's head and trunk in the charge frames, under her feet in the stomp
// frames; the mermaid's head in the ram frames; the bubble itself.
constexpr Box kElephantCharge = {8, 30, -30, -6};
constexpr Box kElephantStompBox = {-18, 18, -8, 2};
constexpr Box kMermaidRamBox = {4, 24, -18, -2};
constexpr Box kBubbleHit = {-6, 6, -6, 6};

// Every sheet, in a fixed order.
const std::vector<SheetInfo>& Sheets();
// The sheet of name, none when there is no such sheet.
const SheetInfo* FindSheet(const std::string& name);
// The pose a frame shows (the sheet's first pose for a frame outside it).
Pose PoseOfFrame(const SheetInfo& sheet, uint32_t frame);
// The palette row a frame is drawn with.
uint32_t FrameRow(const SheetInfo& sheet, uint32_t frame);
// Collision box b (0 to 2) of a frame.
Box FrameBox(const SheetInfo& sheet, uint32_t frame, uint32_t b);
// width x height palette indices (0..15) of a frame, rows top first; empty for a frame outside it.
std::vector<uint8_t> FramePixels(const SheetInfo& sheet, uint32_t frame);
std::vector<uint8_t> MakeSheet(const SheetInfo& sheet);

// Sets the forms' colours into rows 0 to 3 of the master sprite palette (15-bit, 256 entries): inks 9
// to 15 of row 0, rows 1 and 2, inks 4, 5 and 9 to 15 of row 3.
void AddColors(std::vector<uint16_t>& master);
// Sets the bubble's colours into row kBubbleRow of the enemy palette.
void AddEnemyColors(std::vector<uint16_t>& enemy);

// (asset name, bytes): every sheet.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Files();

} // namespace demo_forms
