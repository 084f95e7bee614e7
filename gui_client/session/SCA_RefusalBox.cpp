#include "SCA_RefusalBox.h"

#include "SCA_PelimorClient.h"
#include "SCA_Prompt.h"
#include "SCA_Report.h"
#include "SPP_MainWindow.h"

#include <QApplication>
#include <QWidget>

#include <cstdarg>
#include <cstdio>

namespace {

// Set and read on the GUI thread only.
int g_reportsAreBoxes = 0;

// The main window whose console receives the reports: an ancestor of the
// dialog, else the application's one.
SPP_MainWindow* MainWindowOf(QWidget* over)
{
    for (QWidget* w = over; w; w = w->parentWidget())
        if (auto* window = qobject_cast<SPP_MainWindow*>(w))
            return window;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<SPP_MainWindow*>(top))
            return window;
    return nullptr;
}

} // namespace

SCA_RefusalBox::SCA_RefusalBox(QWidget* over) : m_over(over), m_window(MainWindowOf(over))
{
    if (m_window)
        m_start = m_window->GetReportCount();
}

int SCA_RefusalBox::Show(const SCA_PelimorClient* client, const char* format, ...)
{
    char what[SCA_PATH_SIZE * 2];
    va_list args;
    va_start(args, format);
    std::vsnprintf(what, sizeof(what), format, args);
    va_end(args);
    return ShowText(SCA_WithServerReason(client, what));
}

int SCA_RefusalBox::ShowText(const std::string& text)
{
    SCA_REPORT(SCA_LEVEL_ERROR, "%s", text.c_str());
    if (g_reportsAreBoxes)
        return 0;
    // Reports that were waiting for the console before the action began
    // still raise it; the action's own were seen here.
    if (m_window && m_window->GetShownReportCount() >= m_start)
        m_window->SetShownReportCount(m_window->GetReportCount());
    SCA_Prompt::Critical(m_over, "Error", QString::fromUtf8(text.c_str()));
    return 0;
}

void SCA_RefusalBox::SetReportsAreBoxes(int on)
{
    g_reportsAreBoxes = on;
}
