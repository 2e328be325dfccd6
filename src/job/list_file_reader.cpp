#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "job/exception_boundary.h"
#include "job/image_to_video_class.h"
#include "platform/classes/format.h"
#include "platform/system/ascii_text.h"
#include "platform/system/files.h"
#include "platform/system/printable_text.h"

namespace {

constexpr int QuoteSearchLimit = 30000;
constexpr int PathReadLimit = 1023; // characters read for one path, closing quote included

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using ListFile = std::unique_ptr<std::FILE, FileCloser>;

enum class QuoteSearch { Found, EndOfFile, OpenComment, TooFar };

// Reads up to the double quote that opens the next entry, passing over free text and
// both kinds of comment.
QuoteSearch FindOpeningQuote(std::FILE* file) {
    int previous = EOF;
    for (int read = 0; read < QuoteSearchLimit;) {
        const int c = std::getc(file);
        if (c == EOF) return QuoteSearch::EndOfFile;
        ++read;
        if (previous == '/' && c == '/') {
            int body;
            do
                body = std::getc(file);
            while (body != EOF && body != '\n' && body != '\r');
            continue;
        }
        if (previous == '/' && c == '*') {
            int before = EOF;
            int body;
            while ((body = std::getc(file)) != EOF && !(before == '*' && body == '/'))
                before = body;
            if (body == EOF) return QuoteSearch::OpenComment;
            continue;
        }
        previous = c;
        if (c == '"') return QuoteSearch::Found;
    }
    return QuoteSearch::TooFar;
}

// Passes over a UTF-8 byte-order mark, which Windows editors write at the start of a text
// file; the count follows it.
void SkipByteOrderMark(std::FILE* file) {
    unsigned char head[3] = {};
    if (std::fread(head, 1, 3, file) != 3 || head[0] != 0xEF || head[1] != 0xBB || head[2] != 0xBF)
        std::rewind(file);
}

// Reads the count at the start of the file: white space, an optional sign, digits.
// False when there are no digits; values beyond the 32-bit range stop at its ends.
bool ReadCount(std::FILE* file, int& count) {
    int c;
    do
        c = std::getc(file);
    while (c == ' ' || (c >= '\t' && c <= '\r'));
    const bool negative = c == '-';
    if (c == '+' || c == '-') c = std::getc(file);
    if (!IsAsciiDigit(static_cast<char>(c))) return false;
    long long value = 0;
    for (; IsAsciiDigit(static_cast<char>(c)); c = std::getc(file))
        value = std::min(value * 10 + (c - '0'), 1LL << 31);
    if (c != EOF) std::ungetc(c, file);
    count =
        negative ? static_cast<int>(-value) : static_cast<int>(std::min(value, (1LL << 31) - 1));
    return true;
}

// Reads one path up to its closing quote; Read tells how many characters were taken.
std::string ReadPath(std::FILE* file, int& read) {
    std::string path;
    for (read = 0; read < PathReadLimit;) {
        const int c = std::getc(file);
        if (c == EOF) return path;
        ++read;
        if (c == '"') return path;
        path += static_cast<char>(c);
    }
    // The last character read takes the place of the closing quote, and goes like it.
    path.pop_back();
    return path;
}

constexpr const char* Operation = " - IMAGE_TO_VIDEO_CLASS::AddImagesFromFile()\n\n";

// One reading of a list file into the job's path list.
class ListFileRead {
  public:
    ListFileRead(IMAGE_TO_VIDEO_CLASS& job, const char* fileName)
        : job_(job), fileName_(fileName) {}

    // The whole read: 0 done, -1 aborted, or the failure code after its report.
    int Run();
    void Close() { file_.reset(); }

  private:
    void Report(const std::string& text, TReportOrder order) {
        job_.ReportError((text + Operation).c_str(), order);
    }

    int Open();
    int ReadEntryCount();
    int ReadEntries();
    int FindEntry();
    int TakeEntry(int index, bool& listFull);
    int Summarize();

    IMAGE_TO_VIDEO_CLASS& job_;
    const char* fileName_;
    ListFile file_;
    int count_ = 0;
    int loaded_ = 0;
    int warnings_ = 0;
};

int ListFileRead::Run() {
    job_.WriteOutput(
        Format("\nLoading image paths from file: %s...\n", PrintableText(fileName_).c_str())
            .c_str());
    if (const int result = Open(); result != 0) return result;
    if (const int result = ReadEntryCount(); result != 0) return result;
    if (const int result = ReadEntries(); result != 0) return result;
    Close();
    return Summarize();
}

int ListFileRead::Open() {
    if (!FileExists(fileName_)) {
        Report("\nERROR: The specified input file does not exist.", TReportOrder::WindowThenText);
        return 2;
    }
    file_.reset(OpenRegularFileForReading(fileName_));
    if (!file_) {
        Report("\nERROR: Unable to open input file. Please make sure that the file is accessible "
               "and that no other programs are using it.",
               TReportOrder::WindowThenText);
        return 3;
    }
    return 0;
}

int ListFileRead::ReadEntryCount() {
    SkipByteOrderMark(file_.get());
    if (!ReadCount(file_.get(), count_) || count_ < 1) {
        Report("\nERROR: The number of image paths to load is not valid.",
               TReportOrder::WindowThenText);
        return 4;
    }
    return 0;
}

// Every entry the count announces, with the abort marker polled every 100 entries; ends
// early when the list is full.
int ListFileRead::ReadEntries() {
    for (int i = 0; i < count_; ++i) {
        if (i % 100 == 0 && job_.AbortFileExists()) {
            job_.WriteOutput("\n\nAborted per user request.");
            return -1;
        }
        if (const int result = FindEntry(); result != 0) return result;
        bool listFull = false;
        if (const int result = TakeEntry(i, listFull); result != 0) return result;
        if (listFull) break;
    }
    return 0;
}

// Reads up to the quote that opens the next entry.
int ListFileRead::FindEntry() {
    switch (FindOpeningQuote(file_.get())) {
    case QuoteSearch::Found:
        return 0;
    case QuoteSearch::OpenComment:
        Report("\nERROR: Ending comment marker \"*/\" was not found in the input file. End of file "
               "reached.",
               TReportOrder::TextThenWindow);
        return 5;
    case QuoteSearch::EndOfFile:
        Report("\nERROR: Input file ended unexpectedly. Read cancelled.",
               TReportOrder::TextThenWindow);
        return 6;
    case QuoteSearch::TooFar:
        break;
    }
    Report("\nERROR: 30,000 characters were scanned without finding double quotes. File read "
           "cancelled. finding an image path.",
           TReportOrder::TextThenWindow);
    return 7;
}

// Reads the path of entry Index and adds it to the list when the file exists; ListFull
// tells when the list has no room left.
int ListFileRead::TakeEntry(int index, bool& listFull) {
    int taken = 0;
    const std::string path = ReadPath(file_.get(), taken);
    job_.WriteProgress(
        Format("\nLoaded file path %d of %d: %s", index + 1, count_, PrintableText(path).c_str())
            .c_str(),
        Format("Loading file path %d of %d...", index + 1, count_).c_str());
    if (taken >= PathReadLimit) {
        Report("\nERROR: A file path in the input list exceeds the maximum path limit for this "
               "program of 1000 characters.",
               TReportOrder::WindowThenText);
        return 7;
    }
    if (!FileExists(path.c_str())) {
        job_.WriteOutput(Format("\nWARNING: file \"%s\" does not exist. File skipped. - "
                                "IMAGE_TO_VIDEO_CLASS::AddImagesFromFile()\n",
                                PrintableText(path).c_str())
                             .c_str());
        ++warnings_;
        return 0;
    }
    std::snprintf(job_.ImageList[job_.ImageCount].Path, IMAGE_LIST_CLASS::PathCapacity, "%s",
                  path.c_str());
    ++loaded_;
    ++job_.ImageCount;
    if (job_.ImageCount >= job_.ListCapacity) {
        job_.WriteOutput(
            Format("\nWARNING: The number of image paths loaded has reached it's allocated limit "
                   "of %d.\nThe rest of the image paths in the input file will be ignored.\nSee "
                   "the help command for instructions on changing this limit. - "
                   "IMAGE_TO_VIDEO_CLASS::AddImagesFromFile()\n",
                   job_.ListCapacity)
                .c_str());
        ++warnings_;
        listFull = true;
    }
    return 0;
}

// The count of paths loaded and of warnings; an error when none was loaded.
int ListFileRead::Summarize() {
    if (warnings_ == 0) {
        job_.WriteOutput(Format("\n\n%d image paths loaded from file.\n", loaded_).c_str());
    } else {
        job_.WriteOutput(Format("\n\n%d image paths loaded from file. There were %d warnings.\n",
                                loaded_, warnings_)
                             .c_str());
        job_.WarningCount += warnings_;
    }
    if (loaded_ == 0) {
        Report("\n\nERROR: Zero image paths were added to the list.All picture file paths are "
               "invalid.",
               TReportOrder::WindowThenText);
        return 8;
    }
    return 0;
}

} // namespace

int IMAGE_TO_VIDEO_CLASS::AddImagesFromFile(const char* FileName) {
    ListFileRead read(*this, FileName);
    return RunGuarded(
        *this, [&] { return read.Run(); },
        [&] {
            read.Close();
            ReportError("\nError occured while loading images from file. - "
                        "IMAGE_TO_VIDEO_CLASS::AddImagesFromFile()\n\n",
                        TReportOrder::WindowThenText);
            return 1;
        });
}
