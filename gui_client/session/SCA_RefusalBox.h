// A failure of what the user did inside a dialog, told at once over that
// dialog: the main window's console waits while a modal dialog is open, so
// a refusal reported only there would be seen after the dialog closed, when
// the user had gone on as if it had worked.
//
// Made as the user's action begins: what the action reports from then on
// (the failed step and the layers under it) is the action's own. Show
// reports the failure at error level, so the console keeps it, shows it in
// a message box parented to the dialog and counts the action's reports as
// seen, so the console does not raise them again once the dialog closes.
// Where every report becomes a box already (the reports-only mode says so,
// SetReportsAreBoxes) the report alone is the box.
#pragma once

#include "SCA_Types.h"

#include <string>

class QWidget;
class SCA_PelimorClient;
class SPP_MainWindow;

class SCA_RefusalBox {
public:
    explicit SCA_RefusalBox(QWidget* over);

    // What failed (printf form), then the server's reason for the last call
    // of client in parentheses when it gave one (SCA_WithServerReason).
    // client may be null: the text alone. 0.
    int Show(const SCA_PelimorClient* client, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // The text as it is. 0.
    int ShowText(const std::string& text);
    // Whether the program's receiver shows every report as a box itself.
    static void SetReportsAreBoxes(int on);

private:
    QWidget* m_over;
    SPP_MainWindow* m_window;
    SCA_ULONG m_start = 0;
};
