// Marks the moment a start-up is over: the first time the event loop has
// shown the window and has nothing left to do, the monotonic clock is
// printed and the program ends.
#pragma once

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <cstdio>
#include <ctime>
#include <functional>

inline void ReportWhenIdle(std::function<void()> quit) {
    auto* dispatcher = QAbstractEventDispatcher::instance();
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(
        dispatcher, &QAbstractEventDispatcher::aboutToBlock, [connection, quit = std::move(quit)] {
            QObject::disconnect(*connection);
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::printf("ready %lld\n",
                        static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
            std::fflush(stdout);
            quit();
        });
}
