/*
 * Turns the exception being handled into a message and reports it. CaughtExceptionMessage rethrows
 * it to sort it by type, and ReportCaughtException shows a printable form in the window and on the
 * console.
 */
#include "job/exception_boundary.h"

#include <exception>
#include <new>

#include "job/reporting.h"
#include "platform/system/console.h"
#include "platform/system/message_window.h"
#include "platform/system/printable_text.h"

std::string CaughtExceptionMessage() {
    try {
        // Rethrows the current exception; outside a handler this calls std::terminate.
        throw;
    } catch (const std::bad_alloc&) {
        return "Out of memory";
    } catch (const std::exception& e) {
        const char* text = e.what();
        return text != nullptr ? text : "";
    } catch (...) {
        return std::string();
    }
}

void ReportCaughtException(const std::string& Message, bool ShowWindows) {
    // Messages may carry a file's name, which may hold any byte.
    const std::string shown = PrintableText(Message);
    if (ShowWindows) ShowExceptionWindow(ErrorCaption, shown);
    ConsoleWrite("\nERROR: ");
    ConsoleWrite(shown);
}
