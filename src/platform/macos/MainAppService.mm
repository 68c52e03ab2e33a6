#include "platform/macos/MainAppService.h"

#import <Foundation/Foundation.h>
#import <ServiceManagement/ServiceManagement.h>

namespace velmora::platform::mac {
namespace {

bool succeeded(BOOL done, NSError* failure, std::string& error) {
    if (!done) {
        const char* description = failure.localizedDescription.UTF8String;
        error = description != nullptr ? description : "";
    }
    return done;
}

} // namespace

long MainAppService::rawStatus() const {
    return static_cast<long>(SMAppService.mainAppService.status);
}

bool MainAppService::registerApp(std::string& error) {
    NSError* failure = nil;
    return succeeded([SMAppService.mainAppService registerAndReturnError:&failure], failure, error);
}

bool MainAppService::unregisterApp(std::string& error) {
    NSError* failure = nil;
    return succeeded([SMAppService.mainAppService unregisterAndReturnError:&failure], failure,
                     error);
}

void MainAppService::openLoginItemsSettings() {
    [SMAppService openSystemSettingsLoginItems];
}

} // namespace velmora::platform::mac
