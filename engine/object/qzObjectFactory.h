// The object factory: engine objects made from a class id, an optional parent and an optional
// descriptor record; and the fix-up that resolves the references inside loaded records.
//
// qzCreateObject looks the class id up in the class table (the engine's classes, qzObjectClassTable.cpp,
// then the classes registered at run time by the layers above the engine), allocates and constructs
// the object and runs qzInitObject. A class id nobody answers creates nothing and gives null.
//
// Start-on-create: an object created at top level is started (StartTree) right after it has been
// attached, so its Start sees its parent. Objects created while any OnCreate runs (children and
// components an object makes for itself) are not started when created: the outer object's StartTree
// starts them, the outer object first, then its components, then its children. An object created
// inside an OnCreate and attached outside the creator's tree is never started by this rule; its
// creator starts it.
//
// Engine thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <span>

class qzObject;
class qzGameObject;
struct qzFixUpContext;

// Allocates and constructs an object of one class; null when the allocation fails.
using qzObjectMaker = qzObject* (*)();

template <typename T> qzObject* qzMakeObject() {
    return new (std::nothrow) T();
}

// One row of the class table.
struct qzObjectClass {
    uint32_t classId;
    const char* name;
    qzObjectMaker make;
    // The record bytes the class's ApplyDescriptor reads (sizeof its record struct); a shorter
    // record is refused by the size-checked qzCreateObject.
    uint32_t recordSize;
};

// The engine's own classes (qzObjectClassTable.cpp): one row per class the factory makes.
std::span<const qzObjectClass> qzEngineObjectClasses();
// The engine's classes of the layer above the object model (the engine states): their table joins the
// engine's own, and like those its classes cannot be replaced. The table must outlive its use; a
// second call replaces the first.
void qzSetEngineStateClasses(std::span<const qzObjectClass> classes);

// Adds a class of a layer above the engine (user interface, game states) or replaces the maker of one
// registered before. Engine classes cannot be replaced: false, with a log line, for their ids, a
// null maker or a full table.
bool qzRegisterObjectClass(const qzObjectClass& objectClass);
// Withdraws a class registered at run time.
void qzUnregisterObjectClass(uint32_t classId);
// The class the factory makes for the id, or null.
const qzObjectClass* qzFindObjectClass(uint32_t classId);

// Makes an object of the class: allocated, constructed and initialised with qzInitObject. Null, with
// nothing allocated and the parent untouched, for a class id no class answers or a failed
// allocation. The record, when given, must have been fixed up and be long enough for the class.
qzObject* qzCreateObject(uint32_t classId, qzGameObject* parent, const void* descriptor);
// The same for a record read from a file (or any buffer it lies in): the record must lie inside the
// file with the class's record bytes, and the name of a class that reads one (game objects and the
// named classes of the fix-up) must be none or lie inside the file and end there. Otherwise it is
// refused with a log line and creates nothing: no object reads a name that runs out of its file.
qzObject* qzCreateObject(uint32_t classId, qzGameObject* parent, const void* descriptor,
                         std::span<const uint8_t> file);

// The common creation step, in order: ApplyDescriptor (when there is a record); OnCreate with the
// start-on-create flag cleared; attached to the parent (as a component when it is one, else as a
// child when it is a game object); StartTree when the flag is set.
void qzInitObject(qzObject* object, qzGameObject* parent, const void* descriptor);

// The start-on-create flag: set at program start, clear only while an OnCreate runs.
bool qzStartOnCreate();

// Resolves the references of one loaded record in place (qzDescriptorRecords.h): the name at byte 8
// of the named classes becomes a reference to the string-table entry's text (null for 0xffffffff or
// when there is no string table), the path record of a path combat object one to its first-table
// record (null likewise); component classes and the other classes the files may hold are accepted
// unchanged. False, with the record unchanged, for a class id it does not know. Refused with a log
// line: a reference index beyond its table (that reference is set to none); a record that runs past
// the file; a reference field that shares bytes with the file's header, tables, table records or
// strings (left as it is: writing there would break the file for every reader). The relocation never
// hands over a record whose name field is in that case; the consumer of a path record checks that it
// is an entry of the file's first record table.
bool qzFixUpDescriptor(const qzFixUpContext& context, void* descriptor);

// Installs qzFixUpDescriptor as the relocation's fix-up hook. The engine calls it before it loads the
// entity-type database; calling it again does nothing more.
void qzInstallObjectFactory();
