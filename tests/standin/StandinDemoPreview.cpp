// The stand-in's picture maker: a text drawn as the service draws previews,
// each character with the font where it has the glyph, else with the face
// fontconfig offers for it.

#include "standin/StandinDemoCatalogue.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <QFile>
#include <QHash>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace {

using FaceHandle = std::unique_ptr<FT_FaceRec_, decltype(&FT_Done_Face)>;

// An installed scalable face that has c, as fontconfig ranks them; nothing when none has it.
std::optional<std::pair<QByteArray, int>> fallbackFaceFor(char32_t c) {
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, FcChar32(c));
    // The charset only ranks the fonts and excludes none, so the loop below still checks each
    // candidate for c. The pattern keeps its own reference to the set, which can therefore be
    // released before the sort.
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcCharSetDestroy(wanted);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    std::optional<std::pair<QByteArray, int>> found;
    for (int i = 0; sorted && i < sorted->nfont && !found; ++i) {
        FcCharSet* has = nullptr;
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &has) != FcResultMatch ||
            !FcCharSetHasChar(has, FcChar32(c)) ||
            FcPatternGetString(sorted->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
            continue;
        FcPatternGetInteger(sorted->fonts[i], FC_INDEX, 0, &index);
        // The path belongs to the font set, so it is copied before the set is destroyed. Filling
        // found also ends the loop, which makes the best ranked match win.
        found.emplace(QByteArray(reinterpret_cast<const char*>(file)), index);
    }
    if (sorted) FcFontSetDestroy(sorted);
    return found;
}

// The faces one drawing uses: the font's own first, then the fallbacks it needed.
class Faces {
  public:
    Faces(FT_Library library, int pixelSize) : m_library(library), m_pixelSize(pixelSize) {}

    bool openOwn(const QString& path, int index) { return open(QFile::encodeName(path), index) != nullptr; }

    // The face that draws c: the font's own where it has the glyph, else a
    // fallback; the font's own (its "missing" glyph) when no face has it.
    FT_Face faceFor(char32_t c) {
        // Needs a successful openOwn first: until then m_faces is empty and front() is undefined.
        FT_Face own = m_faces.front().get();
        if (FT_Get_Char_Index(own, FT_ULong(c)) != 0) return own;
        // A fruitless search is stored as null too, so a character that no face has costs one
        // fontconfig sort per drawing, not one per occurrence.
        if (!m_fallbacks.contains(c)) {
            FT_Face fallback = nullptr;
            if (const auto where = fallbackFaceFor(c)) fallback = open(where->first, where->second);
            m_fallbacks.insert(c, fallback);
        }
        FT_Face fallback = m_fallbacks.value(c);
        return fallback ? fallback : own;
    }

  private:
    // Returns the face already opened for this path and index, or opens it at the drawing's pixel
    // size. Characters that fall back to the same file thus share one face, and a failed open is
    // remembered as null and not tried again.
    FT_Face open(const QByteArray& path, int index) {
        const QByteArray key = path + '#' + QByteArray::number(index);
        if (m_opened.contains(key)) return m_opened.value(key);
        FT_Face face = nullptr;
        if (FT_New_Face(m_library, path.constData(), index, &face) != 0) face = nullptr;
        // A bitmap-only face can refuse a size it has no strike for; its first fixed size is taken
        // then, so its glyphs may come out larger or smaller than asked.
        if (face && FT_Set_Pixel_Sizes(face, 0, FT_UInt(m_pixelSize)) != 0 &&
            (face->num_fixed_sizes <= 0 || FT_Select_Size(face, 0) != 0)) {
            FT_Done_Face(face);
            face = nullptr;
        }
        if (face) m_faces.emplace_back(face, FT_Done_Face);
        m_opened.insert(key, face);
        return face;
    }

    FT_Library m_library;
    int m_pixelSize;
    // Owns the faces; the two maps below only borrow pointers. Growth moves the handles but not
    // the faces, so pointers already handed out stay valid.
    std::vector<FaceHandle> m_faces;
    QHash<QByteArray, FT_Face> m_opened;
    QHash<char32_t, FT_Face> m_fallbacks;
};

}  // namespace

namespace StandinDemoCatalogue {

// Works in two passes: the first picks a face per character and adds up the size, the second draws
// into an image of that size. Each load overwrites the face's single glyph slot, so the second
// pass has to load the glyphs again.
QImage renderPreview(const QString& fontPath, int faceIndex, const QString& text, int pixelSize,
                     const QColor& color) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return {};
    std::unique_ptr<FT_LibraryRec_, decltype(&FT_Done_FreeType)> libraryGuard(library, FT_Done_FreeType);
    // Declared after the library: the faces are closed before it.
    Faces faces(library, pixelSize);
    if (!faces.openOwn(fontPath, faceIndex)) return {};

    struct Placed {
        FT_Face face;
        char32_t c;
    };
    std::vector<Placed> placed;
    int ascent = 0;
    int descent = 0;
    int width = 0;
    for (const char32_t c : text.toUcs4()) {
        FT_Face face = faces.faceFor(c);
        placed.push_back({face, c});
        // Metrics count 1/64 pixel: an ascender of 1536 gives 24. The descender is negative and
        // the shift rounds down, so -400 becomes -7 and then 7 pixels of room.
        ascent = std::max(ascent, int(face->size->metrics.ascender >> 6));
        descent = std::max(descent, int(-(face->size->metrics.descender >> 6)));
        if (FT_Load_Char(face, FT_ULong(c), FT_LOAD_DEFAULT) == 0) width += int(face->glyph->advance.x >> 6);
    }
    const int margin = pixelSize / 8;
    // At pixelSize 40 the margin is 5, so advances of 300 give a width of 310, and an empty text
    // gives a transparent image of 10 by 10. Text beyond 8000 pixels is cut at the right edge.
    width = std::clamp(width + 2 * margin, 1, 8000);
    const int height = std::max(1, ascent + descent + 2 * margin);
    QImage image(width, height, QImage::Format_ARGB32);
    if (image.isNull()) return {};
    image.fill(Qt::transparent);
    int pen = margin;
    const int baseline = margin + ascent;
    for (const Placed& p : placed) {
        if (FT_Load_Char(p.face, FT_ULong(p.c), FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot glyph = p.face->glyph;
        const FT_Bitmap& bitmap = glyph->bitmap;
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            for (unsigned row = 0; row < bitmap.rows; ++row) {
                const int y = baseline - glyph->bitmap_top + int(row);
                // A glyph may reach beyond its face's metrics; the checks on y and x keep such
                // pixels from being written outside the image.
                if (y < 0 || y >= height) continue;
                const unsigned char* src = bitmap.buffer + qptrdiff(row) * bitmap.pitch;
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (unsigned col = 0; col < bitmap.width; ++col) {
                    const int x = pen + glyph->bitmap_left + int(col);
                    if (x < 0 || x >= width || src[col] == 0) continue;
                    // Where glyphs overlap the stronger coverage stays: 200 already there and 80
                    // now leave 200. Only alpha varies while the colour is stored in full, as the
                    // non-premultiplied ARGB32 format expects.
                    const int alpha = std::max(qAlpha(line[x]), int(src[col]));
                    line[x] = qRgba(color.red(), color.green(), color.blue(), alpha);
                }
            }
        }
        pen += int(glyph->advance.x >> 6);
    }
    return image;
}

}  // namespace StandinDemoCatalogue
