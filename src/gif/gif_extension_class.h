#pragma once

#include <memory>

#include "gif/gif_extensions.h"

// What the reader knows of a class of extension before it has one: how to make one for a
// frame, and how the class refines itself from the bytes that follow its label.
struct TGIFExtensionClassRec {
    std::unique_ptr<TGIFExtension> (*Create)(TGIFSubImage* Frame);
    TGIFExtensionClass (*FindSubExtension)(TGIFExtensionClass Self, TStream& Stream);
};

// The class of T, one record per kind of extension.
template <class T> TGIFExtensionClass ExtensionClass() {
    static const TGIFExtensionClassRec Rec{
        [](TGIFSubImage* Frame) -> std::unique_ptr<TGIFExtension> {
            return std::make_unique<T>(Frame);
        },
        &T::FindSubExtension};
    return &Rec;
}

// The application extension as such has no reader for its data: one of unknown identifier
// stands in for it. The reader makes one when the identifier block is neither 10 nor 11
// bytes long, or cut short. Below 10 bytes, or cut short, reading it fails; a longer block
// gives its first 11 bytes as the identifier, and the data is kept block by block.
template <> inline TGIFExtensionClass ExtensionClass<TGIFApplicationExtension>() {
    static const TGIFExtensionClassRec Rec{
        [](TGIFSubImage* Frame) -> std::unique_ptr<TGIFExtension> {
            return std::make_unique<TGIFUnknownAppExtension>(Frame);
        },
        &TGIFApplicationExtension::FindSubExtension};
    return &Rec;
}
