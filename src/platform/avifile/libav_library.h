#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libavutil/rational.h>
#include <libswscale/swscale.h>
}

// libavcodec, libavutil and libswscale, loaded when a compressor first needs them rather
// than with the program: they bring some hundred libraries with them, which a run with
// our own compressors, or the help screen, should not pay for. Without them installed,
// only our own compressors exist.
struct TLibav {
    decltype(&avcodec_find_encoder_by_name) FindEncoderByName;
    decltype(&avcodec_alloc_context3) AllocContext;
    decltype(&avcodec_open2) Open;
    decltype(&avcodec_is_open) IsOpen;
    decltype(&avcodec_free_context) FreeContext;
    decltype(&avcodec_send_frame) SendFrame;
    decltype(&avcodec_receive_packet) ReceivePacket;
    decltype(&av_packet_alloc) PacketAlloc;
    decltype(&av_packet_free) PacketFree;
    decltype(&av_packet_unref) PacketUnref;
    decltype(&av_log_set_level) LogSetLevel;
    decltype(&av_frame_alloc) FrameAlloc;
    decltype(&av_frame_free) FrameFree;
    decltype(&av_frame_get_buffer) FrameGetBuffer;
    decltype(&av_frame_make_writable) FrameMakeWritable;
    decltype(&av_opt_set_double) OptSetDouble;
    decltype(&av_get_pix_fmt) GetPixFmt;
    decltype(&av_reduce) Reduce;
    decltype(&sws_getContext) SwsGetContext;
    decltype(&sws_scale) SwsScale;
    decltype(&sws_freeContext) SwsFreeContext;
};

// The libraries of the major versions the program was built with, loaded once (their
// notes on standard error silenced); nullptr when they cannot be loaded.
const TLibav* Libav();
