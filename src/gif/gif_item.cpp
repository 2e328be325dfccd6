#include "gif/gif_item.h"

#include <future>
#include <system_error>

#include "gif/gif_extensions.h"
#include "gif/gif_image.h"
#include "gif/gif_sub_image.h"

void TGIFItem::Warning(TGIFSeverity Severity, const std::string& Message) {
    if (OwnerImage != nullptr) OwnerImage->Warning(this, Severity, Message);
}

void TGIFItem::SaveToFile(const std::string& FileName) {
    TFileStream stream(FileName, fmCreate);
    SaveToStream(stream);
}

TGIFList::~TGIFList() {
    Clear();
}

void TGIFList::Warning(TGIFSeverity Severity, const std::string& Message) {
    if (OwnerImage != nullptr) OwnerImage->Warning(this, Severity, Message);
}

void TGIFList::SaveToStream(TStream& Stream) {
    for (const auto& item : Items)
        item->SaveToStream(Stream);
}

int TGIFList::Add(std::unique_ptr<TGIFItem> Item) {
    Items.push_back(std::move(Item));
    return GetCount() - 1;
}

void TGIFList::Insert(int Index, std::unique_ptr<TGIFItem> Item) {
    if (Index < 0 || Index > GetCount())
        throw Exception(Format("List index out of bounds (%d)", Index));
    Items.insert(Items.begin() + Index, std::move(Item));
}

void TGIFList::Delete(int Index) {
    if (Index < 0 || Index >= GetCount())
        throw Exception(Format("List index out of bounds (%d)", Index));
    // Out of the list first, so that the item's own destructor finds nothing to remove.
    std::unique_ptr<TGIFItem> item = std::move(Items[static_cast<size_t>(Index)]);
    Items.erase(Items.begin() + Index);
}

int TGIFList::Remove(const TGIFItem* Item) {
    const int index = IndexOf(Item);
    if (index < 0) return -1;
    (void)Items[static_cast<size_t>(index)].release();
    Items.erase(Items.begin() + index);
    return index;
}

int TGIFList::IndexOf(const TGIFItem* Item) const {
    for (size_t i = 0; i < Items.size(); ++i)
        if (Items[i].get() == Item) return static_cast<int>(i);
    return -1;
}

void TGIFList::Clear() {
    while (!Items.empty())
        Delete(0);
}

TGIFItem* TGIFList::GetItem(int Index) const {
    if (Index < 0 || Index >= GetCount())
        throw Exception(Format("List index out of bounds (%d)", Index));
    return Items[static_cast<size_t>(Index)].get();
}

TGIFSubImage* TGIFImageList::GetImage(int Index) const {
    return static_cast<TGIFSubImage*>(GetItem(Index));
}

void TGIFImageList::SetImage(int Index, std::unique_ptr<TGIFSubImage> Image) {
    Delete(Index);
    Insert(Index, std::move(Image));
}

namespace {

// The image data of Frame, encoded on another thread; nothing when no thread can be had.
std::future<std::unique_ptr<TMemoryStream>> EncodeAhead(TGIFSubImage* Frame) {
    // Its descriptor is prepared first, as writing it does: a local table clears the
    // interlace flag that the encoder reads.
    if (!Frame->GetEmpty()) Frame->Prepare();
    try {
        return std::async(std::launch::async, [Frame] {
            auto data = std::make_unique<TMemoryStream>();
            Frame->Compress(*data);
            return data;
        });
    } catch (const std::system_error&) {
        return {};
    }
}

} // namespace

void TGIFImageList::SaveToStream(TStream& Stream) {
    // Every second frame's image data is encoded on another thread while the frame before
    // it is encoded and written here, so LZW keeps two cores busy. Encoding only reads
    // the document; the bytes and their order are those of one frame after the other.
    const int count = GetCount();
    std::future<std::unique_ptr<TMemoryStream>> ahead;
    for (int i = 0; i < count; ++i) {
        TGIFSubImage* frame = GetImage(i);
        if (ahead.valid()) {
            const std::unique_ptr<TMemoryStream> data = ahead.get();
            frame->SaveToStream(Stream, data.get());
        } else {
            if (i + 1 < count) ahead = EncodeAhead(GetImage(i + 1));
            frame->SaveToStream(Stream);
        }
        if (OwnerImage != nullptr) OwnerImage->SaveProgress(i + 1, count);
    }
}

TGIFExtension* TGIFExtensionList::GetExtension(int Index) const {
    return static_cast<TGIFExtension*>(GetItem(Index));
}

void TGIFExtensionList::SetExtension(int Index, std::unique_ptr<TGIFExtension> Extension) {
    Delete(Index);
    Insert(Index, std::move(Extension));
}
