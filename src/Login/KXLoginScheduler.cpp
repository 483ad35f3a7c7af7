/*
 * Resolves the scheduler anew at each current() call, so installing another one affects later
 * delays only; those already handed over stay where they are.
 */
#include "Login/KXLoginScheduler.h"

#include "Platform/Dispatch/Dispatch.h"

namespace {
KXLoginScheduler* g_installed = nullptr;
}

void KXLoginScheduler::after(const QObject* context, int ms, std::function<void()> fn) {
    Dispatch::after(context, ms, std::move(fn));
}

KXLoginScheduler& KXLoginScheduler::current() {
    static KXLoginScheduler fallback;
    return g_installed ? *g_installed : fallback;
}

void KXLoginScheduler::setCurrent(KXLoginScheduler* scheduler) {
    g_installed = scheduler;
}
