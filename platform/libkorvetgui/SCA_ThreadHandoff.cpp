#include "SCA_ThreadHandoff.h"

#include <utility>

SCA_ThreadHandoff::SCA_ThreadHandoff(QObject* receiver)
{
    auto run = [waiting = m_waiting] { RunWaiting(*waiting); };
    connect(this, &SCA_ThreadHandoff::Posted, receiver ? receiver : this, run, Qt::QueuedConnection);
}

SCA_ThreadHandoff::~SCA_ThreadHandoff()
{
    std::vector<std::function<void()>> dropped;
    std::lock_guard<std::mutex> hold(m_waiting->lock);
    dropped.swap(m_waiting->functions);
}

void SCA_ThreadHandoff::Post(std::function<void()> function)
{
    {
        std::lock_guard<std::mutex> hold(m_waiting->lock);
        m_waiting->functions.push_back(std::move(function));
    }
    // A wake-up each: the first to come runs all that wait, the others find
    // none, and a wake-up removed from the receiver's queue strands nothing.
    emit Posted(QPrivateSignal());
}

void SCA_ThreadHandoff::RunWaiting(Waiting& waiting)
{
    std::vector<std::function<void()>> taken;
    {
        std::lock_guard<std::mutex> hold(waiting.lock);
        taken.swap(waiting.functions);
    }
    for (const std::function<void()>& function : taken)
        if (function)
            function();
}
