#pragma once
// The upload window: a small floating window above the others whose content
// is KXFontUpLoadViewController. It is never closed, only ordered out, so the
// next opening finds it (by its identifier) with its queue, while the engine
// goes on uploading.
//
// The My fonts page opens it with one call:
//   KXFontUploadWindowController::openUploadWindow(fonts, KXUploadOpenMode::NewUpload);
// (fonts: local-font records with at least "fontid", "fontname", "ttfPath"),
// and syncs one font from its context menu with syncOneFont(record), which
// goes to the open window or else straight to the engine.

#include <QVariantList>
#include <QVariantMap>
#include <QWidget>

class KXFontUpLoadViewController;

enum class KXUploadOpenMode {
    NewUpload,      // upload these fonts
    KeepUploading,  // the fonts continue an upload the engine knows
    SeeCloudFonts,  // open on the cloud tab
};

class KXFontUploadWindowController : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* kIdentifier = "KXFontUpLoadWindow";
    static constexpr int kWidth = 450;
    static constexpr int kHeight = 520;

    explicit KXFontUploadWindowController(QWidget* parent = nullptr);

    // Set by the opener before the window loads.
    void setUpLoadData(const QVariantList& fonts) { m_upLoadData = fonts; }
    void setSeewebfonts(bool see) { m_seewebfonts = see; }
    void setKeepUpLoadingFont(bool keep) { m_keepUpLoadingFont = keep; }
    // Makes the content with the properties above (once).
    void windowDidLoad();
    KXFontUpLoadViewController* contentViewController() const { return m_content; }

    // --- the opener ---
    // The window already made, or null.
    static KXFontUploadWindowController* existingWindow();
    // Opens (or brings to the front) the window with these fonts, centred on the screen.
    static KXFontUploadWindowController* openUploadWindow(const QVariantList& fonts, KXUploadOpenMode mode);
    // One local-font record to sync: into the open window's queue, or to the engine.
    static void syncOneFont(const QVariantMap& record);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void setUpUI();
    void centre();

    QVariantList m_upLoadData;
    bool m_seewebfonts = false;
    bool m_keepUpLoadingFont = false;
    KXFontUpLoadViewController* m_content = nullptr;
};

// What the program registers of the upload side at start.
namespace KXUploadPagesSetup {
// Makes the upload engine, so that it hears a sign-out from the start.
void install();
}  // namespace KXUploadPagesSetup
