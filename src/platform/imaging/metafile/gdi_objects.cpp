/*
 * Builds tagged GDI objects, keeps them in a table addressed by index, supplies stock objects by
 * index and resolves colour references. Each Of overload sets Kind to match the one pointer it
 * fills. The table keeps firstFree_ at or below its lowest empty slot, so AddToFreeSlot need not
 * rescan from zero.
 */
#include "platform/imaging/metafile/gdi_objects.h"

#include <utility>

TGdiObject TGdiObject::Of(std::shared_ptr<const TPen> Value) {
    TGdiObject object;
    object.Kind = Pen;
    object.PenObject = std::move(Value);
    return object;
}

TGdiObject TGdiObject::Of(std::shared_ptr<const TBrush> Value) {
    TGdiObject object;
    object.Kind = Brush;
    object.BrushObject = std::move(Value);
    return object;
}

TGdiObject TGdiObject::Of(std::shared_ptr<const TFont> Value) {
    TGdiObject object;
    object.Kind = Font;
    object.FontObject = std::move(Value);
    return object;
}

TGdiObject TGdiObject::Of(std::shared_ptr<const TRegion> Value) {
    TGdiObject object;
    object.Kind = Region;
    object.RegionObject = std::move(Value);
    return object;
}

TGdiObject TGdiObject::Of(std::shared_ptr<const TLogicalPalette> Value) {
    TGdiObject object;
    object.Kind = Palette;
    object.PaletteObject = std::move(Value);
    return object;
}

// Starts the scan at firstFree_ and skips filled slots. If every slot is filled, firstFree_ equals
// the size and Put appends one slot. For example, with slots [pen, empty, brush] and firstFree_ 0,
// the object lands in slot 1. The call returns false once the hint reaches limit_.
bool TObjectTable::AddToFreeSlot(TGdiObject Object) {
    while (firstFree_ < slots_.size() && slots_[firstFree_].Kind != TGdiObject::None)
        ++firstFree_;
    return Put(firstFree_, std::move(Object));
}

// Refuses any index at or past limit_. Growing the table fills the gap with default objects, which
// Get reports as absent. An object already at Index is replaced.
bool TObjectTable::Put(size_t Index, TGdiObject Object) {
    if (Index >= limit_) return false;
    if (Index >= slots_.size()) slots_.resize(Index + 1);
    slots_[Index] = std::move(Object);
    return true;
}

const TGdiObject* TObjectTable::Get(size_t Index) const {
    if (Index >= slots_.size() || slots_[Index].Kind == TGdiObject::None) return nullptr;
    return &slots_[Index];
}

// An index past the end is ignored. Moving the hint back lets the freed slot be reused first.
void TObjectTable::Delete(size_t Index) {
    if (Index >= slots_.size()) return;
    slots_[Index] = TGdiObject();
    if (Index < firstFree_) firstFree_ = Index;
}

namespace {

std::shared_ptr<const TBrush> SolidBrush(TColor Color, uint32_t Style = BS_SOLID) {
    auto brush = std::make_shared<TBrush>();
    brush->Style = Style;
    brush->Color = Color;
    return brush;
}

std::shared_ptr<const TPen> StockPen(TColor Color, uint32_t Style = PS_SOLID) {
    auto pen = std::make_shared<TPen>();
    pen->Style = Style;
    pen->Color = Color;
    return pen;
}

std::shared_ptr<const TFont> StockFont(int32_t Height, uint8_t PitchAndFamily, const char* Face) {
    auto font = std::make_shared<TFont>();
    font->Height = Height;
    font->PitchAndFamily = PitchAndFamily;
    font->FaceName = Face;
    return font;
}

} // namespace

// Index 9 and any index past 19 give a default object, which has no kind.
TGdiObject StockObject(uint32_t Index) {
    constexpr uint8_t FixedPitch = 1, VariablePitch = 2, Modern = 0x30, Swiss = 0x20;
    switch (Index) {
    case 0:
        return TGdiObject::Of(SolidBrush(RGBColor(255, 255, 255)));
    case 1:
        return TGdiObject::Of(SolidBrush(RGBColor(192, 192, 192)));
    case 2:
        return TGdiObject::Of(SolidBrush(RGBColor(128, 128, 128)));
    case 3:
        return TGdiObject::Of(SolidBrush(RGBColor(64, 64, 64)));
    case 4:
        return TGdiObject::Of(SolidBrush(RGBColor(0, 0, 0)));
    case 5:
        // Stock indices 5 and 8 carry a null style. Their colour is only a placeholder.
        return TGdiObject::Of(SolidBrush(clBlack, BS_NULL));
    case 6:
        return TGdiObject::Of(StockPen(RGBColor(255, 255, 255)));
    case 7:
        return TGdiObject::Of(StockPen(RGBColor(0, 0, 0)));
    case 8:
        return TGdiObject::Of(StockPen(clBlack, PS_NULL));
    case 10: // OEM_FIXED_FONT
    case 11: // ANSI_FIXED_FONT
    case 16: // SYSTEM_FIXED_FONT
        return TGdiObject::Of(StockFont(16, FixedPitch | Modern, "Courier New"));
    case 12: // ANSI_VAR_FONT
    case 13: // SYSTEM_FONT
    case 14: // DEVICE_DEFAULT_FONT
        return TGdiObject::Of(StockFont(16, VariablePitch | Swiss, "System"));
    case 15: // DEFAULT_PALETTE
        return TGdiObject::Of(std::make_shared<const TLogicalPalette>());
    case 17: // DEFAULT_GUI_FONT
        return TGdiObject::Of(StockFont(-11, VariablePitch | Swiss, "MS Shell Dlg"));
    case 18: // DC_BRUSH
        return TGdiObject::Of(SolidBrush(RGBColor(255, 255, 255)));
    case 19: // DC_PEN
        return TGdiObject::Of(StockPen(RGBColor(0, 0, 0)));
    default:
        return TGdiObject();
    }
}

// A top byte of 1 selects a palette entry by the low 16 bits. For example, 0x01000005 gives entry
// 5 when the palette has at least six entries, and black otherwise. Any other value keeps only its
// low 24 bits, so 0x02FF0000 becomes 0xFF0000.
TColor ResolveColorRef(uint32_t Value, const TLogicalPalette* Palette) {
    if ((Value >> 24) == 1) {
        const uint32_t index = Value & 0xFFFF;
        if (Palette != nullptr && index < Palette->Entries.size()) return Palette->Entries[index];
        return clBlack;
    }
    return Value & 0xFFFFFF;
}
