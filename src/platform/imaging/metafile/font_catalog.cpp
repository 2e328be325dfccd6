#include "platform/imaging/metafile/font_catalog.h"

#include <algorithm>
#include <cairo-ft.h>
#include <cctype>
#include <fontconfig/fontconfig.h>
#include <set>
#include <vector>

#include FT_TRUETYPE_TABLES_H

namespace {

// Faces kept at most; a picture naming more distinct fonts than this starts the cache
// afresh.
constexpr size_t MaxFaces = 256;
// Characters whose stand-in face is remembered at most.
constexpr size_t MaxFallbacks = 4096;

std::string Lower(std::string Text) {
    for (char& c : Text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return Text;
}

struct TPatternDeleter {
    void operator()(FcPattern* P) const { FcPatternDestroy(P); }
};
using TPatternHandle = std::unique_ptr<FcPattern, TPatternDeleter>;

TPatternHandle Request(const std::string& Family, int Weight, bool Italic) {
    TPatternHandle pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(Family.c_str()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT,
                        FcWeightFromOpenType(std::clamp(Weight <= 0 ? 400 : Weight, 100, 900)));
    FcPatternAddInteger(pattern.get(), FC_SLANT, Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    return pattern;
}

std::vector<std::string> Families(FcPattern* Pattern) {
    std::vector<std::string> names;
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(Pattern, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        names.push_back(Lower(reinterpret_cast<const char*>(name)));
    return names;
}

// The first family fontconfig offers for each generic family (of a weight and style): where
// the defaults begin in any name's list. Found once. Fantasy and cursive count too: names
// filed under them (Impact, Comic Sans MS) get those defaults, which are other designs
// altogether, and may be a dingbat font whose symbols sit where the letters belong.
const std::set<std::string>& GenericHeads(int Weight, bool Italic) {
    static std::map<int, std::set<std::string>> found; // under the catalog's lock
    std::set<std::string>& heads = found[Weight * 2 + (Italic ? 1 : 0)];
    if (heads.empty()) {
        for (const char* generic : {"sans-serif", "serif", "monospace", "fantasy", "cursive"}) {
            const std::vector<std::string> defaults =
                Families(Request(generic, Weight, Italic).get());
            if (defaults.size() > 1)
                heads.insert(defaults[0] == generic ? defaults[1] : defaults[0]);
        }
    }
    return heads;
}

// The requested family and the stand-ins fontconfig lists for it ahead of the defaults
// of the generic families (which every unknown name gets as well).
std::set<std::string> NameAndStandIns(const std::vector<std::string>& Offered, int Weight,
                                      bool Italic) {
    const std::set<std::string>& heads = GenericHeads(Weight, Italic);
    std::set<std::string> names;
    for (size_t i = 0; i < Offered.size(); ++i) {
        if (i > 0 && heads.count(Offered[i])) break;
        names.insert(Offered[i]);
    }
    return names;
}

TFaceMetrics MetricsOf(cairo_font_face_t* Face) {
    TFaceMetrics metrics;
    cairo_matrix_t size, identity;
    cairo_matrix_init_scale(&size, 1000, 1000);
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_scaled_font_t* scaled = cairo_scaled_font_create(Face, &size, &identity, options);
    cairo_font_options_destroy(options);
    if (cairo_scaled_font_status(scaled) == CAIRO_STATUS_SUCCESS) {
        cairo_font_extents_t extents;
        cairo_scaled_font_extents(scaled, &extents);
        if (extents.ascent > 0) metrics.Ascent = extents.ascent / 1000;
        if (extents.descent > 0) metrics.Descent = extents.descent / 1000;
        if (FT_Face face = cairo_ft_scaled_font_lock_face(scaled)) {
            const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
            const double em = face->units_per_EM;
            if (os2 != nullptr && em > 0) {
                if (os2->usWinAscent + os2->usWinDescent > 0) {
                    metrics.Ascent = os2->usWinAscent / em;
                    metrics.Descent = os2->usWinDescent / em;
                }
            }
            cairo_ft_scaled_font_unlock_face(scaled);
        }
        // The average character width the logical font's width refers to: lower-case
        // letters and the space weighted by how often English text uses them (newer fonts
        // store an average over all their glyphs instead, which is much wider).
        static const char Letters[] = "abcdefghijklmnopqrstuvwxyz ";
        static const int Weights[] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6,  35, 20, 56,
                                      56, 17, 4,  49, 56,  71, 31, 10, 18, 3, 18, 2,  166};
        double sum = 0;
        for (int i = 0; i < 27; ++i) {
            cairo_text_extents_t e;
            const char text[2] = {Letters[i], 0};
            cairo_scaled_font_text_extents(scaled, text, &e);
            sum += e.x_advance * Weights[i];
        }
        if (sum > 0) metrics.AverageWidth = sum / 1000 / 1000;
    }
    cairo_scaled_font_destroy(scaled);
    return metrics;
}

} // namespace

#if defined(__SANITIZE_ADDRESS__)
#define VNTRL_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VNTRL_LEAK_CHECKED 1
#endif
#endif
#ifdef VNTRL_LEAK_CHECKED
// Fontconfig loses a few hundred bytes once while it parses its configuration files. The
// leak checker of the sanitizer builds sees only the allocating frame inside the library
// (it is built without frame pointers), so its allocations as a whole are not reported;
// ours go through owning handles.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif

TFontCatalog& TFontCatalog::Shared() {
    // Lives to the end of the process: faces may still be in use by playbacks of other
    // threads while static objects go.
    static TFontCatalog* catalog = new TFontCatalog();
    return *catalog;
}

TFontCatalog::~TFontCatalog() {
    for (auto& entry : faces_)
        cairo_font_face_destroy(entry.second.Face);
    for (auto& entry : fallbacks_)
        if (entry.second != nullptr) cairo_font_face_destroy(entry.second);
}

cairo_font_face_t* TFontCatalog::FaceWithChar(uint32_t Char, const TFont& Font) {
    const int weight = Font.Weight >= 600 ? 700 : 400;
    const int style = weight + (Font.Italic ? 1 : 0);
    const std::lock_guard<std::mutex> guard(lock_);
    const auto key = std::make_pair(Char, style);
    auto found = fallbacks_.find(key);
    if (found == fallbacks_.end()) {
        if (fallbacks_.size() >= MaxFallbacks) {
            for (auto& entry : fallbacks_)
                if (entry.second != nullptr) cairo_font_face_destroy(entry.second);
            fallbacks_.clear();
        }
        cairo_font_face_t* face = nullptr;
        TPatternHandle pattern = Request("sans-serif", weight, Font.Italic);
        FcCharSet* wanted = FcCharSetCreate();
        FcCharSetAddChar(wanted, Char);
        FcPatternAddCharSet(pattern.get(), FC_CHARSET, wanted);
        FcCharSetDestroy(wanted);
        FcResult result;
        TPatternHandle match(FcFontMatch(nullptr, pattern.get(), &result));
        FcCharSet* has = nullptr;
        if (match && FcPatternGetCharSet(match.get(), FC_CHARSET, 0, &has) == FcResultMatch &&
            FcCharSetHasChar(has, Char))
            face = cairo_ft_font_face_create_for_pattern(match.get());
        found = fallbacks_.emplace(key, face).first;
    }
    if (found->second != nullptr) cairo_font_face_reference(found->second);
    return found->second;
}

TFaceChoice TFontCatalog::Find(const std::string& Family, int Weight, bool Italic,
                               uint8_t PitchAndFamily) {
    const std::string requested = Lower(Family);
    TFaceChoice choice;
    TPatternHandle pattern = Request(Family, Weight, Italic);
    const std::set<std::string> acceptable =
        NameAndStandIns(Families(pattern.get()), Weight, Italic);
    FcResult result;
    TPatternHandle match(FcFontMatch(nullptr, pattern.get(), &result));
    bool named = false;
    if (match && !requested.empty()) {
        for (const std::string& family : Families(match.get()))
            if (family == requested || acceptable.count(family)) named = true;
    }
    if (!named) {
        const uint8_t family = PitchAndFamily & 0xF0, pitch = PitchAndFamily & 0x03;
        const char* stand_in = "DejaVu Sans";
        if (family == 0x30 || pitch == 1)
            stand_in = "DejaVu Sans Mono";
        else if (family == 0x10)
            stand_in = "DejaVu Serif";
        TPatternHandle fallback = Request(stand_in, Weight, Italic);
        match.reset(FcFontMatch(nullptr, fallback.get(), &result));
    }
    if (!match) return choice;
    choice.Face = cairo_ft_font_face_create_for_pattern(match.get());
    choice.Named = named;
    choice.Metrics = MetricsOf(choice.Face);
    return choice;
}

TFaceChoice TFontCatalog::Choose(const TFont& Font, bool MaySearch) {
    const int weight = Font.Weight;
    const std::string style = '\n' + std::to_string(weight >= 600) + std::to_string(Font.Italic) +
                              std::to_string(Font.PitchAndFamily);
    // Without a search: the DejaVu face of the font's family.
    const std::string key = (MaySearch ? Lower(Font.FaceName) : std::string("\n")) + style;
    const std::lock_guard<std::mutex> guard(lock_);
    auto found = faces_.find(key);
    if (found != faces_.end()) {
        cairo_font_face_reference(found->second.Face);
        TFaceChoice choice = found->second;
        choice.Searched = false;
        return choice;
    }
    if (faces_.size() >= MaxFaces) {
        for (auto& entry : faces_)
            cairo_font_face_destroy(entry.second.Face);
        faces_.clear();
    }
    TFaceChoice choice =
        Find(Font.FaceName, weight >= 600 ? 700 : 400, Font.Italic, Font.PitchAndFamily);
    faces_.emplace(key, choice);
    if (choice.Face != nullptr) cairo_font_face_reference(choice.Face);
    return choice;
}
