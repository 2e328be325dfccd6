#pragma once

#include <cstdio>
#include <string>

// The reporting routines shared by the run driver and the job; each side passes its own
// flags.

// Captions of the tool's message windows.
inline constexpr const char* ErrorCaption = "Vantrel_CL - Error";
inline constexpr const char* ConfirmCaption = "Vantrel_CL - Confirm";

// The order in which an operation pairs its error text on the console and log with its
// error window; each message has its own.
enum class TReportOrder { WindowThenText, TextThenWindow };

// Text to the console as it stands and, when LogOpen, to the log.
void WriteOutputTo(const char* Text, bool LogOpen, std::FILE* Log);
// Text to the log only, when it is open.
void WriteLogOnly(const char* Text, bool LogOpen, std::FILE* Log);
// The error window: with a log open, "\nSee log file for details." goes to the console
// and ends the window text; otherwise the window text ends with "See output for
// details.". The window is shown only when ShowWindows.
void ShowErrorWindowWith(const char* Text, bool LogOpen, bool ShowWindows);
// An operation's own error report: Text through WriteOutput and through ShowErrorWindow,
// in Order.
void ReportErrorWith(const char* Text, TReportOrder Order, bool LogOpen, std::FILE* Log,
                     bool ShowWindows);

// Path of the abort marker: Folder, '/', Name.
std::string AbortMarkerPath(const char* Folder, const char* Name);
