// The reports-only mode: the client shows the server's reports, or one
// detached report, without the main window.
#pragma once

#include "SCA_Object.h"

class SCA_ConfigObj;
class SCA_DupClnApplication;

class SCA_DupReportsGui : public SCA_Object {
public:
    SCA_DupReportsGui(SCA_DupClnApplication* app, SCA_ConfigObj* params);
    // Runs the mode; 1 when it ran.
    int Run();

private:
    SCA_DupClnApplication* m_app;
    SCA_ConfigObj* m_params;
};
