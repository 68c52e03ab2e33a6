#include "platform/qt/QtDispatch.h"

#include <QMetaObject>
#include <QPointer>
#include <QSocketNotifier>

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

Subscription QtDispatch::watchReadable(int fd, Work onReadable) {
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, &m_mainContext);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [work = std::move(onReadable)] { work(); });
    // The work may end its own watch from inside the notifier's signal: it goes later.
    return Subscription([watch = QPointer<QSocketNotifier>(notifier)] {
        if (watch) {
            watch->setEnabled(false);
            watch->deleteLater();
        }
    });
}

void QtDispatch::waitForBackground() {
    m_background.waitForDone();
}

} // namespace velmora::platform
