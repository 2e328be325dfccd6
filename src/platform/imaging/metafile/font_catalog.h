#pragma once

#include <cairo.h>
#include <map>
#include <mutex>
#include <string>

#include "platform/imaging/metafile/gdi_objects.h"

// Proportions of a face, per unit of its em size.
struct TFaceMetrics {
    double Ascent = 0.8;       // of the cell above the baseline
    double Descent = 0.2;      // of the cell below it
    double AverageWidth = 0.5; // of an average character
};

// A face chosen for a logical font.
struct TFaceChoice {
    cairo_font_face_t* Face = nullptr; // the caller's reference: destroy it after use
    TFaceMetrics Metrics;
    // True when the face is the named one or an alias fontconfig gives for it.
    bool Named = false;
    // True when fontconfig was asked (the font was not known yet).
    bool Searched = false;
};

// Faces for logical fonts through fontconfig: the named family when the system has it
// or fontconfig knows a stand-in for it (a metric-compatible alias), else DejaVu Sans,
// DejaVu Serif or DejaVu Sans Mono by the font's family and pitch. Weight and italics
// choose the style. Shared by every playback; safe to use from several threads.
class TFontCatalog {
  public:
    static TFontCatalog& Shared();
    ~TFontCatalog();

    // Face is null only when fontconfig finds no font at all. Without MaySearch a font not
    // known yet gets the DejaVu face of its family.
    TFaceChoice Choose(const TFont& Font, bool MaySearch = true);
    // A face of the font's weight and style that has a glyph for Char (a reference for the
    // caller), or null when no installed font has one.
    cairo_font_face_t* FaceWithChar(uint32_t Char, const TFont& Font);

  private:
    TFontCatalog() = default;
    TFaceChoice Find(const std::string& Family, int Weight, bool Italic, uint8_t PitchAndFamily);

    std::mutex lock_;
    std::map<std::string, TFaceChoice> faces_;
    std::map<std::pair<uint32_t, int>, cairo_font_face_t*> fallbacks_;
};
