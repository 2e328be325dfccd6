/*
 * Floyd-Steinberg spreading along the serpentine walk, with one error row in sixteenths and a
 * short pipeline of pending terms per channel. Each pixel is corrected by its cell and the carried
 * term, matched through the base engine, and its error spread; AdvanceRow flushes the pipeline and
 * turns the cursor around.
 */
#include "gif/color/floyd_steinberg_ditherer.h"

#include <algorithm>

TFloydSteinbergDitherer::TFloydSteinbergDitherer(int Width, TColorLookup& Lookup)
    : TDitherEngine(Width, Lookup) {
    for (TChannel& channel : Channels)
        channel.ErrorRow.assign(static_cast<size_t>(Width) + 2, 0);
}

uint8_t TFloydSteinbergDitherer::Corrected(const TChannel& Channel, uint8_t Value) {
    // Adding 8 rounds the sixteenths: a sum of 24 gives 2; negative sums truncate toward zero, so
    // -24 gives -1.
    const int32_t error = (Channel.ErrorRow[Channel.Cursor] + Channel.Carried + 8) / 16;
    return static_cast<uint8_t>(std::clamp(Value + error, 0, 255));
}

// The cell under the cursor takes the finished sum for the next row; the two pending
// terms move along one pixel.
void TFloydSteinbergDitherer::Spread(TChannel& Channel, int Error) const {
    if (Error != 0) {
        Channel.ErrorRow[Channel.Cursor] = Channel.BelowBehind + 3 * Error;
        Channel.BelowBehind = Channel.Below + 5 * Error;
        Channel.Below = Error;
        Channel.Carried = 7 * Error;
    } else {
        Channel.Carried = 0;
    }
    Channel.Cursor += Step;
}

int TFloydSteinbergDitherer::DitherPixel(uint8_t Red, uint8_t Green, uint8_t Blue,
                                         TGIFColor& Chosen) {
    const uint8_t red = Corrected(Channels[0], Red);
    const uint8_t green = Corrected(Channels[1], Green);
    const uint8_t blue = Corrected(Channels[2], Blue);
    const int index = TDitherEngine::DitherPixel(red, green, blue, Chosen);
    // The error is taken from the corrected value, so it is what the match itself lost.
    Spread(Channels[0], red - Chosen.Red);
    Spread(Channels[1], green - Chosen.Green);
    Spread(Channels[2], blue - Chosen.Blue);
    return index;
}

// A pixel stepped over moves the error rows along as one matched without error does.
void TFloydSteinbergDitherer::SkipPixel() {
    for (TChannel& channel : Channels)
        Spread(channel, 0);
    TDitherEngine::SkipPixel();
}

void TFloydSteinbergDitherer::AdvanceRow() {
    for (TChannel& channel : Channels) {
        // The last term still pending has no later pixel to complete it, so it is written at the
        // cell the cursor has reached, and the terms are cleared so no error flows into the next
        // row's first pixel.
        channel.ErrorRow[channel.Cursor] = channel.BelowBehind;
        channel.Carried = channel.Below = channel.BelowBehind = 0;
    }
    TDitherEngine::AdvanceRow();
    for (TChannel& channel : Channels)
        channel.Cursor = Step > 0 ? 0 : Width + 1;
}
