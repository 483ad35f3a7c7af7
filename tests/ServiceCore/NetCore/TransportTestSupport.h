/*
 * Each recorder registers itself on construction, appends what it receives to a public list in
 * order of arrival, and unregisters on destruction, so it must be created before the action under
 * test.
 */
#pragma once
// Recorders for what the transport does besides calling blocks: HUD alerts
// and "homeNotificationCenter" posts.

#include "Platform/Notifications/KXNotificationCenter.h"
#include "ServiceCore/NetCore/KXAlertPresenter.h"
#include "ServiceCore/NetCore/KXHomeNotification.h"

#include <QList>
#include <QPair>
#include <QVariantMap>

class RecordingAlertPresenter : public KXAlertPresenter {
  public:
    RecordingAlertPresenter() { KXAlertPresenter::install(this); }
    // Installs null, not the presenter that was there before, so recorders should not be nested.
    ~RecordingAlertPresenter() override { KXAlertPresenter::install(nullptr); }
    void showHudAlert(int type, const QString& message) override { huds.append({type, message}); }
    QList<QPair<int, QString>> huds;
};

class HomeNotificationRecorder {
  public:
    HomeNotificationRecorder() {
        // The observer key and the lambda both hold this object's address, so it must not be
        // copied or moved.
        KXNotificationCenter::defaultCenter().addObserver(
            KXHomeNotification::name, static_cast<const void*>(this),
            [this](const KXNotification& n) { posts.append(n.userInfo); });
    }
    ~HomeNotificationRecorder() { KXNotificationCenter::defaultCenter().removeObserver(this); }
    QList<QVariantMap> posts;
};
