/*
 * Sorts the job's image list in place over positions First to End - 1, ascending or descending, by
 * a key taken from each path. A selection sort drives it, and SelectionOrder chooses each next
 * entry. The sort reports progress, polls the abort marker at each report, and runs inside an
 * error guard that reports a failure naming the direction that failed. The two public methods
 * differ only in the direction they pass.
 */
#include <cstring>
#include <string>
#include <vector>

#include "job/exception_boundary.h"
#include "job/image_to_video_class.h"
#include "job/path_sort_compare.h"
#include "job/path_sort_order.h"
#include "platform/classes/format.h"

namespace {

// Only the Path strings of the two entries trade places, through a temporary entry. Each copy
// takes the terminator with it.
void ExchangeEntries(IMAGE_LIST_CLASS& a, IMAGE_LIST_CLASS& b) {
    IMAGE_LIST_CLASS temporary;
    std::memcpy(temporary.Path, a.Path, std::strlen(a.Path) + 1);
    std::memcpy(a.Path, b.Path, std::strlen(b.Path) + 1);
    std::memcpy(b.Path, temporary.Path, std::strlen(temporary.Path) + 1);
}

// The selection sort of entries First to End - 1, with its progress points and the
// abort marker polled at each of them.
int SelectionSort(IMAGE_TO_VIDEO_CLASS& job, int first, int end, bool forward) {
    // keys[k] belongs to entry first + k. The order stays in step with the list because it makes
    // the same exchange the loop makes below.
    std::vector<std::string> keys;
    for (int i = first; i < end; ++i)
        keys.push_back(SortKey(job.ImageList[i].Path, job.SortDepth));
    SelectionOrder order(std::move(keys), forward);
    for (int i = first; i < end; ++i) {
        // Reports at each index divisible by 15 and at the last entry. For example, with first 0
        // and end 40, at i 15 the percent is 16 / 40 × 100 = 40.
        if (i % 15 == 0 || i + 1 == end) {
            const int percent = static_cast<int>(static_cast<long double>(i + 1) / end * 100);
            job.WriteProgress(Format("\n%d%% - sorted %d of %d...", percent, i + 1, end).c_str(),
                              Format("%d%% - sorted %d of %d...", percent, i + 1, end).c_str());
            if (job.AbortFileExists()) {
                job.WriteOutput("\n\nAborted sort per user request.");
                // Returns -1 with the entries before i already settled and the rest left unsorted.
                return -1;
            }
        }
        // The order counts positions from first, so its answer is shifted back into list
        // positions.
        const int best =
            first + static_cast<int>(order.SelectAndExchange(static_cast<size_t>(i - first)));
        if (best != i) ExchangeEntries(job.ImageList[i], job.ImageList[best]);
    }
    job.WriteOutput("\nImage list sorted successfully.\n");
    return 0;
}

int GuardedSort(IMAGE_TO_VIDEO_CLASS& job, int first, int end, bool forward) {
    // Shows the error window before the text, then gives 1.
    auto failed = [&job, forward] {
        const char* text = forward ? "\nError occured while sorting images. - "
                                     "IMAGE_TO_VIDEO_CLASS::SortListForward()\n\n"
                                   : "\nError occured while sorting images. - "
                                     "IMAGE_TO_VIDEO_CLASS::SortListBackward()\n\n";
        job.ReportError(text, TReportOrder::WindowThenText);
        return 1;
    };
    return RunGuarded(
        job,
        [&] {
            job.WriteOutput(forward ? "\n\nSorting list forward...\n"
                                    : "\nSorting list backward...\n");
            return SelectionSort(job, first, end, forward);
        },
        failed);
}

} // namespace

int IMAGE_TO_VIDEO_CLASS::SortListForward(int First, int End) {
    return GuardedSort(*this, First, End, true);
}

int IMAGE_TO_VIDEO_CLASS::SortListBackward(int First, int End) {
    return GuardedSort(*this, First, End, false);
}
