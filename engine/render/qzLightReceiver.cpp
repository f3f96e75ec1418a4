/*
 * Keeps one process-wide list of light receivers, which a receiver joins at most once, on
 * construction or by a later link, and leaves at the latest when destroyed.
 */
#include "engine/render/qzLightReceiver.h"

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
