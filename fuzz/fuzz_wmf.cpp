// Reads and plays WMF pictures.
#include "metafile_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    return PlayMetafileOfKind(Data, Size, TMetafileKind::Wmf);
}
