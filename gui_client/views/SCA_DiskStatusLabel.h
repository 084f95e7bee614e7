// A data label of a side-bar body; it ignores double clicks and has no
// context menu.
#pragma once

#include "SCA_DataLabelEx.h"

class SCA_MultiViewTool;

class SCA_DiskStatusLabel : public SCA_DataLabelEx {
    Q_OBJECT
public:
    SCA_DiskStatusLabel(QWidget* parent, const char* title, SCA_MultiViewTool* body)
        : SCA_DataLabelEx(parent, title, 0, 3, SCA_NONE), m_body(body)
    {
    }
    SCA_MultiViewTool* GetBody() const { return m_body; }

protected:
    void mouseDoubleClickEvent(QMouseEvent*) override {}
    void contextMenuEvent(QContextMenuEvent*) override {}

private:
    SCA_MultiViewTool* m_body;
};
