// SPDX-License-Identifier: MIT
#include "testing/offscreen_qt.h"

#include <QSemaphore>
#include <QString>
#include <QThreadPool>
#include <QtGlobal>

namespace kelvane::testing {
namespace {

QtMessageHandler g_previous = nullptr;

void FilterNotices(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.startsWith("This plugin does not support")) return;
    if (g_previous) g_previous(type, context, message);
}

}  // namespace

void SilenceOffscreenNotices() { g_previous = qInstallMessageHandler(FilterNotices); }

void StartQtWorkerPoolInFull() {
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setExpiryTimeout(-1);
    const int threads = pool->maxThreadCount();
    // Each task holds its thread until all are running, so the pool must
    // start every one of them. Static: the workers may still be leaving
    // acquire() when this returns.
    static QSemaphore running, go;
    for (int i = 0; i < threads; ++i) {
        pool->start([] {
            running.release();
            go.acquire();
        });
    }
    running.acquire(threads);
    go.release(threads);
}

}  // namespace kelvane::testing
