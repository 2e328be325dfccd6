// The two registries of extension classes the reader consults, and the refinement of an
// extension's class from the bytes after its label.
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "gif/gif_extension_class.h"
#include "gif/gif_read_bytes.h"

namespace {

// Both lists are filled on first use. Pictures may be read on several threads at once,
// so every access holds the lock.
std::mutex RegistryLock;

std::vector<std::pair<uint8_t, TGIFExtensionClass>>& ExtensionList() {
    static std::vector<std::pair<uint8_t, TGIFExtensionClass>> list = {
        {0x01, ExtensionClass<TGIFTextExtension>()},
        {0xF9, ExtensionClass<TGIFGraphicControlExtension>()},
        {0xFE, ExtensionClass<TGIFCommentExtension>()},
        {0xFF, ExtensionClass<TGIFApplicationExtension>()}};
    return list;
}

TGIFApplicationRec Identifier(const char* Text) {
    TGIFApplicationRec rec;
    std::memcpy(rec.Identifier, Text, 8);
    std::memcpy(rec.Authentication, Text + 8, 3);
    return rec;
}

std::vector<std::pair<TGIFApplicationRec, TGIFExtensionClass>>& AppExtensionList() {
    static std::vector<std::pair<TGIFApplicationRec, TGIFExtensionClass>> list = {
        {Identifier("NETSCAPE2.0"), ExtensionClass<TGIFAppExtNSLoop>()},
        {Identifier("ANIMEXTS1.0"), ExtensionClass<TGIFAppExtNSLoop>()}};
    return list;
}

TGIFExtensionClass ClassForLabel(uint8_t Label) {
    const std::lock_guard<std::mutex> lock(RegistryLock);
    const auto& list = ExtensionList();
    for (auto entry = list.rbegin(); entry != list.rend(); ++entry)
        if (entry->first == Label) return entry->second;
    return nullptr;
}

TGIFExtensionClass ClassForIdentifier(const uint8_t* Bytes) {
    const std::lock_guard<std::mutex> lock(RegistryLock);
    const auto& list = AppExtensionList();
    for (auto entry = list.rbegin(); entry != list.rend(); ++entry)
        if (std::memcmp(entry->first.Identifier, Bytes, 8) == 0 &&
            std::memcmp(entry->first.Authentication, Bytes + 8, 3) == 0)
            return entry->second;
    return nullptr;
}

} // namespace

void TGIFExtension::RegisterExtension(uint8_t Label, TGIFExtensionClass Class) {
    const std::lock_guard<std::mutex> lock(RegistryLock);
    ExtensionList().emplace_back(Label, Class);
}

void TGIFApplicationExtension::RegisterExtension(const TGIFApplicationRec& Identifier,
                                                 TGIFExtensionClass Class) {
    const std::lock_guard<std::mutex> lock(RegistryLock);
    AppExtensionList().emplace_back(Identifier, Class);
}

TGIFExtensionClass TGIFExtension::FindSubExtension(TGIFExtensionClass Self, TStream&) {
    return Self;
}

TGIFExtensionClass TGIFExtension::FindExtension(TStream& Stream) {
    const int64_t start = Stream.GetPosition();
    uint8_t label = 0;
    TGIFExtensionClass found = nullptr;
    if (ReadByte(Stream, label)) {
        found = ClassForLabel(label);
        // Each refinement reads on from where the one before it stopped; every step that
        // answers a new class has read bytes, so the stream's end stops the walk.
        while (found != nullptr) {
            const TGIFExtensionClass refined = found->FindSubExtension(found, Stream);
            if (refined == found) break;
            found = refined;
        }
    }
    Stream.SetPosition(start);
    return found;
}

// A block of 10 bytes is an identifier cut short: unknown. One of 11 bytes names the class
// registered for it. Anything else, or a block that ends early, leaves the class as it is.
TGIFExtensionClass TGIFApplicationExtension::FindSubExtension(TGIFExtensionClass Self,
                                                              TStream& Stream) {
    const int64_t start = Stream.GetPosition();
    uint8_t size = 0;
    if (ReadByte(Stream, size)) {
        uint8_t identifier[11];
        if (size == 10) {
            return Stream.Read(identifier, 10) == 10 ? ExtensionClass<TGIFUnknownAppExtension>()
                                                     : nullptr;
        }
        if (size == 11 && Stream.Read(identifier, 11) == 11) {
            const TGIFExtensionClass registered = ClassForIdentifier(identifier);
            return registered != nullptr ? registered : ExtensionClass<TGIFUnknownAppExtension>();
        }
    }
    Stream.SetPosition(start);
    return Self;
}
