#include "engine/render/qzLightReceiver.h"

LightFrameConstants& LightFrameConstants::Current() {
    // White ambient light until the light update writes the frame's constants.
    static LightFrameConstants constants = {
        {{1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, {}, {}}};
    return constants;
}

qzIntrusiveList<qzLightReceiver>& qzLightReceiver::Receivers() {
    static qzIntrusiveList<qzLightReceiver> receivers;
    return receivers;
}

qzLightReceiver::qzLightReceiver(qzRenderable* owningRenderable, bool link) : owner(owningRenderable) {
    if (link) Link();
}

qzLightReceiver::~qzLightReceiver() {
    Unlink();
}

void qzLightReceiver::Link() {
    if (!IsLinked()) Receivers().PushBack(&node, this);
}

void qzLightReceiver::Unlink() {
    Receivers().Unlink(&node);
}
