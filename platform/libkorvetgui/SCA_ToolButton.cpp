/*
 * Sets up a tool button whose frame stays drawn without hovering.
 */
#include "SCA_ToolButton.h"

SCA_ToolButton::SCA_ToolButton(QWidget* parent) : QToolButton(parent)
{
    setAutoRaise(false);
}
