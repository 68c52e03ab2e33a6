#pragma once

// The Apple Event Manager calls of Velmora's macOS adapters, as Apple's reference documentation
// declares them (see ../README.md).

#include <CoreFoundation/CoreFoundation.h>
#include <cstdint>

extern "C" {

typedef std::int16_t OSErr;
typedef std::uint32_t FourCharCode;
typedef FourCharCode DescType;
typedef FourCharCode AEEventClass;
typedef FourCharCode AEEventID;
typedef void* SRefCon;
typedef struct OpaqueAEDataStorageType* AEDataStorage;

struct AEDesc {
    DescType descriptorType;
    AEDataStorage dataHandle;
};
typedef AEDesc AppleEvent;

typedef OSErr (*AEEventHandlerProcPtr)(const AppleEvent* theAppleEvent, AppleEvent* reply,
                                       SRefCon handlerRefcon);
typedef AEEventHandlerProcPtr AEEventHandlerUPP;

enum : OSErr {
    noErr = 0,
    errAEEventNotHandled = -1708,
    errAEHandlerNotFound = -1717,
};

// 'aevt' and 'rapp'.
enum : FourCharCode {
    kCoreEventClass = 0x61657674,
    kAEReopenApplication = 0x72617070,
};

AEEventHandlerUPP NewAEEventHandlerUPP(AEEventHandlerProcPtr userRoutine);
OSErr AEInstallEventHandler(AEEventClass theAEEventClass, AEEventID theAEEventID,
                            AEEventHandlerUPP handler, SRefCon handlerRefcon, Boolean isSysHandler);
OSErr AERemoveEventHandler(AEEventClass theAEEventClass, AEEventID theAEEventID,
                           AEEventHandlerUPP handler, Boolean isSysHandler);

} // extern "C"
