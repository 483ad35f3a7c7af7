#pragma once
// Where the archive of a cut picture is put for the service to recognise: an
// object store, under an object key the caller chooses. The program installs
// the real one (the shared object-storage uploader); until then puts fail, so
// a recognition ends with the connection message instead of waiting. Tests
// install a store of their own.

#include "Platform/Replaceable.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class KXRecognitionPictureStore : public Replaceable<KXRecognitionPictureStore> {
  public:
    // ok false with a short reason on failure.
    using Completion = std::function<void(bool ok, const QString& error)>;

    virtual ~KXRecognitionPictureStore() = default;
    // Puts bytes under objectKey. done runs once on the main thread, and not at
    // all when context is gone by then.
    virtual void put(const QByteArray& bytes, const QString& objectKey, const QObject* context,
                     Completion done);

    // The object-key prefix of recognition pictures: "aiFontPath" of the
    // storage settings the service handed out.
    static QString keyPrefix();

  private:
    friend class Replaceable<KXRecognitionPictureStore>;
    static std::shared_ptr<KXRecognitionPictureStore> makeDefault() {
        return std::make_shared<KXRecognitionPictureStore>();
    }
};
