/*
 * Passes the parent on and turns UTF-8 text into QString.
 */
#include "SCA_CheckBox.h"

#include "SCA_GuiText.h"

SCA_CheckBox::SCA_CheckBox(QWidget* parent) : QCheckBox(parent)
{
}

SCA_CheckBox::SCA_CheckBox(const char* text, QWidget* parent) : QCheckBox(SCA_ToQString(text), parent)
{
}
