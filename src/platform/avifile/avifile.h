#pragma once

#include <cstdint>

#include "platform/avifile/avi_types.h"

// The AVI file interface: files and streams are reference-counted handles. A file is
// completed on disk when the last handle to it (the file's or one of its streams') is
// released.
class TAVIFile;
class TAVIStream;
using PAVIFILE = TAVIFile*;
using PAVISTREAM = TAVIStream*;

void AVIFileInit();
void AVIFileExit();

// Creates the file at Path; Mode must include OF_CREATE. No handler classes exist.
HRESULT AVIFileOpen(PAVIFILE* File, const char* Path, uint32_t Mode, const void* Handler);
HRESULT AVIFileCreateStream(PAVIFILE File, PAVISTREAM* Stream, const AVISTREAMINFO* Info);
// A stream that compresses the frames written to it with the compressor that
// Options->fccHandler names and passes them on to Source. AVIERR_NOCOMPRESSOR when no
// compressor has that code.
HRESULT AVIMakeCompressedStream(PAVISTREAM* Compressed, PAVISTREAM Source,
                                const AVICOMPRESSOPTIONS* Options, const void* Handler);
HRESULT AVIStreamSetFormat(PAVISTREAM Stream, int32_t Position, const void* Format, int32_t Size);
HRESULT AVIStreamWrite(PAVISTREAM Stream, int32_t Start, int32_t Samples, const void* Buffer,
                       int32_t Bytes, uint32_t Flags, int32_t* SamplesWritten,
                       int32_t* BytesWritten);
// The samples the stream holds in its file; -1 for no stream.
int32_t AVIStreamLength(PAVISTREAM Stream);
uint32_t AVIStreamRelease(PAVISTREAM Stream);
uint32_t AVIFileRelease(PAVIFILE File);
// A write the file system has no room for (a full disk, a file size limit) is refused with
// AVIERR_BADSIZE, as is every write to the file after it; the file stays completable with
// what it took. A write that fails otherwise gives AVIERR_FILEWRITE: the file cannot be
// completed then.
//
// Writes the headers and indexes now, without yet putting the file in its path's place:
// where the file system has no room for the indexes, the last chunks are left out until
// they fit, and AVIStreamLength then counts what is left. AVIERR_FILEWRITE when the file
// cannot be completed, and nothing is left at its path then. Its streams write no more
// afterwards; later calls return the same result.
HRESULT AVIFileFinish(PAVIFILE File);
// Completes the file now rather than at its last release: it is finished, if it was not,
// and takes its name. AVIERR_FILEWRITE when it could not be written whole, and nothing is
// left at its path then. Later calls return the same result.
HRESULT AVIFileComplete(PAVIFILE File);
// Ends the file without making it: nothing is left at its path, and its streams write no
// more.
void AVIFileDiscard(PAVIFILE File);

// The codec window: lets the user pick a compressor for each video stream and set its
// quality, key-frame interval and data rate, starting from and filling in Options.
// False when the user cancels, or when there is no terminal to ask on.
bool AVISaveOptions(void* Parent, uint32_t Flags, int Streams, PAVISTREAM* StreamList,
                    AVICOMPRESSOPTIONS** Options);
HRESULT AVISaveOptionsFree(int Streams, AVICOMPRESSOPTIONS** Options);

// The largest size of one RIFF list of the file: past it the file goes on in another
// (OpenDML). 1 GiB unless set; lower limits serve tests.
void AVIFileSetRiffSizeLimit(PAVIFILE File, uint64_t Bytes);
