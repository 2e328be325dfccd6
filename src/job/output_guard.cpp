#include <cstdio>
#include <string>

#include "job/image_to_video_class.h"
#include "platform/classes/format.h"
#include "platform/system/file_identity.h"
#include "platform/system/files.h"
#include "platform/system/printable_text.h"

namespace {

// The input of the run that Output names, described for a message; empty when none.
std::string InputNamedBy(IMAGE_TO_VIDEO_CLASS& job, const TFileIdentity& output) {
    auto names = [&output](const char* path) { return IdentifyFile(path).SameFileAs(output); };
    if (job.LogOpen && job.LogStream != nullptr &&
        IdentifyOpenFile(fileno(job.LogStream)).SameFileAs(output))
        return "the log file";
    if (job.UseListFile && names(job.InputListFile)) return job.InputListFile;
    if (job.IncludeAudio && names(job.AudioFile)) return job.AudioFile;
    if (job.IncludeBackgroundImage && names(job.BackgroundFile)) return job.BackgroundFile;
    // A picture that is gone cannot be lost, so only an existing output can be one of them.
    if (!output.Exists) return std::string();
    for (int i = 0; i < job.ImageCount; ++i)
        if (names(job.ImageList[i].Path)) return job.ImageList[i].Path;
    return std::string();
}

} // namespace

bool IMAGE_TO_VIDEO_CLASS::RefuseOutputFile(const char* Operation) {
    std::string text;
    // A folder there is no file either, but the output's creation already says so.
    if (FileExists(OutputFile) && !RegularFileExists(OutputFile)) {
        text = Format("\n\nERROR: The output file name \"%s\" names a pipe, device or socket, "
                      "not a file. Please choose a different output file name. - %s\n\n",
                      PrintableText(OutputFile).c_str(), Operation);
    } else if (const std::string input = InputNamedBy(*this, IdentifyFile(OutputFile));
               !input.empty()) {
        text = Format("\n\nERROR: The output file is also an input of this run (%s). Writing it "
                      "would destroy that input. Please choose a different output file name. - "
                      "%s\n\n",
                      PrintableText(input).c_str(), Operation);
    } else {
        return false;
    }
    ReportError(text.c_str(), TReportOrder::WindowThenText);
    return true;
}
