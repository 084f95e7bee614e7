// One page of the search options dialog. The dialog fills every page from
// the command before it is shown (FillTab), asks every page to accept before
// it closes with "Ok" (ValidateTab) and then lets every page store its
// controls into the command (UpdateTab).
#pragma once

#include "SCA_Object.h"

#include <QWidget>

class SCA_DupCommand;

class SCA_DupCommandTab : public QWidget, public SCA_Object {
public:
    explicit SCA_DupCommandTab(QWidget* parent);
    ~SCA_DupCommandTab() override;

    // Nonzero lets the dialog close; a page that refuses tells the user why.
    virtual int ValidateTab();
    virtual int FillTab(SCA_DupCommand* command) = 0;
    virtual int UpdateTab(SCA_DupCommand* command) = 0;
};
