#pragma once

#include <string>
#include <utility>

#include "job/image_to_video_class.h"

// The message of the exception being handled, as a boundary reports it: the text of a
// platform Exception or of any standard library exception (what()), "Out of memory" for
// exhausted memory, empty for anything else. Call it only inside a handler.
std::string CaughtExceptionMessage();

// The first half of every exception handler: the platform's exception window with
// Message (only when ShowWindows), then "\nERROR: " and Message on the console only.
void ReportCaughtException(const std::string& Message, bool ShowWindows);

// Runs Body and returns its result. Whatever exception leaves Body is reported as above,
// with the windows flag as it stands at that moment, and then the result of OnFailure is
// returned; OnFailure reports the operation's own text.
template <typename Body, typename OnFailure>
int RunGuarded(const bool& ShowWindows, Body body, OnFailure onFailure) {
    try {
        return body();
    } catch (...) {
        ReportCaughtException(CaughtExceptionMessage(), ShowWindows);
    }
    return onFailure();
}

// The boundary of a job operation: windows as the job's ShowErrorWindows says.
template <typename Body, typename OnFailure>
int RunGuarded(IMAGE_TO_VIDEO_CLASS& Job, Body body, OnFailure onFailure) {
    return RunGuarded(Job.ShowErrorWindows, std::move(body), std::move(onFailure));
}
