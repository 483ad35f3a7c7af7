#pragma once
// The recognition pages show the day look while any of them lives; when the
// last one goes, the stored theme comes back. A page holds one as a member,
// so a result page that replaces another keeps the day look whatever order
// the two are made and freed in. Main thread only.

class KXRecognitionDayLook {
  public:
    KXRecognitionDayLook();
    ~KXRecognitionDayLook();
    KXRecognitionDayLook(const KXRecognitionDayLook&) = delete;
    KXRecognitionDayLook& operator=(const KXRecognitionDayLook&) = delete;

  private:
    static inline int s_holders = 0;
};
