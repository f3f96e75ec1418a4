// A subscreen panel over a save block of its own, with a recording host and a carousel that keeps
// counts by item as the real row does (magic jams never leave).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/qzLog.h"
#include "game/gfx/GuiManager.h"
#include "game/gfx/GuiText.h"
#include "game/progress/AchievementTable.h"
#include "game/progress/GameData.h"
#include "game/ui/SubscreenPanel.h"

namespace subscreen_test {

// Answers the panel's questions from plain fields that a test sets, and keeps what the panel tells
// it in order.
struct RecordingHost : SubscreenHost {
    int32_t room = 1;
    bool inRoom = true;
    Fixed left = 0, right = 0, x = 0;
    std::string layer;
    // Starts true, so a test that opens the shop or the warp list has to clear it first.
    bool paused = true;
    std::vector<uint8_t> selected;
    std::vector<int32_t> sounds;
    int pauseEntries = 0;

    int32_t CurrentRoom() const override { return room; }
    // All three outputs are written even when the result is false, and none of the pointers may be
    // null.
    bool PlayerRoomSpan(Fixed* l, Fixed* r, Fixed* px) const override {
        *l = left, *r = right, *px = x;
        return inRoom;
    }
    std::string PlayfieldLayerName() const override { return layer; }
    void SetSelectedItem(uint8_t item) override { selected.push_back(item); }
    void PlaySound(int32_t id) override { sounds.push_back(id); }
    bool Paused() const override { return paused; }
    // Sets the flag as well as counting, so the panel sees a paused game from then on.
    void EnterSubscreenPause() override {
        paused = true;
        ++pauseEntries;
    }
};

struct CountingCarousel : SubscreenCarousel {
    explicit CountingCarousel(GameData& data) : data(data) {}
    void Insert(uint8_t item) override { ++counts[item]; }
    // True only when the last one of an item leaves the row, which also clears its bit in the save
    // data. An item counted twice gives false, then true. Item 15 stops at 0, keeps its entry and
    // gives false each time.
    bool Remove(uint8_t item) override {
        auto it = counts.find(item);
        if (it == counts.end()) return false;
        if (it->second > 0) --it->second;
        if (item == 15 || it->second > 0) return false;
        counts.erase(it);
        data.SetItemBit(item, false);
        return true;
    }
    // Empties the row without touching the item bits.
    void Clear() override {
        counts.clear();
        ++clears;
    }
    // An item 15 entry with a count of 0 still makes the row non-empty.
    const char* NameKey() const override { return counts.empty() ? "noneitem" : "hearts"; }
    std::string NameText(const char* key) const override { return std::string("text of ") + key; }
    // Keeps whether keys were enabled and drops the keys themselves.
    void Step(uint16_t, bool keysEnabled) override { steps.push_back(keysEnabled); }
    // Tells an absent item, -1, from one kept in the row with none left, 0.
    int Count(uint8_t item) const {
        auto it = counts.find(item);
        return it == counts.end() ? -1 : it->second;
    }

    GameData& data;
    std::map<uint8_t, int> counts;
    int clears = 0;
    std::vector<bool> steps;
};

// Static because the print hook is a lambda without captures and cannot reach the fixture. The
// lines outlive a test, so SetUp clears them.
inline std::vector<std::string>& Printed() {
    static std::vector<std::string> lines;
    return lines;
}

class Fixture : public ::testing::Test {
protected:
    // May be called again within a test to restart the save data; the host and an existing panel
    // are left as they are.
    void SetUp() override {
        AchievementTable::Init(nullptr, 0);
        Printed().clear();
        qzSetPrintHook([](const char* text) { Printed().push_back(text); });
        data.MakeFresh();
        data.ClearSlot(0);
    }
    void TearDown() override {
        // The panel goes before the hook, so anything it prints while being destroyed is still
        // recorded.
        panel.reset();
        qzSetPrintHook(nullptr);
    }
    SubscreenPanel& Make() {
        auto owned = std::make_unique<CountingCarousel>(data);
        // Taken before the move, which empties owned. The panel owns the carousel, so this pointer
        // is valid only as long as that panel.
        carousel = owned.get();
        panel = std::make_unique<SubscreenPanel>(data, host, std::move(owned));
        return *panel;
    }
    int PrintedCount(const std::string& part) const {
        int n = 0;
        for (const std::string& line : Printed()) n += line.find(part) != std::string::npos;
        return n;
    }
    std::string Text(uint32_t id) const {
        auto* text = panel->Gui() ? dynamic_cast<GuiText*>(panel->Gui()->Element(int32_t(id))) : nullptr;
        return text ? text->Text() : "<none>";
    }
    // False for an absent element as well as for a hidden one.
    bool Shown(uint32_t id) const {
        GuiElement* e = panel->Gui() ? panel->Gui()->Element(int32_t(id)) : nullptr;
        return e && e->visible;
    }
    void Press(uint16_t pressed, uint16_t held = 0) { panel->Update(pressed, held); }

    GameData data;
    RecordingHost host;
    CountingCarousel* carousel = nullptr;
    std::unique_ptr<SubscreenPanel> panel;
};

} // namespace subscreen_test
