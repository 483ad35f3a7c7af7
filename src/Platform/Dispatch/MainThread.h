#pragma once
// Asserts that main-thread-only code runs on the main thread (debug builds).
// Before the application object exists any thread may.

#include "Platform/Dispatch/Dispatch.h"

#include <QCoreApplication>

#define KX_ASSERT_MAIN_THREAD() Q_ASSERT(Dispatch::isMainThread() || !QCoreApplication::instance())
