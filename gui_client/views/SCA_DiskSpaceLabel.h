// The free-space label of the Disk Space Monitor panel: a double click or its
// one context-menu entry opens the disk space monitors.
#pragma once

#include "SCA_DataLabelEx.h"

class SCA_MultiViewSpace;

class SCA_DiskSpaceLabel : public SCA_DataLabelEx {
    Q_OBJECT
public:
    SCA_DiskSpaceLabel(QWidget* parent, const char* title, SCA_MultiViewSpace* body);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    SCA_MultiViewSpace* m_body;
};
