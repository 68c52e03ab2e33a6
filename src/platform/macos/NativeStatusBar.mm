#include "platform/macos/NativeStatusBar.h"

#include <QMenu>

#import <AppKit/AppKit.h>

namespace velmora::platform::mac {

struct NativeStatusBar::Item {
    NSStatusItem* item = nil;
};

NativeStatusBar::NativeStatusBar()
    : m_item(std::make_unique<Item>()) {}

NativeStatusBar::~NativeStatusBar() {
    removeItem();
}

void NativeStatusBar::addItem() {
    m_item->item = [NSStatusBar.systemStatusBar statusItemWithLength:NSVariableStatusItemLength];
}

void NativeStatusBar::removeItem() {
    if (m_item->item != nil) {
        [NSStatusBar.systemStatusBar removeStatusItem:m_item->item];
        m_item->item = nil;
    }
}

void NativeStatusBar::setSymbol(const std::string& symbolName) {
    NSImage* image =
        [NSImage imageWithSystemSymbolName:[NSString stringWithUTF8String:symbolName.c_str()]
                  accessibilityDescription:@"Velmora"];
    [image setTemplate:YES]; // `template` is a C++ keyword: no dot syntax here
    m_item->item.button.image = image;
}

void NativeStatusBar::setMenu(QMenu* menu) {
    m_item->item.menu = menu != nullptr ? menu->toNSMenu() : nil;
}

} // namespace velmora::platform::mac
