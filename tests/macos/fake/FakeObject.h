#pragma once

// The fake's Core Foundation objects: one kind of object behind every opaque reference, kept
// until the world is reset so that a use after the last release is caught, not crashed on.

#include "FakeMac.h"

#include <string>
#include <utility>
#include <vector>

namespace velmora::fakemac {

struct Object {
    enum class Kind {
        string,
        data,
        boolean,
        number,
        dictionary,
        set,
        array,
        machPort,
        runLoopSource,
        runLoop,
        event,
        notificationCenter,
        bundle,
        hidManager,
        hidDevice,
    };

    explicit Object(Kind k)
        : kind(k) {}

    Kind kind;
    int references = 1;
    bool immortal = false;

    std::string text;                                 // string, data
    bool flag = false;                                // boolean
    double real = 0;                                  // number
    std::int64_t integer = 0;                         // number
    bool isInteger = false;                           // number
    std::vector<std::pair<Object*, Object*>> entries; // dictionary
    std::vector<Object*> members;                     // set, array
    std::size_t index = 0; // machPort, runLoopSource: the tap; hidManager: the manager
    Event event;           // event
};

Object* make(Object::Kind kind);
Object* immortal(Object::Kind kind, std::string text = {});
void retain(Object* object);
void release(Object* object);
// The object behind a reference; records a misuse when it is dead or of another kind.
Object* object(const void* ref, const char* caller);
Object* objectOf(const void* ref, Object::Kind kind, const char* caller);
void misuse(std::string what);

template <typename Ref> Ref ref(Object* object) {
    return reinterpret_cast<Ref>(object);
}

} // namespace velmora::fakemac
