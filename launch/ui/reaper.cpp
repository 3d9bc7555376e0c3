/*
 * Keeps one application-owned timer that reaps every 250 ms until ReapStartedPrograms returns 0;
 * each new call starts it again, and its destruction resets the pointer.
 */
#include "launch/ui/reaper.h"

#include <QCoreApplication>
#include <QTimer>

#include "platform/process/start_program.h"

namespace vu {

void WatchStartedPrograms() {
  static QTimer* timer = nullptr;
  if (!timer) {
    timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(250);
    QObject::connect(timer, &QTimer::timeout, [] {
      if (process::ReapStartedPrograms() == 0) timer->stop();
    });
    QObject::connect(timer, &QObject::destroyed, [] { timer = nullptr; });
  }
  timer->start();
}

}  // namespace vu
