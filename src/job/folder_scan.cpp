/*
 * Fills the job's path list from a folder tree. AddImagesFromDir prints the settings and calls
 * SearchForFiles, which runs a FolderScan over the folder; it recurses into subfolders when
 * IncludeSubFolders is set and hands each regular file to VisitFile. VisitFile polls the abort
 * marker, checks the extension against MaskList and the path length, and stores the path at
 * ImageCount. The recursion shares a stack of folder identities, so a link back up is skipped. A
 * failing subfolder turns into ScanFailed, and a negative code comes back up unchanged and stops
 * the whole scan.
 */
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "job/exception_boundary.h"
#include "job/image_to_video_class.h"
#include "platform/classes/exception.h"
#include "platform/classes/format.h"
#include "platform/system/ascii_text.h"
#include "platform/system/folder_enumeration.h"
#include "platform/system/path_separators.h"
#include "platform/system/printable_text.h"

namespace {

// Scan results: SearchForFiles returns them, and AddImagesFromDir maps them to its own codes.
constexpr int ScanDone = 0;
constexpr int ScanFailed = 1;
constexpr int ScanAborted = -1;
constexpr int ScanListFull = -100;

// The folders being scanned, from the top one down to the current one, by device and
// inode, so that a symbolic link leading back up is not followed round in a circle.
using FolderIdentity = std::pair<dev_t, ino_t>;

// An empty name stands for the current folder. When stat fails the result is false, and the folder
// is then neither pushed nor matched.
bool Identify(const std::string& folder, FolderIdentity& identity) {
    struct stat info {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &info) != 0) return false;
    identity = {info.st_dev, info.st_ino};
    return true;
}

// Loaded and FilesSeen are the caller's counters, updated in place across the whole recursion.
class FolderScan {
  public:
    FolderScan(IMAGE_TO_VIDEO_CLASS& job, int& loaded, int& filesSeen)
        : job_(job), loaded_(loaded), filesSeen_(filesSeen) {}

    int Scan(const std::string& folder);

  private:
    int VisitFile(const std::string& path);
    bool Fits(const std::string& path);
    bool IsAncestor(const std::string& folder) const;

    IMAGE_TO_VIDEO_CLASS& job_;
    int& loaded_;
    int& filesSeen_;
    std::vector<FolderIdentity> ancestors_;
};

int FolderScan::Scan(const std::string& folder) {
    TFolderEnumeration enumeration;
    if (!enumeration.Open(folder)) return ScanFailed;
    // Cuts the ancestor stack back to its depth on entry at every return or exception. Without
    // this, a finished branch would still mark its siblings as ancestors.
    struct PopOnExit {
        std::vector<FolderIdentity>& stack;
        size_t depth;
        ~PopOnExit() { stack.resize(depth); }
    } pop{ancestors_, ancestors_.size()};
    FolderIdentity identity{};
    if (Identify(folder, identity)) ancestors_.push_back(identity);

    TFolderEntry entry;
    for (;;) {
        const TFolderEnumeration::TResult next = enumeration.Next(entry);
        if (next == TFolderEnumeration::frNoMoreEntries) return ScanDone;
        if (next == TFolderEnumeration::frFailed) return ScanFailed;
        const std::string path = ChildPath(folder, entry.Name);
        if (entry.Directory) {
            // Skips a subfolder when subfolders are not wanted, when it is this folder or one
            // above it, or when its path would not fit.
            if (!job_.IncludeSubFolders || IsAncestor(path) || !Fits(path)) continue;
            const int result = Scan(path);
            // A failure below fails this level too. An abort or a full list is passed up as it
            // stands, so the caller can tell the two apart.
            if (result > 0) return ScanFailed;
            if (result < 0) return result;
            continue;
        }
        // Only regular files can be pictures; reading a pipe or a device would wait forever.
        if (!entry.RegularFile) continue;
        if (const int result = VisitFile(path); result != ScanDone) return result;
    }
}

int FolderScan::VisitFile(const std::string& path) {
    ++filesSeen_;
    // FilesSeen counts across all folders, so the marker is checked at files 100, 200 and so on of
    // the whole scan.
    if (filesSeen_ % 100 == 0 && job_.AbortFileExists()) {
        job_.WriteOutput("\n\nAborted per user request.");
        return ScanAborted;
    }
    const size_t dot = path.rfind('.');
    // The mask is a star plus the text from the last dot: "a/b.JPG" gives "*.JPG", and
    // "dir.v2/photo" gives "*.v2/photo". With no dot, the whole path follows the star.
    const std::string mask = "*" + (dot == std::string::npos ? path : path.substr(dot));
    // A "*.*" entry accepts every file; otherwise the mask must occur in MaskList, compared
    // without case.
    if (!job_.MaskInList("*.*") && !job_.MaskInList(mask.c_str())) return ScanDone;
    if (!Fits(path)) return ScanDone;

    // ImageCount is below ListCapacity here, because the scan stops as soon as the two meet.
    std::snprintf(job_.ImageList[job_.ImageCount].Path, IMAGE_LIST_CLASS::PathCapacity, "%s",
                  path.c_str());
    ++loaded_;
    ++job_.ImageCount;
    job_.WriteProgress(
        Format("\nLoaded file path %d: %s", loaded_, PrintableText(path).c_str()).c_str(),
        Format("Loaded %d file paths so far...", loaded_).c_str());
    // Reaching capacity right after a store returns ScanListFull, which unwinds every level of the
    // recursion.
    if (job_.ImageCount >= job_.ListCapacity) {
        job_.WriteOutput(
            Format(
                "\nWARNING: The number of image paths loaded has reached it's allocated limit of "
                "%d.\nFolder search terminated.\nSee the help command for instructions on "
                "changing this limit. - IMAGE_TO_VIDEO_CLASS::SearchForFiles()\n",
                job_.ListCapacity)
                .c_str());
        ++job_.WarningCount;
        return ScanListFull;
    }
    return ScanDone;
}

// A path that does not fit a list entry is passed over with a warning.
bool FolderScan::Fits(const std::string& path) {
    // Room is needed for the terminator: a path of PathCapacity - 1 characters fits, and one of
    // PathCapacity does not.
    if (path.size() < IMAGE_LIST_CLASS::PathCapacity) return true;
    job_.WriteOutput(
        Format("\nWARNING: The path \"%s\" is longer than %d characters. It was skipped. - "
               "IMAGE_TO_VIDEO_CLASS::SearchForFiles()\n",
               PrintableText(path).c_str(), IMAGE_LIST_CLASS::PathCapacity - 1)
            .c_str());
    ++job_.WarningCount;
    return false;
}

bool FolderScan::IsAncestor(const std::string& folder) const {
    FolderIdentity identity{};
    // A folder that cannot be identified does not count as an ancestor, so it is entered.
    if (!Identify(folder, identity)) return false;
    for (const FolderIdentity& ancestor : ancestors_)
        if (ancestor == identity) return true;
    return false;
}

} // namespace

// Walks MaskList once, counting how many characters of Mask have matched in a row. A mismatch
// restarts the count, trying this character as a new start. Any substring matches, so "*.jp" is
// found inside "*.jpg", and an empty mask never matches.
bool IMAGE_TO_VIDEO_CLASS::MaskInList(const char* Mask) {
    const size_t length = std::strlen(Mask);
    if (length == 0) return false;
    size_t matched = 0;
    for (const char* p = MaskList; *p != '\0'; ++p) {
        const char c = ToLowerAscii(*p);
        if (c == ToLowerAscii(Mask[matched])) {
            if (++matched == length) return true;
            continue;
        }
        matched = 0;
        if (c == ToLowerAscii(Mask[0])) {
            matched = 1;
            if (length == 1) return true;
        }
    }
    return false;
}

int IMAGE_TO_VIDEO_CLASS::SearchForFiles(const char* Folder, int& Loaded, int& FilesSeen) {
    return FolderScan(*this, Loaded, FilesSeen).Scan(Folder);
}

int IMAGE_TO_VIDEO_CLASS::AddImagesFromDir(const char* Folder) {
    // Maps the scan results: a failure is reported and gives 2, an abort gives -1, and a full list
    // still gives 0, with a note.
    auto scan = [&] {
        WriteOutput(
            Format("\nLoading image paths from folder: %s...", PrintableText(Folder).c_str())
                .c_str());
        WriteOutput(Format("\nUsing mask list: %s", PrintableText(MaskList).c_str()).c_str());
        WriteOutput(
            Format("\nInclude Sub Folders set to: %d\n", IncludeSubFolders ? 1 : 0).c_str());
        int loaded = 0;
        int filesSeen = 0;
        const int result = SearchForFiles(Folder, loaded, filesSeen);
        if (result == ScanFailed) {
            const char* text = "\n\nERROR: Error occured while searching for files. - "
                               "IMAGE_TO_VIDEO_CLASS::AddImagesFromDir()\n\n";
            ReportError(text, TReportOrder::TextThenWindow);
            return 2;
        }
        if (result == ScanAborted) return -1;
        if (result == ScanListFull)
            WriteOutput("\n\nOne or more warnings occured while searching for files.\n\n");
        WriteOutput(Format("\n%d image paths loaded from input folder.\n", loaded).c_str());
        return 0;
    };
    // Runs only after the boundary has reported the exception that left scan.
    auto failed = [this] {
        const char* text = "\nERROR: Error occured while loading images from folder. - "
                           "IMAGE_TO_VIDEO_CLASS::AddImagesFromDir()\n\n";
        ReportError(text, TReportOrder::TextThenWindow);
        return 1;
    };
    return RunGuarded(*this, scan, failed);
}
