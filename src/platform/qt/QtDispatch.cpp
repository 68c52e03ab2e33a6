#include "platform/qt/QtDispatch.h"

#include <QMetaObject>

namespace velmora::platform {

QtDispatch::QtDispatch() {
    m_background.setMaxThreadCount(1);
}

QtDispatch::~QtDispatch() {
    m_background.waitForDone();
}

void QtDispatch::mainAsync(Work work) {
    QMetaObject::invokeMethod(&m_mainContext, std::move(work), Qt::QueuedConnection);
}

void QtDispatch::backgroundAsync(Work work) {
    m_background.start(std::move(work));
}

void QtDispatch::waitForBackground() {
    m_background.waitForDone();
}

} // namespace velmora::platform
