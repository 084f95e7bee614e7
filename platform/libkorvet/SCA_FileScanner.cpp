/*
 * Implements the few scanner methods that need more than a field access: the start state, the
 * delay taken from the attached command, the sum over the workers and the two text setters. The
 * setters pass the size of their array as the copy limit.
 */
#include "SCA_FileScanner.h"

#include "SCA_FileScannerW.h"
#include "SCA_KorvetText.h"
#include "SPP_Command.h"

SCA_FileScanner::SCA_FileScanner(SPP_ConfigUser* user, SCA_ULONG taskQueueCapacity)
    : m_taskQueue(taskQueueCapacity), m_user(user)
{
    // The two text arrays have no initializer in the class, so they are made empty strings here
    // before a getter can hand them out.
    m_currentDir[0] = 0;
    m_scanDescription[0] = 0;
    m_status = 1;
}

SCA_FileScanner::~SCA_FileScanner() = default;

SCA_ULONG SCA_FileScanner::GetFileDelay() const
{
    return m_command ? m_command->GetFileDelay() : 0;
}

SCA_ULONG SCA_FileScanner::GetTaskCount()
{
    SCA_ULONG total = 0;
    // The sum is computed anew on each call, and list entries without a worker are passed over.
    for (SCA_ListItem<SCA_FileScannerW*>* it = m_scannerList.GetHead(); it; it = it->next)
        if (it->element)
            total += it->element->GetTaskCount();
    return total;
}

void SCA_FileScanner::SetCurrentDir(const char* text) { SCA_KorvetCopyText(m_currentDir, text, sizeof(m_currentDir)); }
void SCA_FileScanner::SetScanDescription(const char* text)
{
    SCA_KorvetCopyText(m_scanDescription, text, sizeof(m_scanDescription));
}
