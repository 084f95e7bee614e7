// Work handed to the GUI thread from other threads: it runs there, in order,
// each once, never inside the post, and what still waits goes with the
// object. (The thread run reports a hand-off it cannot see.)
#include "GuiTestSupport.h"
#include "SCA_ThreadHandoff.h"

#include <QThread>

#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class ThreadHandoffTest : public QObject {
    Q_OBJECT

private slots:
    void FunctionsFromOtherThreadsRunOnItsThreadInOrderEachOnce()
    {
        constexpr int kThreads = 4;
        constexpr int kEach = 300;
        SCA_ThreadHandoff handoff;
        struct Ran {
            int thread;
            int sequence;
            std::string payload;
            bool onGuiThread;
        };
        std::vector<Ran> ran; // touched on the GUI thread only
        QThread* gui = QThread::currentThread();
        // The posters stay until all has run: their end (the join) orders
        // nothing that the hand-off itself must.
        std::promise<void> allRan;
        std::shared_future<void> released = allRan.get_future().share();
        std::vector<std::thread> posters;
        for (int t = 0; t < kThreads; ++t) {
            posters.emplace_back([&handoff, &ran, gui, t, released] {
                for (int i = 0; i < kEach; ++i) {
                    // Made on this thread, read on the GUI thread.
                    std::string payload = "thread " + std::to_string(t) + " item " + std::to_string(i);
                    handoff.Post([&ran, gui, t, i, payload] {
                        ran.push_back({t, i, payload, QThread::currentThread() == gui});
                    });
                }
                released.wait();
            });
        }
        QTRY_COMPARE_WITH_TIMEOUT(ran.size(), std::size_t(kThreads * kEach), 60000);
        allRan.set_value();
        for (std::thread& poster : posters)
            poster.join();
        std::vector<int> next(kThreads, 0);
        for (const Ran& r : ran) {
            QVERIFY(r.onGuiThread);
            QCOMPARE(r.sequence, next[r.thread]++);
            QCOMPARE(r.payload, "thread " + std::to_string(r.thread) + " item " + std::to_string(r.sequence));
        }
        // Nothing runs twice or late.
        QCoreApplication::processEvents();
        QCOMPARE(ran.size(), std::size_t(kThreads * kEach));
    }

    void APostFromItsOwnThreadRunsLaterNotInside()
    {
        SCA_ThreadHandoff handoff;
        std::vector<int> order;
        handoff.Post([&] {
            order.push_back(1);
            // Posted while the functions run: it waits for the next turn.
            handoff.Post([&] { order.push_back(3); });
            order.push_back(2);
        });
        QVERIFY(order.empty());
        QTRY_COMPARE_WITH_TIMEOUT(order.size(), std::size_t(3), 60000);
        QCOMPARE(order, (std::vector<int>{1, 2, 3}));
    }

    // Delivering the receiver's posted calls, and those alone, runs them.
    void TheReceiversPostedCallsCarryThem()
    {
        QObject receiver;
        SCA_ThreadHandoff handoff(&receiver);
        bool ran = false;
        std::thread poster([&] { handoff.Post([&ran] { ran = true; }); });
        poster.join();
        QCoreApplication::sendPostedEvents(&handoff, QEvent::MetaCall);
        QVERIFY(!ran);
        QCoreApplication::sendPostedEvents(&receiver, QEvent::MetaCall);
        QVERIFY(ran);
    }

    // Gone with this object, or with the receiver: dropped, never run, and
    // a wake-up left in a receiver that outlives it finds nothing to run.
    void WhatStillWaitsGoesWithEither_data()
    {
        QTest::addColumn<bool>("receiverGoes");
        QTest::newRow("the hand-off goes") << false;
        QTest::newRow("the receiver goes") << true;
    }

    void WhatStillWaitsGoesWithEither()
    {
        QFETCH(bool, receiverGoes);
        auto receiver = std::make_unique<QObject>();
        auto handoff = std::make_unique<SCA_ThreadHandoff>(receiver.get());
        auto held = std::make_shared<int>(7);
        bool ran = false;
        std::thread poster([&] { handoff->Post([&ran, held] { ran = true; }); });
        poster.join();
        QCOMPARE(held.use_count(), 2L);
        if (receiverGoes) {
            receiver.reset();
            QCoreApplication::processEvents();
            QVERIFY(!ran);
            handoff.reset();
        } else {
            handoff.reset();
            QCOMPARE(held.use_count(), 1L);
            QCoreApplication::sendPostedEvents(receiver.get(), QEvent::MetaCall);
            QVERIFY(!ran);
        }
        QCOMPARE(held.use_count(), 1L);
    }
};

PELMR_GUI_TEST_MAIN(ThreadHandoffTest)
#include "ThreadHandoffTest.moc"
