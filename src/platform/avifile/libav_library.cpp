/*
 * Loads the libav libraries at run time with dlopen and fills TLibav with their functions, looked
 * up by name. Libav does this once for the whole process under std::call_once. Every later call
 * gets the same table, or nullptr when any library or any one function was missing.
 */
#include "platform/avifile/libav_library.h"

#include <dlfcn.h>
#include <mutex>

namespace {

#define VNTRL_TEXT(x) #x
// The major version is passed through VNTRL_TEXT, so its macro is expanded to its digits before #
// quotes it, giving "lib", the name, ".so." and that number.
#define VNTRL_SONAME(name, major) "lib" name ".so." VNTRL_TEXT(major)

// Fills Function with the symbol Name of Library; false when it is missing.
template <typename F> bool Bind(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}

bool Load(TLibav& l) {
    // Kept loaded for the rest of the run: encoders may have started threads of their own.
    void* util = dlopen(VNTRL_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
    void* codec = dlopen(VNTRL_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
    void* scale = dlopen(VNTRL_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
    if (util == nullptr || codec == nullptr || scale == nullptr) return false;
    // The && chain stops at the first missing symbol and leaves the rest unset; Libav then returns
    // nullptr, so a partly filled table is never handed out.
    return Bind(codec, "avcodec_find_encoder_by_name", l.FindEncoderByName) &&
           Bind(codec, "avcodec_alloc_context3", l.AllocContext) &&
           Bind(codec, "avcodec_open2", l.Open) && Bind(codec, "avcodec_is_open", l.IsOpen) &&
           Bind(codec, "avcodec_free_context", l.FreeContext) &&
           Bind(codec, "avcodec_send_frame", l.SendFrame) &&
           Bind(codec, "avcodec_receive_packet", l.ReceivePacket) &&
           Bind(codec, "av_packet_alloc", l.PacketAlloc) &&
           Bind(codec, "av_packet_free", l.PacketFree) &&
           Bind(codec, "av_packet_unref", l.PacketUnref) &&
           Bind(util, "av_log_set_level", l.LogSetLevel) &&
           Bind(util, "av_frame_alloc", l.FrameAlloc) && Bind(util, "av_frame_free", l.FrameFree) &&
           Bind(util, "av_frame_get_buffer", l.FrameGetBuffer) &&
           Bind(util, "av_frame_make_writable", l.FrameMakeWritable) &&
           Bind(util, "av_opt_set_double", l.OptSetDouble) &&
           Bind(util, "av_get_pix_fmt", l.GetPixFmt) && Bind(util, "av_reduce", l.Reduce) &&
           Bind(scale, "sws_getContext", l.SwsGetContext) && Bind(scale, "sws_scale", l.SwsScale) &&
           Bind(scale, "sws_freeContext", l.SwsFreeContext);
}

} // namespace

const TLibav* Libav() {
    static TLibav library{};
    static bool loaded = false;
    static std::once_flag once;
    // call_once makes simultaneous first calls load only once, and all of them see the finished
    // result.
    std::call_once(once, [] {
        loaded = Load(library);
        // The libraries write notes and statistics to standard error; the console is ours.
        if (loaded) library.LogSetLevel(AV_LOG_QUIET);
    });
    return loaded ? &library : nullptr;
}
