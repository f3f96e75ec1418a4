/*
 * Supplies empty defaults for the virtual operations, so a derived class overrides only what it
 * needs.
 */
#include "engine/object/qzObject.h"

void qzObject::ApplyDescriptor(const void*) {}

void qzObject::FillDescriptor(void*) {}

void qzObject::OnCreate(const void*) {}

qzObject::~qzObject() = default;

void qzObject::Start() {}

void qzObject::Reserved8() {}

void qzObject::StartTree() {
    Start();
}
