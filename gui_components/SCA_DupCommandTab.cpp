/*
 * Default behaviour of an option page, which accepts closing unless a subclass refuses.
 */
#include "SCA_DupCommandTab.h"

SCA_DupCommandTab::SCA_DupCommandTab(QWidget* parent) : QWidget(parent)
{
    m_status = 1;
}

SCA_DupCommandTab::~SCA_DupCommandTab() = default;

int SCA_DupCommandTab::ValidateTab()
{
    return 1;
}
