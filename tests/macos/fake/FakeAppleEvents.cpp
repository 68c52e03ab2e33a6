// The fake's Apple Event Manager: the application's dispatch table, and dispatching an event.
#include "FakeObject.h"

namespace velmora::fakemac {

// Keeps one handler for each pair of event class and event ID in the world's map, and calls it
// directly when a test sends that pair. AEInstallEventHandler fills the map, sendAppleEvent passes
// back whatever the handler returns, and AERemoveEventHandler drops an entry only when the caller
// names the same handler that was installed.
OSErr sendAppleEvent(AEEventClass eventClass, AEEventID eventID) {
    const auto found = world().appleEventHandlers.find({eventClass, eventID});
    if (found == world().appleEventHandlers.end()) {
        return errAEEventNotHandled;
    }
    // Both records are zero-initialised, so a handler finds no parameters in them.
    AppleEvent event{};
    AppleEvent reply{};
    return found->second.handler(&event, &reply, found->second.refcon);
}

} // namespace velmora::fakemac

using namespace velmora::fakemac;

extern "C" {

AEEventHandlerUPP NewAEEventHandlerUPP(AEEventHandlerProcPtr userRoutine) {
    return userRoutine;
}

OSErr AEInstallEventHandler(AEEventClass theAEEventClass, AEEventID theAEEventID,
                            AEEventHandlerUPP handler, SRefCon handlerRefcon,
                            Boolean isSysHandler) {
    if (isSysHandler) {
        misuse("AEInstallEventHandler: into the system's dispatch table");
    }
    // Assigning through the key means a second install for the same pair replaces the first.
    world().appleEventHandlers[{theAEEventClass, theAEEventID}] = {handler, handlerRefcon};
    return noErr;
}

OSErr AERemoveEventHandler(AEEventClass theAEEventClass, AEEventID theAEEventID,
                           AEEventHandlerUPP handler, Boolean isSysHandler) {
    const auto found = world().appleEventHandlers.find({theAEEventClass, theAEEventID});
    if (isSysHandler || found == world().appleEventHandlers.end() ||
        found->second.handler != handler) {
        return errAEHandlerNotFound;
    }
    world().appleEventHandlers.erase(found);
    return noErr;
}

} // extern "C"
