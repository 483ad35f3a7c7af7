#include "Home/Recognition/KXRecognitionPagesSetup.h"

#include "Home/HomeWindow/KXHomePageRegistry.h"
#include "Home/Recognition/KXAIFontRecognitionView.h"
#include "Home/Recognition/KXRecognitionPictureStore.h"
#include "ServiceCore/Upload/KXAliyunOSSUpload.h"

namespace {

// Recognition pictures go to object storage through the one storage client.
class StorageClientStore : public KXRecognitionPictureStore {
  public:
    void put(const QByteArray& bytes, const QString& objectKey, const QObject* context,
             Completion done) override {
        KXOssPut request;
        request.data = bytes;
        request.objectKey = objectKey;
        auto once = std::make_shared<Completion>(std::move(done));
        KXAliyunOSSUpload::aliyunInit().put(
            request, context, {},
            [once] {
                if (*once) std::exchange(*once, {})(true, QString());
            },
            [once](const KXOssError& error) {
                if (*once) std::exchange(*once, {})(false, error.message);
            });
    }
};

}  // namespace

namespace KXRecognitionPagesSetup {

void useStorageClient() {
    KXRecognitionPictureStore::setCurrent(std::make_shared<StorageClientStore>());
}

void install() {
    // The page shows the day look and puts the stored theme back when it goes.
    KXHomePageRegistry::registerPage(KXHomePageIdentifier::recognition, [](const KXHomePageRequest& r) {
        return new KXAIFontRecognitionView(r.parent);
    });
}

}  // namespace KXRecognitionPagesSetup
