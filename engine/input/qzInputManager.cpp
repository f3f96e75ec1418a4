/*
 * Builds and owns the input devices, steps them once per frame, and translates SDL scancodes into
 * virtual-key codes. The controllers are stepped first because the players' maps read buttons,
 * sticks and keys from them in the same frame; the pointer and the head tracker follow. The
 * translation keeps no state, and its codes are the ones that index the key tables and fill the
 * maps' key bindings.
 */
#include "engine/input/qzInputManager.h"

#include "engine/core/qzServices.h"

qzInputManager::qzInputManager(qzResourceManager* resources) {
    if (!resources) resources = qzServices::ResourceManager();
    // Must exist before the loop below: each map stores this raw pointer without owning it.
    m_controllers = std::make_unique<qzControllerManager>();
    for (uint32_t player = 0; player < kPlayerCount; ++player)
        m_maps[player] = std::make_unique<qzInputMap>(player, resources, m_controllers.get());
    m_pointer = std::make_unique<qzPointerInput>();
    m_headTracker = std::make_unique<qzHeadTracker>();
}

qzInputManager::~qzInputManager() = default;

void qzInputManager::Update(float step) {
    // Runs even while input is disabled, so that waiting key releases still take effect. After an
    // early return the maps, the pointer and the head tracker keep the values of their last
    // update.
    m_controllers->Update(step);
    if (m_inputDisabled) return;
    for (const std::unique_ptr<qzInputMap>& map : m_maps) map->Update(step);
    m_pointer->Update();
    m_headTracker->UpdateOrientation();
}

uint8_t ScancodeToVirtualKey(SDL_Scancode scancode) {
    const int code = static_cast<int>(scancode);
    // Both numberings run without gaps here, so an offset is enough: C lies two after A, giving 65
    // + 2 = 67.
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) return uint8_t(65 + code - SDL_SCANCODE_A);
    // Zero is left to the switch: SDL numbers it after 9, while its virtual key, 48, comes before
    // that of 1. The keypad's 0 is split off for the same reason.
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) return uint8_t(49 + code - SDL_SCANCODE_1);
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12) return uint8_t(112 + code - SDL_SCANCODE_F1);
    if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_9) return uint8_t(97 + code - SDL_SCANCODE_KP_1);
    // A range of its own, because SDL does not number F13 straight after F12, although the virtual
    // keys run on from 123 to 124.
    if (code >= SDL_SCANCODE_F13 && code <= SDL_SCANCODE_F24) return uint8_t(124 + code - SDL_SCANCODE_F13);
    switch (scancode) {
    case SDL_SCANCODE_0:
        return 48;
    case SDL_SCANCODE_RETURN:
    // Both Enter keys share one code, so a binding cannot tell them apart.
    case SDL_SCANCODE_KP_ENTER:
        return 13;
    case SDL_SCANCODE_ESCAPE:
        return 27;
    case SDL_SCANCODE_BACKSPACE:
        return 8;
    case SDL_SCANCODE_TAB:
        return 9;
    case SDL_SCANCODE_SPACE:
        return 32;
    case SDL_SCANCODE_MINUS:
        return 189;
    case SDL_SCANCODE_EQUALS:
        return 187;
    case SDL_SCANCODE_LEFTBRACKET:
        return 219;
    case SDL_SCANCODE_RIGHTBRACKET:
        return 221;
    case SDL_SCANCODE_BACKSLASH:
    case SDL_SCANCODE_NONUSHASH:
        return 220;
    case SDL_SCANCODE_SEMICOLON:
        return 186;
    case SDL_SCANCODE_APOSTROPHE:
        return 222;
    case SDL_SCANCODE_GRAVE:
        return 192;
    case SDL_SCANCODE_COMMA:
        return 188;
    case SDL_SCANCODE_PERIOD:
        return 190;
    case SDL_SCANCODE_SLASH:
        return 191;
    case SDL_SCANCODE_CAPSLOCK:
        return 20;
    case SDL_SCANCODE_PRINTSCREEN:
        return 44;
    case SDL_SCANCODE_SCROLLLOCK:
        return 145;
    case SDL_SCANCODE_PAUSE:
        return 19;
    case SDL_SCANCODE_INSERT:
        return 45;
    case SDL_SCANCODE_HOME:
        return 36;
    case SDL_SCANCODE_PAGEUP:
        return 33;
    case SDL_SCANCODE_DELETE:
        return 46;
    case SDL_SCANCODE_END:
        return 35;
    case SDL_SCANCODE_PAGEDOWN:
        return 34;
    case SDL_SCANCODE_RIGHT:
        return 39;
    case SDL_SCANCODE_LEFT:
        return 37;
    case SDL_SCANCODE_DOWN:
        return 40;
    case SDL_SCANCODE_UP:
        return 38;
    case SDL_SCANCODE_NUMLOCKCLEAR:
        return 144;
    case SDL_SCANCODE_KP_DIVIDE:
        return 111;
    case SDL_SCANCODE_KP_MULTIPLY:
        return 106;
    case SDL_SCANCODE_KP_MINUS:
        return 109;
    case SDL_SCANCODE_KP_PLUS:
        return 107;
    case SDL_SCANCODE_KP_0:
        return 96;
    case SDL_SCANCODE_KP_PERIOD:
        return 110;
    case SDL_SCANCODE_APPLICATION:
        return 93;
    case SDL_SCANCODE_EXECUTE:
        return 43;
    case SDL_SCANCODE_HELP:
        return 47;
    // Modifiers give the code of their side, not the general 16, 17 or 18; qzInputMap's down and
    // held queries fold the two sides together.
    case SDL_SCANCODE_LCTRL:
        return 162;
    case SDL_SCANCODE_LSHIFT:
        return 160;
    case SDL_SCANCODE_LALT:
        return 164;
    case SDL_SCANCODE_LGUI:
        return 91;
    case SDL_SCANCODE_RCTRL:
        return 163;
    case SDL_SCANCODE_RSHIFT:
        return 161;
    case SDL_SCANCODE_RALT:
        return 165;
    case SDL_SCANCODE_RGUI:
        return 92;
    default:
        return 0;
    }
}
