#pragma once
// The analytics entry points the program carries without a backend: every
// call is accepted and does nothing, so nothing is collected or sent.

#include <QVariant>

class VNAnalytics {
  public:
    VNAnalytics() = delete;

    static void startWithConfigure(const QVariant&) {}
    static void setLogEnabled(bool) {}
    static void event(const QVariant&) {}
    static void beginLogPageView(const QVariant&) {}
    static void endLogPageView(const QVariant&) {}
};
