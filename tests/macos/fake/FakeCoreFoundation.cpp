// The object model and the Core Foundation value types of the fake.
#include "FakeObject.h"

#include <cstring>
#include <memory>
#include <set>

namespace velmora::fakemac {
namespace {

// Backs Core Foundation references with Objects owned by one registry, and counts references
// without freeing anything at zero. Creation goes through make or immortal; object and objectOf
// then check a raw pointer against the registry before its contents are read, and record a misuse
// when the check fails. The CF functions are thin layers over these and over retain and release.
// endWorld gives up the world's own references, counts what is still alive, and only then frees
// the objects and resets the world for the next test.
struct Registry {
    std::vector<std::unique_ptr<Object>> objects;
    std::vector<std::unique_ptr<Object>> immortals;
    std::set<const Object*> known;
    std::vector<std::string> misuses;
};

// Built on first use, because constants such as kCFBooleanTrue register immortal objects during
// static initialisation, when a plain global in this place might not be constructed yet.
Registry& registry() {
    static Registry instance;
    return instance;
}

// The added one keeps 0 free for CFGetTypeID to answer when the reference is no object: string
// becomes 1, data 2.
CFTypeID typeID(Object::Kind kind) {
    return static_cast<CFTypeID>(kind) + 1;
}

// UTF-16 code units of a UTF-8 text: what CFStringGetLength counts.
CFIndex utf16Length(const std::string& text) {
    CFIndex units = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte alone tells the length of the sequence, so the text must be well-formed
        // UTF-8. A four-byte sequence lies outside the basic plane and takes a surrogate pair: "a"
        // followed by an emoji is 5 bytes, two passes of the loop and 3 units.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        units += length == 4 ? 2 : 1;
        i += length;
    }
    return units;
}

} // namespace

World& world() {
    static World instance;
    return instance;
}

// The new object starts with one reference, which belongs to the caller. The registry holds it by
// unique_ptr, so its address stays the same when the vector grows and can serve as the opaque
// reference.
Object* make(Object::Kind kind) {
    auto& r = registry();
    r.objects.push_back(std::make_unique<Object>(kind));
    r.known.insert(r.objects.back().get());
    return r.objects.back().get();
}

// For constants that live as long as the process: retain and release skip them, and endWorld
// neither counts nor forgets them, so their references stay valid from one test to the next.
Object* immortal(Object::Kind kind, std::string text) {
    auto& r = registry();
    r.immortals.push_back(std::make_unique<Object>(kind));
    Object* object = r.immortals.back().get();
    object->immortal = true;
    object->text = std::move(text);
    r.known.insert(object);
    return object;
}

void misuse(std::string what) {
    registry().misuses.push_back(std::move(what));
}

Object* object(const void* ref, const char* caller) {
    const auto* candidate = static_cast<const Object*>(ref);
    // Only the address is looked up here. A pointer that was never registered, or that belongs to
    // a world already ended, is reported without being dereferenced.
    if (ref == nullptr || registry().known.count(candidate) == 0) {
        misuse(std::string(caller) + ": not an object");
        return nullptr;
    }
    auto* found = const_cast<Object*>(candidate);
    // A dead object is reported but still returned, since its memory remains until endWorld. The
    // caller carries on with the old contents and the test learns of the misuse at the end.
    if (!found->immortal && found->references <= 0) {
        misuse(std::string(caller) + ": a released object");
    }
    return found;
}

Object* objectOf(const void* ref, Object::Kind kind, const char* caller) {
    Object* found = object(ref, caller);
    if (found != nullptr && found->kind != kind) {
        misuse(std::string(caller) + ": an object of another type");
        return nullptr;
    }
    return found;
}

void retain(Object* object) {
    if (object != nullptr && !object->immortal) {
        ++object->references;
    }
}

void release(Object* object) {
    if (object == nullptr || object->immortal) {
        return;
    }
    // The count stops at zero, so each further release is recorded as well and the children are
    // not released a second time.
    if (object->references <= 0) {
        misuse("CFRelease: released once too often");
        return;
    }
    if (--object->references == 0) {
        // Apple's order for ending a tap: invalidate its port, then release its source.
        if (object->kind == Object::Kind::runLoopSource && object->index < world().taps.size() &&
            !world().taps[object->index].invalidated) {
            misuse("CFRelease: a tap's run loop source released before its port was invalidated");
        }
        // A container gives back the references it took on its entries and members, once, on
        // reaching zero. This recurses, so a dictionary inside a dictionary lets go of its own
        // entries too. For kinds without children both loops are empty.
        for (auto& [key, value] : object->entries) {
            release(key);
            release(value);
        }
        for (Object* member : object->members) {
            release(member);
        }
    }
}

// The order matters: the world's references go first, so that they do not count as leaks. A
// preference made by the test has 1 reference, 2 once the world keeps its own; if the test
// released its share, the release here brings it to 0, and if it forgot, 1 remains and counts as
// leaked.
Ending endWorld() {
    World& w = world();
    for (auto& [domain, values] : w.preferences) {
        for (auto& [key, value] : values) {
            release(object(value, "the world's preference"));
        }
    }
    for (auto& [key, value] : w.infoDictionary) {
        release(object(value, "the world's info dictionary"));
    }
    if (w.bundleIdentifier != nullptr) {
        release(object(w.bundleIdentifier, "the world's bundle identifier"));
    }
    auto& r = registry();
    Ending ending;
    for (const auto& candidate : r.objects) {
        // Devices are the hardware's: nobody releases them.
        if (candidate->references > 0 && candidate->kind != Object::Kind::hidDevice) {
            ++ending.leaked;
        }
        // Forgotten before the memory is freed, so a stale reference used in a later test fails
        // the lookup in object.
        r.known.erase(candidate.get());
    }
    // Taken after the releases above, so that misuses they caused are included; the exchange
    // leaves an empty list for the next test.
    ending.misuses = std::exchange(r.misuses, {});
    r.objects.clear();
    w = World{};
    return ending;
}

// Like the three readers after it, gives nullopt for a null reference or another kind, and that
// failed read is itself recorded as a misuse.
std::optional<std::string> text(CFTypeRef ref) {
    const Object* found = objectOf(ref, Object::Kind::string, "text");
    return found ? std::optional(found->text) : std::nullopt;
}

std::optional<std::string> bytes(CFTypeRef ref) {
    const Object* found = objectOf(ref, Object::Kind::data, "bytes");
    return found ? std::optional(found->text) : std::nullopt;
}

std::optional<bool> boolean(CFTypeRef ref) {
    const Object* found = objectOf(ref, Object::Kind::boolean, "boolean");
    return found ? std::optional(found->flag) : std::nullopt;
}

std::optional<double> number(CFTypeRef ref) {
    const Object* found = objectOf(ref, Object::Kind::number, "number");
    if (found == nullptr) {
        return std::nullopt;
    }
    // An integer beyond 2^53 may be rounded here, as a double cannot hold them all.
    return found->isInteger ? static_cast<double>(found->integer) : found->real;
}

CFTypeRef makeData(const std::string& contents) {
    Object* data = make(Object::Kind::data);
    data->text = contents;
    return data;
}

// Strings and numbers come back as new objects with one reference for the caller to release.
// Booleans are the shared immortal constants, on which a release has no effect, so callers can
// release any result alike.
CFTypeRef makeValue(const Value& value) {
    if (const auto* string = std::get_if<std::string>(&value)) {
        Object* made = make(Object::Kind::string);
        made->text = *string;
        return made;
    }
    if (const auto* flag = std::get_if<bool>(&value)) {
        return *flag ? kCFBooleanTrue : kCFBooleanFalse;
    }
    Object* made = make(Object::Kind::number);
    if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        made->isInteger = true;
        made->integer = *integer;
    } else {
        made->real = std::get<double>(value);
    }
    return made;
}

} // namespace velmora::fakemac

using namespace velmora::fakemac;
using Kind = Object::Kind;

extern "C" {

const CFAllocatorRef kCFAllocatorDefault = nullptr;
// Immortal rather than made, because endWorld frees made objects while this constant keeps its
// pointer.
const CFBooleanRef kCFBooleanTrue = ref<CFBooleanRef>([] {
    Object* made = immortal(Kind::boolean);
    made->flag = true;
    return made;
}());
const CFBooleanRef kCFBooleanFalse = ref<CFBooleanRef>(immortal(Kind::boolean));
// Left empty because only the addresses of these two tables matter: CFDictionaryCreate compares
// them and never calls through them.
const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks = {};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks = {};

CFTypeRef CFRetain(CFTypeRef cf) {
    retain(object(cf, "CFRetain"));
    return cf;
}

void CFRelease(CFTypeRef cf) {
    release(object(cf, "CFRelease"));
}

CFTypeID CFGetTypeID(CFTypeRef cf) {
    const Object* found = object(cf, "CFGetTypeID");
    return found ? typeID(found->kind) : 0;
}

CFTypeID CFStringGetTypeID(void) {
    return typeID(Kind::string);
}

CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const UInt8* bytes, CFIndex numBytes,
                                    CFStringEncoding encoding, Boolean isExternalRepresentation) {
    if (encoding != kCFStringEncodingUTF8 || isExternalRepresentation) {
        misuse("CFStringCreateWithBytes: not plain UTF-8");
    }
    Object* made = make(Kind::string);
    // The length is explicit, so the bytes need no terminator and embedded zeros are kept. The
    // contents are copied, and the caller may free its buffer afterwards.
    made->text.assign(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(numBytes));
    return ref<CFStringRef>(made);
}

CFIndex CFStringGetLength(CFStringRef theString) {
    const Object* found = objectOf(theString, Kind::string, "CFStringGetLength");
    return found ? utf16Length(found->text) : 0;
}

CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding) {
    if (encoding != kCFStringEncodingUTF8) {
        misuse("CFStringGetMaximumSizeForEncoding: not UTF-8");
    }
    // One UTF-16 unit needs at most three UTF-8 bytes; a surrogate pair is two units and needs
    // four, within the six allowed. The terminator is not included, so a buffer for
    // CFStringGetCString needs one byte more.
    return length * 3;
}

Boolean CFStringGetCString(CFStringRef theString, char* buffer, CFIndex bufferSize,
                           CFStringEncoding encoding) {
    const Object* found = objectOf(theString, Kind::string, "CFStringGetCString");
    // The comparison leaves room for the terminator: a text of 5 bytes is refused with a buffer of
    // 5 and fits in 6. On refusal the buffer is left untouched.
    if (found == nullptr || encoding != kCFStringEncodingUTF8 ||
        static_cast<std::size_t>(bufferSize) <= found->text.size()) {
        return false;
    }
    std::memcpy(buffer, found->text.c_str(), found->text.size() + 1);
    return true;
}

CFTypeID CFDataGetTypeID(void) {
    return typeID(Kind::data);
}

CFDataRef CFDataCreate(CFAllocatorRef, const UInt8* bytes, CFIndex length) {
    return ref<CFDataRef>(static_cast<Object*>(const_cast<void*>(makeData(
        std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length))))));
}

const UInt8* CFDataGetBytePtr(CFDataRef theData) {
    const Object* found = objectOf(theData, Kind::data, "CFDataGetBytePtr");
    // The pointer leads into the object's own storage; the caller must not free it, and it ends
    // with the object in endWorld.
    return found ? reinterpret_cast<const UInt8*>(found->text.data()) : nullptr;
}

CFIndex CFDataGetLength(CFDataRef theData) {
    const Object* found = objectOf(theData, Kind::data, "CFDataGetLength");
    return found ? static_cast<CFIndex>(found->text.size()) : 0;
}

CFTypeID CFBooleanGetTypeID(void) {
    return typeID(Kind::boolean);
}

Boolean CFBooleanGetValue(CFBooleanRef boolean) {
    const Object* found = objectOf(boolean, Kind::boolean, "CFBooleanGetValue");
    return found != nullptr && found->flag;
}

CFTypeID CFNumberGetTypeID(void) {
    return typeID(Kind::number);
}

CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType theType, const void* valuePtr) {
    Object* made = make(Kind::number);
    if (theType == kCFNumberSInt32Type) {
        made->isInteger = true;
        made->integer = *static_cast<const std::int32_t*>(valuePtr);
    } else if (theType == kCFNumberDoubleType) {
        made->real = *static_cast<const double*>(valuePtr);
    } else {
        misuse("CFNumberCreate: a number type the fake does not know");
    }
    return ref<CFNumberRef>(made);
}

// As the platform does: true when the value converts without loss.
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType theType, void* valuePtr) {
    const Object* found = objectOf(number, Kind::number, "CFNumberGetValue");
    if (found == nullptr) {
        return false;
    }
    const double value = found->isInteger ? static_cast<double>(found->integer) : found->real;
    if (theType == kCFNumberDoubleType) {
        *static_cast<double*>(valuePtr) = value;
        // The round trip finds integers a double cannot hold: 9007199254740993 becomes
        // 9007199254740992 and the answer is false, though the rounded value has already been
        // written.
        return !found->isInteger || static_cast<std::int64_t>(value) == found->integer;
    }
    if (theType == kCFNumberSInt32Type) {
        const auto converted = static_cast<std::int32_t>(value);
        *static_cast<std::int32_t*>(valuePtr) = converted;
        // The cast drops the fraction, so 2.5 is stored as 2 and the answer is false, while 3.0
        // gives 3 and true.
        return static_cast<double>(converted) == value;
    }
    misuse("CFNumberGetValue: a number type the fake does not know");
    return false;
}

CFDictionaryRef CFDictionaryCreate(CFAllocatorRef, const void** keys, const void** values,
                                   CFIndex numValues, const CFDictionaryKeyCallBacks* keyCallBacks,
                                   const CFDictionaryValueCallBacks* valueCallBacks) {
    // On the platform a dictionary made without these callbacks does not retain its entries. The
    // fake always retains them, so the difference has to be reported here or it would not show.
    if (keyCallBacks != &kCFTypeDictionaryKeyCallBacks ||
        valueCallBacks != &kCFTypeDictionaryValueCallBacks) {
        misuse("CFDictionaryCreate: the entries are not retained as CF types");
    }
    Object* made = make(Kind::dictionary);
    for (CFIndex i = 0; i < numValues; ++i) {
        Object* key = object(keys[i], "CFDictionaryCreate key");
        Object* value = object(values[i], "CFDictionaryCreate value");
        // The dictionary takes its own references and release gives them back. A number made with
        // 1 goes to 2, falls to 1 when its creator releases it, and to 0 with the dictionary.
        retain(key);
        retain(value);
        made->entries.emplace_back(key, value);
    }
    return ref<CFDictionaryRef>(made);
}

CFIndex CFSetGetCount(CFSetRef theSet) {
    const Object* found = objectOf(theSet, Kind::set, "CFSetGetCount");
    return found ? static_cast<CFIndex>(found->members.size()) : 0;
}

// The caller provides room for as many values as CFSetGetCount reports. The values are borrowed:
// no reference is added for them.
void CFSetGetValues(CFSetRef theSet, const void** values) {
    const Object* found = objectOf(theSet, Kind::set, "CFSetGetValues");
    for (std::size_t i = 0; found != nullptr && i < found->members.size(); ++i) {
        values[i] = found->members[i];
    }
}

CFIndex CFArrayGetCount(CFArrayRef theArray) {
    const Object* found = objectOf(theArray, Kind::array, "CFArrayGetCount");
    return found ? static_cast<CFIndex>(found->members.size()) : 0;
}

const void* CFArrayGetValueAtIndex(CFArrayRef theArray, CFIndex idx) {
    const Object* found = objectOf(theArray, Kind::array, "CFArrayGetValueAtIndex");
    // The negative test comes before the cast, which would turn -1 into a huge index. A reference
    // that is no array records two misuses, one from objectOf and one here.
    if (found == nullptr || idx < 0 || static_cast<std::size_t>(idx) >= found->members.size()) {
        misuse("CFArrayGetValueAtIndex: index out of range");
        return nullptr;
    }
    return found->members[static_cast<std::size_t>(idx)];
}

} // extern "C"
