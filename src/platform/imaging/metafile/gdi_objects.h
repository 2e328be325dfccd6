#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/imaging/pixel_types.h"

// Pen styles: the line style in the low 4 bits, end cap, join and pen type above.
enum : uint32_t {
    PS_SOLID = 0,
    PS_DASH = 1,
    PS_DOT = 2,
    PS_DASHDOT = 3,
    PS_DASHDOTDOT = 4,
    PS_NULL = 5,
    PS_INSIDEFRAME = 6,
    PS_USERSTYLE = 7,
    PS_ALTERNATE = 8,
    PS_STYLE_MASK = 0x0000000F,
    PS_ENDCAP_ROUND = 0x00000000,
    PS_ENDCAP_SQUARE = 0x00000100,
    PS_ENDCAP_FLAT = 0x00000200,
    PS_ENDCAP_MASK = 0x00000F00,
    PS_JOIN_ROUND = 0x00000000,
    PS_JOIN_BEVEL = 0x00001000,
    PS_JOIN_MITER = 0x00002000,
    PS_JOIN_MASK = 0x0000F000,
    PS_COSMETIC = 0x00000000,
    PS_GEOMETRIC = 0x00010000,
    PS_TYPE_MASK = 0x000F0000,
};

// Brush styles and hatches.
enum : uint32_t {
    BS_SOLID = 0,
    BS_NULL = 1,
    BS_HATCHED = 2,
    BS_PATTERN = 3,
    BS_INDEXED = 4,
    BS_DIBPATTERN = 5,
    BS_DIBPATTERNPT = 6,
    BS_PATTERN8X8 = 7,
    BS_DIBPATTERN8X8 = 8,
    BS_MONOPATTERN = 9,
};
enum : uint32_t {
    HS_HORIZONTAL = 0,
    HS_VERTICAL = 1,
    HS_FDIAGONAL = 2,
    HS_BDIAGONAL = 3,
    HS_CROSS = 4,
    HS_DIAGCROSS = 5,
    // EMF's solid "hatches": the brush colour, the text colour, the background colour.
    HS_SOLIDCLR = 6,
    HS_DITHEREDCLR = 7,
    HS_SOLIDTEXTCLR = 8,
    HS_DITHEREDTEXTCLR = 9,
    HS_SOLIDBKCLR = 10,
    HS_DITHEREDBKCLR = 11,
};

// A decoded bitmap of a blit or a pattern brush: premultiplied ARGB words as cairo keeps
// them (blue in the low byte), rows top first, Width words a row.
struct TMetafileImage {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels;
    // A 1-bit bitmap: pattern brushes of these draw set bits in the background colour and
    // clear bits in the text colour; Pixels hold white and black.
    bool Monochrome = false;
    // Rows were stored bottom-up: source rectangles of SetDIBitsToDevice and StretchDIBits
    // count their y from the bottom row.
    bool BottomUp = false;
};

struct TBrush;

struct TPen {
    uint32_t Style = PS_SOLID;
    // In logical units; 0 draws one device pixel wide.
    double Width = 0;
    TColor Color = clBlack;
    // Dash and gap lengths of a user style, in logical units for geometric pens.
    std::vector<double> Dashes;
    // A geometric pen's hatched or pattern brush; null: solid in Color.
    std::shared_ptr<const TBrush> Brush;

    uint32_t LineStyle() const { return Style & PS_STYLE_MASK; }
    bool Geometric() const { return (Style & PS_TYPE_MASK) == PS_GEOMETRIC; }
};

struct TBrush {
    uint32_t Style = BS_SOLID;
    TColor Color = clWhite;
    uint32_t Hatch = 0;
    std::shared_ptr<const TMetafileImage> Pattern; // pattern brushes
};

// A logical font as the records describe it. The face name is UTF-8.
struct TFont {
    int32_t Height = 0;
    int32_t Width = 0;
    int32_t Escapement = 0; // tenths of a degree, counter-clockwise
    int32_t Orientation = 0;
    int32_t Weight = 400;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    uint8_t CharSet = 0;
    uint8_t PitchAndFamily = 0;
    std::string FaceName;
};

// A rectangle with doubles: left, top, right, bottom.
struct TRectD {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// A corner of a shaded rectangle or triangle.
struct TGradientVertex {
    double X = 0, Y = 0;
    double Red = 0, Green = 0, Blue = 0; // 0 to 1
};

// A region as a list of rectangles. WMF regions are in logical units, EMF regions in
// device units of the reference device.
struct TRegion {
    std::vector<TRectD> Rects;
};

struct TLogicalPalette {
    std::vector<TColor> Entries;
};

struct TGdiObject {
    enum TKind { None, Pen, Brush, Font, Region, Palette };
    TKind Kind = None;
    std::shared_ptr<const TPen> PenObject;
    std::shared_ptr<const TBrush> BrushObject;
    std::shared_ptr<const TFont> FontObject;
    std::shared_ptr<const TRegion> RegionObject;
    std::shared_ptr<const TLogicalPalette> PaletteObject;

    static TGdiObject Of(std::shared_ptr<const TPen> Value);
    static TGdiObject Of(std::shared_ptr<const TBrush> Value);
    static TGdiObject Of(std::shared_ptr<const TFont> Value);
    static TGdiObject Of(std::shared_ptr<const TRegion> Value);
    static TGdiObject Of(std::shared_ptr<const TLogicalPalette> Value);
};

// The object table of a playback. WMF records put a new object in the lowest free slot;
// EMF records name the slot. Slots beyond Limit are refused (Add returns false, Get
// finds nothing) the way the system refuses handles it never gave out.
class TObjectTable {
  public:
    explicit TObjectTable(size_t Limit) : limit_(Limit) {}

    bool AddToFreeSlot(TGdiObject Object);
    bool Put(size_t Index, TGdiObject Object);
    const TGdiObject* Get(size_t Index) const;
    void Delete(size_t Index);

  private:
    size_t limit_;
    size_t firstFree_ = 0;
    std::vector<TGdiObject> slots_;
};

// The system's stock objects an EMF names with the high bit set.
constexpr uint32_t StockObjectFlag = 0x80000000;
// The stock object Index (WHITE_BRUSH 0 to DC_PEN 19); None for an unknown one.
TGdiObject StockObject(uint32_t Index);

// A colour reference: 0x00BBGGRR, or a palette index when the high byte is 1.
TColor ResolveColorRef(uint32_t Value, const TLogicalPalette* Palette);
