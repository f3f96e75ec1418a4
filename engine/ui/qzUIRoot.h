// The one UI root: its children are the named groups. It keeps the group registry, maps the virtual
// 1920 x 1080 space into the window, and each frame updates the node tree, hands a left-button press
// to the group under the pointer and steps the focused group's focus with hold-and-repeat timers.
#pragma once

#include <cstdint>

#include "engine/ui/qzUINode.h"

class qzUIGroup;
class qzUIMessageBox;

// One registered group; the name is a copy the registry owns.
struct qzUIRegistryNode {
    uint32_t hash = 0;
    qzUIRegistryNode* previous = nullptr;
    qzUIRegistryNode* next = nullptr;
    char* name = nullptr;
    qzUIGroup* group = nullptr;
};

class qzUIRoot : public qzUINode {
    QZ_OBJECT_CLASS_SHARED_ID(qzUIRoot)

public:
    static constexpr uint32_t kBucketCount = 256;
    static constexpr uint32_t kNodesPerBlock = 128;
    static constexpr float kStartDepth = 50.0f;
    static constexpr float kDepthStep = 0.0001f;
    static constexpr float kStickThreshold = 0.25f;
    static constexpr float kRepeatDelay = 0.4f;
    static constexpr float kRepeatInterval = 0.1f;

    static qzUIRoot& Get();

    // The frame driver: the tree update, then (while input is enabled) DispatchPointer and
    // UpdateNavigation. Groups destroyed meanwhile are deleted after all of it.
    void Update(float step) override;
    // On the frame the left button goes down: the pointer in virtual units (y growing downward) is
    // offered to the groups in order until one takes it.
    void DispatchPointer();
    // The hold timers and step flags of the four directions; the focused group navigates with them.
    void UpdateNavigation(float step);
    // The virtual-space point of a pointer in back-buffer world units: divided by the UI scale, y flipped.
    Vec3 PointerToVirtual(const Vec3& pointer) const;
    float Scale() const { return m_scale; }
    // The root transform's scale becomes (s, s, 1).
    void SetScale(float s);
    // The least depth (nearest the viewer) that a node of any group but except lies at, its parents'
    // depths added; infinity when no such node has a transform.
    float FrontDepth(const qzGameObject* except) const;
    bool IsUpdating() const { return m_updating; }

    float depthCounter = kStartDepth;
    int32_t navigationActions[4] = {12, 10, 4, 8};
    float holdTimers[4] = {};
    uint8_t stepFlags[4] = {};
    float virtualSize[2] = {1920.0f, 1080.0f};
    float windowSize[2] = {0.0f, 0.0f};
    uint8_t inputEnabled = 1;
    qzUIGroup* focusedGroup = nullptr;

private:
    friend struct qzUIRegistry;
    qzUIRoot() = default;

    float m_scale = 1.0f;
    bool m_updating = false;
};

namespace qzUI {

// Makes the registry and the root's transform and sets the resolution; nothing when already made.
void Init(float virtualWidth, float virtualHeight, float windowWidth, float windowHeight);
// The root's scale becomes min(width / 1920, height / 1080) of the whole-pixel sizes.
void SetResolution(float windowWidth, float windowHeight);
// A new group registered under a copy of name, linked at the tail of the root; null before Init, for
// a null name or when it cannot be made.
qzUIGroup* CreateGroup(const char* name);
// The same for a message box.
qzUIMessageBox* CreateMessageBox(const char* name);
// Unregisters and deletes the newest group of the name; nothing for an unknown name. During the
// root's update the group leaves the registry and the tree at once and is deleted after the update.
void DestroyGroup(const char* name);
// The newest group registered under name, or null.
qzUIGroup* FindGroup(const char* name);
// Deletes every group and the root's components, frees the registry: Init starts from nothing again.
void Shutdown();
// Lets the object factory make the kit's classes from their ids (done by Init and at start-up).
bool RegisterClasses();
// Whether Init has run without Shutdown.
bool IsInitialised();

} // namespace qzUI
