#pragma once
// One recognition after the cut: the picture and its archive are written, the
// archive is put into the object store under the recognition prefix, the
// service is asked to recognise it ("aIFontImg"), and its result address is
// polled. It ends once, with the recognised parts or with the message the
// user sees. The picture and the archive are deleted once the store has
// answered, or when the request goes before that. Main thread only;
// everything is bound to the request.

#include "Home/Recognition/KXRecognitionArchive.h"
#include "Home/Recognition/KXRecognitionPoller.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

class KXHTTPBUSINESS;

class KXRecognitionRequest : public QObject {
    Q_OBJECT
  public:
    // ok with the parts, or the message of the failure.
    using Done = std::function<void(bool ok, const QString& message, const QVariantList& parts)>;

    static const QString kConnectionFailed;  // "服务器连接失败，稍后重试"
    static const QString kTimedOut;          // "识别超时，请重试"
    static const QString kNoText;            // "未检测到文字，请重新选择识别区域"

    explicit KXRecognitionRequest(QObject* parent = nullptr);
    ~KXRecognitionRequest() override;

    void start(const QImage& cut, const QString& imageName, unsigned imageFileType, Done done);

    // The poller of this request (tests replace its clock).
    KXRecognitionPoller& poller() { return *m_poller; }
    // The object key the archive was put under, once known.
    QString objectKey() const { return m_objectKey; }

  private:
    void ask(const QString& archiveName);
    void answered(const QVariantMap& answer);
    void end(bool ok, const QString& message, const QVariantList& parts = {});
    void removeFiles();

    KXRecognitionPoller* m_poller;
    std::unique_ptr<KXHTTPBUSINESS> m_httpB;
    QString m_objectKey;
    std::optional<KXRecognitionArchive::Files> m_files;  // on disk until the store has answered
    Done m_done;
};
