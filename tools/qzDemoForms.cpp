#include "tools/qzDemoForms.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>

#include "tools/qzDemoEffects.h"
#include "tools/qzFindNamed.h"
#include "tools/qzPaletteWriter.h"
#include "tools/qzPixelCanvas.h"
#include "tools/qzSpriteSheetWriter.h"

namespace demo_forms {

namespace {

enum Ink : uint8_t {
    // Row 0 (the heroine's own inks 1 to 8, the monkey's 9 to 15) and row 1, the same inks lit up.
    kOutline = 1,
    kFace = 2,
    kScarf = 4,
    kFur = 9,
    kFurDark = 10,
    kFurLight = 11,
    kPaw = 12,
    kEarInside = 13,
    // Row 2: the mermaid.
    kMerOutline = 1,
    kMerSkin = 2,
    kMerSkinShade = 3,
    kMerHair = 4,
    kMerHairDark = 5,
    kMerTail = 6,
    kMerTailShade = 7,
    kMerScale = 8,
    kMerFin = 9,
    kMerTop = 10,
    kMerEye = 11,
    kMerBelt = 12,
    // Row 3 (the effects keep 1 to 3 and 6 to 8): the elephant.
    kEleOutline = 4,
    kEleBody = 5,
    kEleShade = 9,
    kEleLight = 10,
    kEleTusk = 11,
    kEleEar = 12,
    kEleCloth = 13,
    kEleTrim = 14,
    kEleEye = 15,
    // Row 6 of the enemy palette: the bubble.
    kBubbleRim = 1,
    kBubbleGlint = 2,
    kBubbleShine = 3,
    kBubbleFill = 4,
};

const std::vector<SheetInfo> kSheets = {
    {"monkey.anm",
     74,
     demo_effects::kMasterPalette,
     32,
     32,
     -16,
     -32,
     {{0, 3, Pose::kMonkeyLeap},
      {4, 9, Pose::kMonkeyHurt},
      {10, 25, Pose::kMonkeyIdle},
      {26, 27, Pose::kMonkeyAir},
      {28, 32, Pose::kMonkeyLand},
      {33, 40, Pose::kMonkeyClimb},
      {41, 44, Pose::kMonkeyHang},
      {45, 54, Pose::kMonkeyRun},
      {55, 64, Pose::kMonkeyWalk},
      {65, 68, Pose::kMonkeyWallClimb},
      {69, 71, Pose::kMonkeyWallCling},
      {72, 73, Pose::kMonkeyWallLean}}},
    {"elephant.anm",
     40,
     demo_effects::kMasterPalette,
     64,
     64,
     -32,
     -64,
     // Frame 12 is no clip's: the hurt recoil's first step.
     {{0, 2, Pose::kElephantStomp},
      {3, 7, Pose::kElephantStompImpact},
      {8, 11, Pose::kElephantCharge},
      {12, 16, Pose::kElephantHurt},
      {17, 22, Pose::kElephantIdle},
      {23, 24, Pose::kElephantJump},
      {25, 25, Pose::kElephantApex},
      {26, 28, Pose::kElephantFall},
      {29, 31, Pose::kElephantLand},
      {32, 39, Pose::kElephantWalk}}},
    {"mermaid.anm",
     84,
     demo_effects::kMasterPalette,
     64,
     64,
     -32,
     -48,
     // Frame 53 is no clip's: between the fall and the landing.
     {{0, 3, Pose::kMermaidRam},
      {4, 10, Pose::kMermaidDive},
      {11, 16, Pose::kMermaidHurt},
      {17, 27, Pose::kMermaidIdle},
      {28, 35, Pose::kMermaidRest},
      {36, 52, Pose::kMermaidLeap},
      {53, 53, Pose::kMermaidTouchDown},
      {54, 58, Pose::kMermaidLand},
      {59, 65, Pose::kMermaidFlop},
      {66, 71, Pose::kMermaidSwim},
      {72, 77, Pose::kMermaidSwimDown},
      {78, 83, Pose::kMermaidSwimUp}}},
    {"player_bubble.anm", 4, demo_effects::kEnemyPalette, 16, 16, -8, -8, {{0, 3, Pose::kBubble}}},
};

constexpr double kPi = 3.14159265358979323846;

using Canvas = qzPixelCanvas;

struct P {
    double x, y;
};
P operator+(P a, P b) {
    return {a.x + b.x, a.y + b.y};
}
P operator*(P a, double k) {
    return {a.x * k, a.y * k};
}

// Every pixel within r of the segment a-b.
void Capsule(Canvas& c, P a, P b, double r, uint8_t ink) {
    const int32_t x0 = int32_t(std::floor(std::min(a.x, b.x) - r)),
                  x1 = int32_t(std::ceil(std::max(a.x, b.x) + r));
    const int32_t y0 = int32_t(std::floor(std::min(a.y, b.y) - r)),
                  y1 = int32_t(std::ceil(std::max(a.y, b.y) + r));
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) {
            double t = len2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / len2 : 0.0;
            t = std::clamp(t, 0.0, 1.0);
            if (std::hypot(x - (a.x + dx * t), y - (a.y + dy * t)) <= r) c.Put(x, y, ink);
        }
}

void Dot(Canvas& c, P a, double r, uint8_t ink) {
    Capsule(c, a, a, r, ink);
}

// An ellipse turned by angle (radians).
void Blob(Canvas& c, P m, double rx, double ry, double angle, uint8_t ink) {
    const double r = std::max(rx, ry), ca = std::cos(angle), sa = std::sin(angle);
    for (int32_t y = int32_t(m.y - r - 1); y <= int32_t(m.y + r + 1); ++y)
        for (int32_t x = int32_t(m.x - r - 1); x <= int32_t(m.x + r + 1); ++x) {
            const double u = ((x - m.x) * ca + (y - m.y) * sa) / rx,
                         v = (-(x - m.x) * sa + (y - m.y) * ca) / ry;
            if (u * u + v * v <= 1.0) c.Put(x, y, ink);
        }
}

// A limb of two segments.
void Limb(Canvas& c, P a, P b, P end, double r, uint8_t ink) {
    Capsule(c, a, b, r, ink);
    Capsule(c, b, end, r, ink);
}

// A thin curve from a through the pull of m to b.
void Curve(Canvas& c, P a, P m, P b, double r, uint8_t ink) {
    P last = a;
    for (int i = 1; i <= 12; ++i) {
        const double t = i / 12.0, u = 1 - t;
        const P p = a * (u * u) + m * (2 * u * t) + b * (t * t);
        Capsule(c, last, p, r, ink);
        last = p;
    }
}

// Every clear pixel beside a drawn one becomes outline.
void Outline(Canvas& c, uint8_t ink) {
    const std::vector<uint8_t> was = c.pixels;
    auto drawn = [&](int32_t x, int32_t y) {
        return x >= 0 && y >= 0 && x < c.w && y < c.h && was[size_t(y) * size_t(c.w) + size_t(x)] != 0;
    };
    for (int32_t y = 0; y < c.h; ++y)
        for (int32_t x = 0; x < c.w; ++x)
            if (!drawn(x, y) && (drawn(x - 1, y) || drawn(x + 1, y) || drawn(x, y - 1) || drawn(x, y + 1)))
                c.Put(x, y, ink);
}

// ---- The monkey: 32 x 32, feet on row 31, her body's middle on column 16.

struct MonkeyPose {
    P hip, neck, head;
    P elbowNear, handNear, elbowFar, handFar;
    P kneeNear, footNear, kneeFar, footFar;
    P tailPull, tailTip;
    bool eyesShut = false;
    bool lookBack = false; // the face turned away from her facing
};

void DrawMonkey(Canvas& c, const MonkeyPose& p) {
    const double look = p.lookBack ? -1.0 : 1.0;
    Curve(c, p.hip, p.tailPull, p.tailTip, 0.7, kFurDark);
    Dot(c, p.tailTip, 1.2, kFurDark);
    Limb(c, p.neck, p.elbowFar, p.handFar, 1.0, kFurDark);
    Limb(c, p.hip, p.kneeFar, p.footFar, 1.1, kFurDark);
    Dot(c, p.handFar, 1.2, kPaw);
    Dot(c, p.footFar, 1.3, kPaw);
    Capsule(c, p.hip, p.neck, 3.4, kFur);
    // The belly, toward the front of the body.
    const P mid = (p.hip + p.neck) * 0.5;
    Capsule(c, mid + P{1.2, 0.5}, mid + P{1.2, -0.5}, 1.6, kFurLight);
    Limb(c, p.hip, p.kneeNear, p.footNear, 1.2, kFur);
    Dot(c, p.footNear, 1.4, kPaw);
    Capsule(c, p.neck + P{-2.0, 0.8}, p.neck + P{2.0, 0.8}, 1.0, kScarf);
    Dot(c, p.head + P{-3.2 * look, -1.6}, 2.2, kFur);
    Dot(c, p.head + P{-3.2 * look, -1.6}, 1.0, kEarInside);
    Dot(c, p.head, 4.4, kFur);
    Blob(c, p.head + P{2.0 * look, 1.0}, 2.8, 2.3, 0.0, kFace);
    Dot(c, p.head + P{1.0 * look, -1.8}, 1.4, kFace);
    if (p.eyesShut) {
        c.Put(int32_t(p.head.x + 1.0 * look), int32_t(p.head.y - 1.0), kOutline);
        c.Put(int32_t(p.head.x + 2.0 * look), int32_t(p.head.y - 1.0), kOutline);
    } else {
        c.Put(int32_t(std::lround(p.head.x + 1.6 * look)), int32_t(p.head.y - 1.5), kOutline);
        c.Put(int32_t(std::lround(p.head.x + 1.6 * look)), int32_t(p.head.y - 0.5), kOutline);
    }
    c.Put(int32_t(std::lround(p.head.x + 3.4 * look)), int32_t(p.head.y + 1.6), kOutline); // the mouth
    Limb(c, p.neck, p.elbowNear, p.handNear, 1.1, kFur);
    Dot(c, p.handNear, 1.3, kPaw);
    Outline(c, kOutline);
}

MonkeyPose MonkeyPoseOf(Pose pose, uint32_t i, uint32_t n) {
    const double t = double(i) / n, a = 2 * kPi * t, s = std::sin(a), co = std::cos(a);
    MonkeyPose p;
    switch (pose) {
    case Pose::kMonkeyIdle: {
        const double b = 0.7 * s;
        p.hip = {15, 24.5}, p.neck = {16.5, 18 + b}, p.head = {18 + 0.4 * co, 13 + b};
        p.elbowNear = {19.5, 21.5 + b}, p.handNear = {20.5 + 1.2 * co, 26.5};
        p.elbowFar = {14, 22 + b}, p.handFar = {13.5 - 1.0 * co, 27};
        p.kneeNear = {18, 27.5}, p.footNear = {17.5, 30}, p.kneeFar = {12.5, 27.5}, p.footFar = {13, 30};
        p.tailPull = {7, 26}, p.tailTip = {6.5 + 2.0 * co, 16 + 2.0 * s};
        p.eyesShut = i == 7 || i == 8;
        break;
    }
    case Pose::kMonkeyWalk: {
        const double b = -0.9 * std::fabs(s);
        p.hip = {15, 24 + b}, p.neck = {18, 18 + b}, p.head = {20.5, 13 + b};
        p.kneeNear = {16.5 + 2.5 * s, 27 + b}, p.footNear = {16 + 4.5 * s, 30 - std::max(0.0, -co) * 1.5};
        p.kneeFar = {15.5 - 2.5 * s, 27 + b}, p.footFar = {15 - 4.5 * s, 30 - std::max(0.0, co) * 1.5};
        p.elbowNear = {20 - 2 * s, 22 + b}, p.handNear = {20.5 - 3.5 * s, 27};
        p.elbowFar = {19 + 2 * s, 22 + b}, p.handFar = {19.5 + 3.5 * s, 27};
        p.tailPull = {8, 24}, p.tailTip = {5, 17 + 1.5 * s};
        break;
    }
    case Pose::kMonkeyRun: {
        // A gallop on all fours, low and long.
        const double b = 0.8 * std::sin(2 * a), s2 = std::sin(a + kPi / 2), c2 = std::cos(a + kPi / 2);
        p.hip = {11, 22.5 + b}, p.neck = {19, 21 + b}, p.head = {23.5, 16.5 + b};
        p.kneeNear = {12 + 2 * s, 26.5}, p.footNear = {11 + 5 * s, 30 - std::max(0.0, co) * 2.5};
        p.kneeFar = {11 - 2 * s, 26.5}, p.footFar = {10 - 5 * s, 30 - std::max(0.0, -co) * 2.5};
        p.elbowNear = {21 + 2 * s2, 25.5}, p.handNear = {21 + 5 * s2, 30 - std::max(0.0, c2) * 2.5};
        p.elbowFar = {20 - 2 * s2, 25.5}, p.handFar = {20 - 5 * s2, 30 - std::max(0.0, -c2) * 2.5};
        p.tailPull = {4, 19}, p.tailTip = {2.5, 13 + 2 * s};
        break;
    }
    case Pose::kMonkeyAir: {
        const double f = double(i);
        p.hip = {15, 22}, p.neck = {16.5, 15}, p.head = {18.5, 10};
        p.elbowNear = {21, 11}, p.handNear = {23, 5.5 + 2 * f}, p.elbowFar = {12.5, 12},
        p.handFar = {11, 6.5 + 2 * f};
        p.kneeNear = {19.5, 24.5}, p.footNear = {17, 28}, p.kneeFar = {12.5, 25.5}, p.footFar = {14, 28.5};
        p.tailPull = {7, 28}, p.tailTip = {4.5, 25 - 3 * f};
        break;
    }
    case Pose::kMonkeyLand: {
        const double d = 4.0 - i; // deepest first, then up
        p.hip = {15, 25 + 0.6 * d}, p.neck = {17, 19 + d}, p.head = {19, 14 + d};
        p.kneeNear = {19.5, 27.5 - 0.2 * d}, p.footNear = {17.5, 30}, p.kneeFar = {11, 27.5},
        p.footFar = {12.5, 30};
        p.elbowNear = {21, 23 + 0.5 * d}, p.handNear = {22, 28 + 0.4 * d};
        p.elbowFar = {13, 23 + 0.5 * d}, p.handFar = {11, 28 + 0.4 * d};
        p.tailPull = {7, 26}, p.tailTip = {5, 20 + d};
        break;
    }
    case Pose::kMonkeyHurt: {
        // Thrown back, eyes shut, shaking.
        const double j = (i % 2 ? 1.0 : -1.0) * (1.0 - t);
        p.hip = {15.5, 24}, p.neck = {13.5 + j, 17.5}, p.head = {11.5 + j, 12.5 + 0.3 * i};
        p.elbowNear = {19, 15}, p.handNear = {22, 11 + j}, p.elbowFar = {10, 18}, p.handFar = {6.5, 15 - j};
        p.kneeNear = {19, 26}, p.footNear = {22, 27.5 + 0.3 * i}, p.kneeFar = {14, 27.5},
        p.footFar = {16, 30};
        p.tailPull = {11, 30}, p.tailTip = {6, 28 - j};
        p.eyesShut = true;
        break;
    }
    case Pose::kMonkeyClimb: {
        // On a rope in the middle of her column, hands over hands.
        const double u = (1 - co) / 2;
        p.hip = {13.5, 22.5 + u}, p.neck = {14.5, 14.5 + u}, p.head = {17, 10 + u};
        p.elbowNear = {18.5, 8 + 3 * u}, p.handNear = {16.5, 3 + 6 * u};
        p.elbowFar = {18.5, 11 - 3 * u}, p.handFar = {16.5, 9 - 6 * u};
        p.kneeNear = {18.5, 24 - 2 * u}, p.footNear = {16.5, 28 - 4 * u};
        p.kneeFar = {18.5, 22 + 2 * u}, p.footFar = {16.5, 24 + 4 * u};
        p.tailPull = {9, 28}, p.tailTip = {11 + 1.5 * s, 31};
        break;
    }
    case Pose::kMonkeyHang: {
        // Both hands on the rope over her head, the legs swinging.
        const double sw = 2.0 * s;
        p.hip = {15 + 0.5 * sw, 21}, p.neck = {15.5, 13}, p.head = {18.5, 10};
        p.elbowNear = {18.5, 7.5}, p.handNear = {16.5, 3.5}, p.elbowFar = {13, 8}, p.handFar = {15.5, 4.5};
        p.kneeNear = {17 + sw, 25}, p.footNear = {16 + 1.5 * sw, 29}, p.kneeFar = {13.5 + sw, 25.5};
        p.footFar = {13 + 1.5 * sw, 29.5};
        p.tailPull = {10, 27}, p.tailTip = {8 - 2 * co, 22 + s};
        break;
    }
    case Pose::kMonkeyWallClimb: {
        // Flat against a wall on her right (its face one pixel past her box), a hand and the other
        // foot reaching up in turn.
        const double u = (1 - co) / 2, v = (1 + s) / 2;
        p.hip = {17.5, 23 + u}, p.neck = {18.5, 15 + u}, p.head = {18, 10.5 + u};
        p.elbowNear = {20.5, 10 + 2 * u}, p.handNear = {22, 6 + 4 * u};
        p.elbowFar = {20.5, 13 - 2 * u}, p.handFar = {22, 9.5 - 4 * u};
        p.kneeNear = {20.5, 25 - 2 * v}, p.footNear = {22, 29 - 3 * v};
        p.kneeFar = {20.5, 23 + 2 * v}, p.footFar = {22, 26 + 3 * v};
        p.tailPull = {12, 27}, p.tailTip = {10 + 2 * co, 30};
        break;
    }
    case Pose::kMonkeyWallCling: {
        // Holding still on the wall, both hands level, breathing, the tail swaying.
        const double br = 0.5 * s;
        p.hip = {17.5, 23.5 + br}, p.neck = {18.5, 15.5 + br}, p.head = {17.5, 11 + br};
        p.elbowNear = {20.5, 12}, p.handNear = {22, 8.5}, p.elbowFar = {20, 13.5}, p.handFar = {22, 10.5};
        p.kneeNear = {20.5, 24.5}, p.footNear = {22, 28}, p.kneeFar = {20, 25.5}, p.footFar = {22, 29.5};
        p.tailPull = {11, 26}, p.tailTip = {8 + 1.5 * co, 29 - 1.5 * s};
        break;
    }
    case Pose::kMonkeyWallLean: {
        // Pushing off the wall, looking back over her shoulder.
        const double l = double(i);
        p.hip = {16.5, 24}, p.neck = {13.5 - l, 17}, p.head = {11 - l, 12.5};
        p.elbowNear = {17.5, 15}, p.handNear = {22, 14.5}, p.elbowFar = {17.5, 18}, p.handFar = {22, 18.5};
        p.kneeNear = {20, 25}, p.footNear = {22, 28}, p.kneeFar = {19, 27}, p.footFar = {21.5, 30};
        p.tailPull = {10, 29}, p.tailTip = {6 - l, 26};
        p.lookBack = true;
        break;
    }
    case Pose::kMonkeyLeap: {
        // Stretched flat out along the wall.
        const double f = s;
        p.hip = {9, 19}, p.neck = {19.5, 17}, p.head = {24.5, 15};
        p.elbowNear = {25, 18}, p.handNear = {30, 15.5 + f}, p.elbowFar = {24, 20},
        p.handFar = {29.5, 19.5 - f};
        p.kneeNear = {5, 21}, p.footNear = {1.5, 19 + f}, p.kneeFar = {6, 23}, p.footFar = {2, 24 - f};
        p.tailPull = {3, 13}, p.tailTip = {1.5 + co, 9};
        break;
    }
    default:
        break;
    }
    return p;
}

// ---- The elephant: 64 x 64, feet on row 63, the body's middle on column 32.

struct ElephantPose {
    P body;                  // the middle of the body
    double tilt = 0;         // radians, nose down positive
    P head;                  // the head's middle
    P trunk[3];              // from the head down to the tip
    double ear = 0;          // how far the ear stands out (0..1)
    P legTop[4], legFoot[4]; // near front, far front, near back, far back
    P tail;                  // the tail's tip
    bool eyeShut = false;
};

void DrawElephant(Canvas& c, const ElephantPose& p) {
    // The tail and the far legs behind.
    const P rump = p.body + P{-14.5, -3};
    Capsule(c, rump, p.tail, 0.8, kEleShade);
    Dot(c, p.tail, 1.4, kEleOutline);
    for (int leg : {1, 3}) {
        Capsule(c, p.legTop[leg], p.legFoot[leg], 3.3, kEleShade);
        Capsule(c, p.legFoot[leg] + P{1, 0}, p.legFoot[leg] + P{2.5, 0}, 0.6, kEleTusk);
    }
    Blob(c, p.body, 16, 11, p.tilt, kEleBody);
    Blob(c, p.body + P{0, 6}, 13, 4, p.tilt, kEleShade);
    // The cloth on her back, red with a gold hem.
    Blob(c, p.body + P{-2, -6}, 9, 5, p.tilt, kEleCloth);
    Capsule(c, p.body + P{-10.5, -3}, p.body + P{6.5, -3}, 0.7, kEleTrim);
    for (int leg : {0, 2}) {
        Capsule(c, p.legTop[leg], p.legFoot[leg], 3.6, kEleBody);
        Capsule(c, p.legFoot[leg] + P{0.5, 0}, p.legFoot[leg] + P{3, 0}, 0.6, kEleTusk);
    }
    // Head, trunk and tusk, then the big ear over the neck.
    Dot(c, p.head, 8.5, kEleBody);
    Dot(c, p.head + P{1, -3}, 4, kEleLight);
    Capsule(c, p.head + P{5, 1}, p.trunk[0], 3.2, kEleBody);
    Capsule(c, p.trunk[0], p.trunk[1], 2.6, kEleBody);
    Capsule(c, p.trunk[1], p.trunk[2], 2.0, kEleBody);
    Capsule(c, p.head + P{4, 5}, p.head + P{9, 7}, 1.2, kEleTusk);
    const P ear = p.head + P{-6 - 3 * p.ear, 2};
    Blob(c, ear, 5.5 + 2 * p.ear, 8, -0.2 - 0.4 * p.ear, kEleLight);
    Blob(c, ear + P{0.5, 0.5}, 3.5 + 1.5 * p.ear, 5.5, -0.2 - 0.4 * p.ear, kEleEar);
    if (p.eyeShut)
        Capsule(c, p.head + P{2, -2}, p.head + P{4, -2}, 0.4, kEleEye);
    else
        Capsule(c, p.head + P{3, -3}, p.head + P{3, -2}, 0.5, kEleEye);
    Outline(c, kEleOutline);
}

ElephantPose ElephantPoseOf(Pose pose, uint32_t i, uint32_t n) {
    const double t = double(i) / n, a = 2 * kPi * t, s = std::sin(a), co = std::cos(a);
    ElephantPose p;
    const double ground = 62;
    // Standing: the body over four straight legs.
    auto stand = [&](double lift, double spread) {
        p.body = {30, 46 - lift};
        p.head = {46, 39 - lift};
        const double xs[4] = {39, 42, 20, 23};
        for (int l = 0; l < 4; ++l) {
            const double sx = l < 2 ? spread : -spread;
            p.legTop[l] = {xs[l], 51 - lift};
            p.legFoot[l] = {xs[l] + sx, ground - std::max(0.0, lift - 2)};
        }
        p.trunk[0] = p.head + P{9, 5}, p.trunk[1] = p.head + P{10, 12}, p.trunk[2] = p.head + P{8, 17};
        p.tail = p.body + P{-18, 6};
    };
    switch (pose) {
    case Pose::kElephantIdle:
        stand(0.5 * s, 0);
        p.ear = 0.5 + 0.5 * s;
        p.trunk[1] = p.trunk[1] + P{co, 0}, p.trunk[2] = p.trunk[2] + P{2 * co, -std::fabs(s)};
        p.tail = p.tail + P{co, 0};
        break;
    case Pose::kElephantWalk: {
        stand(0.6 * std::fabs(s), 0);
        const double step[4] = {4 * s, -4 * s, -4 * s, 4 * s};
        for (int l = 0; l < 4; ++l) {
            p.legFoot[l].x += step[l];
            p.legFoot[l].y -= std::max(0.0, (l == 0 || l == 3 ? co : -co)) * 2;
        }
        p.trunk[2] = p.trunk[2] + P{2 * s, 0};
        p.ear = 0.3 + 0.2 * co;
        break;
    }
    case Pose::kElephantCharge: {
        // Head down, trunk and tusks forward, ears back, galloping.
        stand(0, 0);
        p.tilt = 0.12;
        p.head = {48, 44};
        p.trunk[0] = {57, 45}, p.trunk[1] = {61, 44 + s}, p.trunk[2] = {62.5, 41 + 2 * s};
        for (int l = 0; l < 4; ++l) {
            const double ph = l == 0 || l == 3 ? s : -s;
            p.legFoot[l].x += 5 * ph;
            p.legFoot[l].y -= std::max(0.0, ph) * 3;
        }
        p.ear = 0;
        p.tail = p.body + P{-20, -3 + co};
        break;
    }
    case Pose::kElephantStomp: {
        // In the air, legs straight down together to stamp.
        stand(10, 0);
        for (int l = 0; l < 4; ++l) p.legFoot[l] = p.legTop[l] + P{0, 14 + (i == 0 ? -4.0 : double(i % 2))};
        p.trunk[1] = p.head + P{12, 0}, p.trunk[2] = p.head + P{13, -6 - double(i)};
        p.ear = 1;
        p.tail = p.body + P{-19, -4};
        break;
    }
    case Pose::kElephantStompImpact: {
        // Landed hard: legs splayed, the body squashed, settling back up.
        const double d = 4.0 - i;
        stand(-d, 0.6 * d);
        p.trunk[1] = p.head + P{12, 2}, p.trunk[2] = p.head + P{14, -3 + d};
        p.ear = 0.25 * d;
        break;
    }
    case Pose::kElephantHurt: {
        // Reared back, eyes shut, shaking.
        const double j = i % 2 ? 1.0 : -1.0;
        stand(2, 0);
        p.tilt = -0.15;
        p.head = {44 + j, 35};
        p.legFoot[0] = p.legTop[0] + P{3, 9};
        p.trunk[0] = p.head + P{8, -4}, p.trunk[1] = p.head + P{12, -9},
        p.trunk[2] = p.head + P{10, -13 + 0.5 * i};
        p.ear = 0.8;
        p.eyeShut = true;
        p.tail = p.body + P{-18, 3 - double(i)};
        break;
    }
    case Pose::kElephantJump:
        stand(4 + 4 * i, 0);
        for (int l = 0; l < 4; ++l) p.legFoot[l] = p.legTop[l] + P{l < 2 ? 4.0 : -4.0, 8 - 2.0 * i};
        p.trunk[1] = p.head + P{12, 4}, p.trunk[2] = p.head + P{14, -2 - 2.0 * i};
        p.ear = 0.6;
        break;
    case Pose::kElephantApex:
        stand(10, 0);
        for (int l = 0; l < 4; ++l) p.legFoot[l] = p.legTop[l] + P{l < 2 ? 6.0 : -6.0, 6};
        p.trunk[1] = p.head + P{11, -4}, p.trunk[2] = p.head + P{9, -12};
        p.ear = 1;
        break;
    case Pose::kElephantFall:
        stand(8, 0);
        for (int l = 0; l < 4; ++l) p.legFoot[l] = p.legTop[l] + P{l < 2 ? 2.0 : -2.0, 10 + double(i)};
        p.trunk[1] = p.head + P{12, -2}, p.trunk[2] = p.head + P{12, -8 + 2.0 * i};
        p.ear = 0.4 + 0.3 * i;
        p.tail = p.body + P{-18, -2 - double(i)};
        break;
    case Pose::kElephantLand: {
        const double d = 3.0 - i;
        stand(-d, 0.5 * d);
        p.ear = 0.2 * d;
        p.trunk[2] = p.trunk[2] + P{d, -d};
        break;
    }
    default:
        stand(0, 0);
        break;
    }
    return p;
}

// ---- The mermaid: 64 x 64, her origin on row 48 (column 32); her body is drawn along a bent spine
// from the waist: forward to her head, back to her tail fin.

struct MermaidPose {
    P waist;
    double angle = 0; // the way her head points from the waist (radians, 0 right, clockwise)
    double bend = 0;  // how much the spine turns per pixel (radians)
    double wave = 0;  // the tail's swing (pixels)
    double phase = 0; // where in its swing
    double arm = 0;   // the arm's angle from the spine (0 along it toward the head)
    bool armsForward = false;
    bool eyesShut = false;
};

void DrawMermaid(Canvas& c, const MermaidPose& p) {
    // The spine: points every half pixel, s < 0 down the tail, s > 0 up to the head.
    constexpr int kTail = 44, kTop = 26; // half pixels
    std::vector<P> at(size_t(kTail + kTop + 1));
    std::vector<double> dir(at.size());
    at[kTail] = p.waist, dir[kTail] = p.angle;
    for (int k = 1; k <= kTop; ++k) {
        const double s = k * 0.5, ang = p.angle + p.bend * s;
        dir[size_t(kTail + k)] = ang;
        at[size_t(kTail + k)] = at[size_t(kTail + k - 1)] + P{std::cos(ang), std::sin(ang)} * 0.5;
    }
    for (int k = 1; k <= kTail; ++k) {
        const double s = -k * 0.5;
        const double ang =
            p.angle + p.bend * s + p.wave * 0.06 * (k / double(kTail)) * std::sin(p.phase + 0.2 * k);
        dir[size_t(kTail - k)] = ang;
        at[size_t(kTail - k)] = at[size_t(kTail - k + 1)] + P{-std::cos(ang), -std::sin(ang)} * 0.5;
    }
    auto point = [&](double s) {
        return at[size_t(std::clamp(int(std::lround(s * 2)) + kTail, 0, kTail + kTop))];
    };
    auto angleAt = [&](double s) {
        return dir[size_t(std::clamp(int(std::lround(s * 2)) + kTail, 0, kTail + kTop))];
    };
    auto back = [&](double s) { // toward her back
        const double a = angleAt(s);
        return P{std::sin(a), -std::cos(a)};
    };
    const P head = point(12.5), fwd = {std::cos(angleAt(12.5)), std::sin(angleAt(12.5))};
    // The far arm.
    const P shoulder = point(8.5);
    auto armAt = [&](double extra) {
        const double a = angleAt(8.5) + p.arm + extra;
        const P elbow = shoulder + P{std::cos(a), std::sin(a)} * 4.5;
        const P hand = elbow + P{std::cos(a - 0.3), std::sin(a - 0.3)} * 4.0;
        return std::pair<P, P>{elbow, hand};
    };
    const auto far = armAt(p.armsForward ? 0.15 : 0.6);
    Limb(c, shoulder, far.first, far.second, 1.0, kMerSkinShade);
    // The tail: wide at the hips, thin at the fin, scales along its back.
    for (int k = kTail; k >= 0; --k) {
        const double u = double(kTail - k) / kTail; // 0 at the waist
        Dot(c, at[size_t(k)], 4.0 - 2.6 * u, u > 0.15 ? kMerTail : kMerBelt);
    }
    for (int k = kTail - 8; k >= 4; k -= 6)
        c.Put(int32_t(at[size_t(k)].x), int32_t(at[size_t(k)].y), kMerScale);
    // The fin: two lobes spread from the tail's end.
    const P end = at[0];
    const double endAngle = dir[0] + kPi;
    for (double spread : {-0.8, 0.8}) {
        const double a = endAngle + spread;
        Capsule(c, end, end + P{std::cos(a), std::sin(a)} * 6.0, 1.6, kMerFin);
    }
    // Torso, top and head.
    for (double s = 0.5; s <= 9.0; s += 0.5) Dot(c, point(s), s < 6 ? 3.4 : 3.0, kMerSkin);
    Capsule(c, point(5.5), point(7.0), 3.3, kMerTop);
    // Hair streams from the back of her head down over her back.
    const P hairRoot = head + back(12.5) * 1.5 + fwd * -1.0;
    const P hairPull = hairRoot + fwd * -6 + back(8) * 2.0;
    const P hairEnd = point(3) + back(3) * (3.0 + 0.8 * std::sin(p.phase));
    Curve(c, hairRoot, hairPull, hairEnd, 2.2, kMerHair);
    Curve(c, hairRoot, hairPull, hairEnd, 0.6, kMerHairDark);
    Dot(c, head, 4.3, kMerSkin);
    // The hair over the top and back of her head.
    Dot(c, head + back(12.5) * 1.6 + fwd * -0.8, 3.6, kMerHair);
    Dot(c, head + fwd * 1.8 + back(12.5) * 2.4, 1.8, kMerHair);
    // The face looks along the spine with its eye to the front.
    const P eye = head + fwd * 2.0 + back(12.5) * -0.2;
    if (p.eyesShut) {
        c.Put(int32_t(eye.x), int32_t(eye.y), kMerOutline);
        c.Put(int32_t(eye.x - fwd.x), int32_t(eye.y - fwd.y), kMerOutline);
    } else {
        c.Put(int32_t(eye.x), int32_t(eye.y), kMerEye);
    }
    const auto near = armAt(p.armsForward ? -0.15 : 0.0);
    Limb(c, shoulder + back(8.5) * -1.0, near.first, near.second, 1.1, kMerSkin);
    Outline(c, kMerOutline);
}

MermaidPose MermaidPoseOf(Pose pose, uint32_t i, uint32_t n) {
    const double t = double(i) / n, a = 2 * kPi * t, s = std::sin(a);
    MermaidPose p;
    p.phase = a;
    switch (pose) {
    case Pose::kMermaidIdle:
        // Upright in the water, the tail swaying, the arms sculling.
        p.waist = {31, 34 + 0.8 * s}, p.angle = -kPi / 2 + 0.2, p.wave = 3, p.arm = 1.2 + 0.4 * s;
        break;
    case Pose::kMermaidSwim:
        p.waist = {30, 38}, p.angle = -0.05, p.wave = 6, p.arm = 0.9 + 1.2 * s;
        break;
    case Pose::kMermaidSwimUp:
        p.waist = {30, 40}, p.angle = -0.8, p.wave = 6, p.arm = 0.9 + 1.2 * s;
        break;
    case Pose::kMermaidSwimDown:
        p.waist = {30, 34}, p.angle = 0.8, p.wave = 6, p.arm = 0.9 + 1.2 * s;
        break;
    case Pose::kMermaidRam:
        // Straight as an arrow, arms ahead of her head.
        p.waist = {36, 38}, p.angle = 0, p.wave = 2.5, p.arm = 0, p.armsForward = true;
        break;
    case Pose::kMermaidDive:
        // Head first into the water, levelling out.
        p.waist = {30, 34 + 0.5 * i}, p.angle = 1.3 - 1.2 * t, p.bend = -0.02, p.wave = 2 + 0.5 * i,
        p.arm = 0.1, p.armsForward = true;
        break;
    case Pose::kMermaidHurt:
        // Curled up, eyes shut, shaking.
        p.waist = {32.0 + (i % 2 ? 1 : -1), 38}, p.angle = -1.2, p.bend = 0.09 - 0.01 * i, p.wave = 1,
        p.arm = 2.2, p.eyesShut = true;
        break;
    case Pose::kMermaidRest:
        // On the ground, her tail along it, propped up on her arms.
        p.waist = {32, 42}, p.angle = -0.9, p.bend = -0.06, p.wave = 1.5, p.arm = 1.9 + 0.1 * s;
        p.eyesShut = i == 5;
        break;
    case Pose::kMermaidLeap:
        // An arc out of the water: pointing up, turning over and down.
        p.waist = {31, 34}, p.angle = -1.1 + 2.3 * t, p.bend = -0.01, p.wave = 2.5, p.arm = 0.6 - 0.4 * t,
        p.armsForward = t > 0.6;
        break;
    case Pose::kMermaidTouchDown:
        p.waist = {30, 43}, p.angle = 0.1, p.bend = 0.04, p.wave = 1, p.arm = 0.8;
        break;
    case Pose::kMermaidLand: {
        const double d = 4.0 - i;
        p.waist = {32, 43 + 0.2 * d}, p.angle = -0.2 - 0.1 * i, p.bend = -0.05 + 0.012 * d, p.wave = d,
        p.arm = 1.3;
        break;
    }
    case Pose::kMermaidFlop:
        // Hopping along the ground, the body arching and flattening.
        p.waist = {31, 42}, p.angle = -0.35 + 0.3 * s, p.bend = -0.06 * std::cos(a), p.wave = 2,
        p.arm = 1.4 + 0.5 * s;
        break;
    default:
        p.waist = {32, 38};
        break;
    }
    return p;
}

// ---- The bubble: 16 x 16 around its centre, wobbling as it flies.

void DrawBubble(Canvas& c, uint32_t frame) {
    static const double kRx[4] = {5.5, 5.0, 4.6, 5.0}, kRy[4] = {4.6, 5.0, 5.5, 5.2};
    const double rx = kRx[frame], ry = kRy[frame];
    Blob(c, {7.5, 7.5}, rx, ry, 0, kBubbleRim);
    Blob(c, {7.5, 7.5}, rx - 1.1, ry - 1.1, 0, kBubbleFill);
    const double a = -2.3 + 0.25 * frame;
    const P shine = {7.5 + 0.55 * rx * std::cos(a), 7.5 + 0.55 * ry * std::sin(a)};
    Dot(c, shine, 1.0, kBubbleShine);
    c.Put(int32_t(7.5 - 0.5 * rx * std::cos(a)), int32_t(7.5 - 0.5 * ry * std::sin(a)), kBubbleGlint);
}

// Moves the drawing up or down so that its lowest inked row is row.
void SetLowestRow(Canvas& c, int32_t row) {
    int32_t lowest = -1;
    for (int32_t y = 0; y < c.h; ++y)
        for (int32_t x = 0; x < c.w; ++x)
            if (c.pixels[size_t(y) * size_t(c.w) + size_t(x)]) lowest = y;
    if (lowest < 0) return;
    const int32_t by = row - lowest;
    std::vector<uint8_t> moved(c.pixels.size(), 0);
    for (int32_t y = 0; y < c.h; ++y)
        if (y - by >= 0 && y - by < c.h)
            std::copy_n(c.pixels.begin() + (y - by) * c.w, c.w, moved.begin() + y * c.w);
    c.pixels = std::move(moved);
}

struct InkColour {
    uint8_t ink, r, g, b;
};
void SetInks(std::vector<uint16_t>& palette, uint32_t row, std::initializer_list<InkColour> inks) {
    if (palette.size() < qzPaletteWriter::kColorCount) return;
    for (const InkColour& i : inks) palette[row * 16 + i.ink] = qzPaletteWriter::Color15(i.r, i.g, i.b);
}

uint32_t RunIndex(const SheetInfo& sheet, uint32_t frame) {
    for (uint32_t r = 0; r < sheet.runs.size(); ++r)
        if (frame >= sheet.runs[r].first && frame <= sheet.runs[r].last) return r;
    return 0;
}

Box NoBox() {
    return {0, 0, 0, 0};
}

} // namespace

const std::vector<SheetInfo>& Sheets() {
    return kSheets;
}

const SheetInfo* FindSheet(const std::string& name) {
    return qzFindNamed(kSheets, name);
}

Pose PoseOfFrame(const SheetInfo& sheet, uint32_t frame) {
    return sheet.runs[RunIndex(sheet, frame)].pose;
}

uint32_t FrameRow(const SheetInfo& sheet, uint32_t frame) {
    switch (PoseOfFrame(sheet, frame)) {
    case Pose::kMonkeyLeap:
        return kMonkeyLeapRow;
    case Pose::kBubble:
        return kBubbleRow;
    default:
        break;
    }
    const std::string name = sheet.name;
    return name == "monkey.anm" ? kMonkeyRow : name == "elephant.anm" ? kElephantRow : kMermaidRow;
}

Box FrameBox(const SheetInfo& sheet, uint32_t frame, uint32_t b) {
    const std::string name = sheet.name;
    const Pose pose = PoseOfFrame(sheet, frame);
    if (name == "monkey.anm") return b == 0 ? kMonkeyBody : b == 1 ? kMonkeyHit : NoBox();
    if (name == "elephant.anm") {
        if (b < 2) return b == 0 ? kElephantBody : kElephantHit;
        if (pose == Pose::kElephantCharge) return kElephantCharge;
        if (pose == Pose::kElephantStomp || pose == Pose::kElephantStompImpact) return kElephantStompBox;
        return NoBox();
    }
    if (name == "mermaid.anm") {
        if (b < 2) return b == 0 ? kMermaidBody : kMermaidHit;
        return pose == Pose::kMermaidRam ? kMermaidRamBox : NoBox();
    }
    return b == 0 ? kBubbleBody : b == 2 ? kBubbleHit : NoBox();
}

std::vector<uint8_t> FramePixels(const SheetInfo& sheet, uint32_t frame) {
    if (frame >= sheet.frames) return {};
    Canvas c(sheet.width, sheet.height);
    const PoseRun& run = sheet.runs[RunIndex(sheet, frame)];
    const uint32_t i = frame - run.first, n = run.last - run.first + 1;
    const std::string name = sheet.name;
    if (name == "monkey.anm")
        DrawMonkey(c, MonkeyPoseOf(run.pose, i, n));
    else if (name == "elephant.anm")
        DrawElephant(c, ElephantPoseOf(run.pose, i, n));
    else if (name == "mermaid.anm") {
        DrawMermaid(c, MermaidPoseOf(run.pose, i, n));
        // On land she lies on the origin's row, off it only at the top of a hop.
        const bool onLand = run.pose == Pose::kMermaidRest || run.pose == Pose::kMermaidLand ||
                            run.pose == Pose::kMermaidTouchDown || run.pose == Pose::kMermaidFlop;
        if (onLand) {
            const int32_t hop =
                run.pose == Pose::kMermaidFlop ? int32_t(std::lround(3 * std::sin(kPi * i / n))) : 0;
            SetLowestRow(c, -sheet.top - 1 - hop);
        }
    } else
        DrawBubble(c, frame);
    return c.pixels;
}

std::vector<uint8_t> MakeSheet(const SheetInfo& sheet) {
    qzSpriteSheetWriter writer(false);
    for (uint32_t frame = 0; frame < sheet.frames; ++frame) {
        const std::vector<uint8_t> pixels = FramePixels(sheet, frame);
        qzSpriteFrameSet set;
        if (sheet.width == 64) {
            // Two 64 x 32 halves, an empty one left out.
            for (uint32_t half = 0; half < 2; ++half) {
                qzSpriteTexture texture;
                texture.shape = 1, texture.size = 3;
                texture.x = sheet.left, texture.y = int16_t(sheet.top + 32 * int32_t(half));
                texture.pixels.assign(pixels.begin() + half * 32 * 64, pixels.begin() + (half + 1) * 32 * 64);
                if (std::all_of(texture.pixels.begin(), texture.pixels.end(),
                                [](uint8_t p) { return p == 0; }))
                    continue;
                set.textures.push_back(std::move(texture));
            }
        } else {
            qzSpriteTexture texture;
            texture.shape = 0, texture.size = sheet.width == 32 ? 2 : 1;
            texture.x = sheet.left, texture.y = sheet.top;
            texture.pixels = pixels;
            set.textures = {texture};
        }
        for (uint32_t b = 0; b < 3; ++b) SetFrameBox(set, b, FrameBox(sheet, frame, b));
        set.bounds[0] = sheet.left, set.bounds[1] = int16_t(sheet.left + int32_t(sheet.width));
        set.bounds[2] = sheet.top, set.bounds[3] = int16_t(sheet.top + int32_t(sheet.height));
        writer.Add(set);
    }
    return writer.Write();
}

void AddColors(std::vector<uint16_t>& master) {
    // Row 0: the monkey's fur beside the heroine's inks (her outline, skin and dress red serve it too).
    SetInks(master, kMonkeyRow,
            {{kFur, 148, 88, 44},
             {kFurDark, 96, 56, 32},
             {kFurLight, 196, 140, 84},
             {kPaw, 232, 196, 148},
             {kEarInside, 224, 136, 128}});
    // Row 1: the wall leap, every ink the monkey uses lit up pale and blue.
    SetInks(master, kMonkeyLeapRow,
            {{kOutline, 48, 56, 120},
             {kFace, 255, 236, 224},
             {kScarf, 255, 140, 160},
             {kFur, 208, 168, 160},
             {kFurDark, 160, 128, 152},
             {kFurLight, 240, 208, 184},
             {kPaw, 255, 240, 216},
             {kEarInside, 255, 192, 200}});
    // Row 2: the mermaid, with the heroine's hair and belt.
    SetInks(master, kMermaidRow,
            {{kMerOutline, 32, 20, 36},
             {kMerSkin, 240, 192, 152},
             {kMerSkinShade, 200, 144, 112},
             {kMerHair, 40, 136, 144},
             {kMerHairDark, 24, 88, 104},
             {kMerTail, 56, 176, 112},
             {kMerTailShade, 32, 112, 88},
             {kMerScale, 168, 240, 176},
             {kMerFin, 112, 208, 224},
             {kMerTop, 232, 96, 104},
             {kMerEye, 24, 48, 120},
             {kMerBelt, 232, 184, 64}});
    // Row 3: the elephant's greys, ivory, the ear's pink and her red and gold cloth.
    SetInks(master, kElephantRow,
            {{kEleOutline, 36, 36, 52},
             {kEleBody, 128, 136, 156},
             {kEleShade, 92, 98, 120},
             {kEleLight, 168, 176, 196},
             {kEleTusk, 244, 236, 208},
             {kEleEar, 208, 140, 152},
             {kEleCloth, 176, 40, 72},
             {kEleTrim, 232, 184, 64},
             {kEleEye, 20, 20, 28}});
}

void AddEnemyColors(std::vector<uint16_t>& enemy) {
    SetInks(enemy, kBubbleRow,
            {{kBubbleRim, 120, 192, 248},
             {kBubbleGlint, 200, 236, 255},
             {kBubbleShine, 255, 255, 255},
             {kBubbleFill, 56, 112, 184}});
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> Files() {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    for (const SheetInfo& sheet : kSheets) files.emplace_back(sheet.name, MakeSheet(sheet));
    return files;
}

} // namespace demo_forms
