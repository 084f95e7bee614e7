/*
 * Stores a disk-space command's performance mode and derives both delays from it.
 */
#include "SCA_SizeCommand.h"

void SCA_SizeCommand::SetPerfMode(SCA_ULONG mode)
{
    m_perfMode = mode;
    m_fileDelay = mode == 1 ? 1 : mode == 2 ? 50 : 0;
    m_blockDelay = mode == 1 ? 1 : mode == 2 ? 20 : 0;
}
