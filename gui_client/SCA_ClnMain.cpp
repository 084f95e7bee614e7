#include "SCA_ClnMain.h"

#include "SCA_ClnCommandLine.h"
#include "SCA_ConfigObj.h"
#include "SCA_DupClnApplication.h"
#include "SCA_DupReportsGui.h"
#include "SCA_PelimorCln.h"
#include "SCA_Report.h"
#include "SCA_SecretArguments.h"

#include <cstdio>
#include <cstring>
#include <memory>

#ifdef __GLIBC__
#include <malloc.h>
#endif

void SCA_ClnSetHeapPolicy()
{
    // A small report is loaded into the call helper's thread's heap and freed
    // when its results window closes; the pad keeps up to 32 MiB of that heap
    // for the next report instead of giving it back and faulting it in again.
    // A pad, not a trim threshold: it keeps that much whatever the report's
    // size.
#ifdef __GLIBC__
    mallopt(M_TOP_PAD, 32 * 1024 * 1024);
#endif
}

int SCA_ClnMain(int argc, char** argv)
{
    auto params = std::make_unique<SCA_ConfigObj>("Params");
    if (!SCA_InitSystem(SCA_NONE)) {
        std::printf("Unable to initialize SCA platform library.\n");
        return 1;
    }
    SCA_ClnSetHeapPolicy();
    SCA_DupClnApplication app(argc, argv);
    const int parsed = ParseCommandLine(params.get(), argc, argv, "pelmrc");
    // A typed password leaves the argument list at once: the reports window
    // may live for hours, its command line readable by every local user.
    SCA_WipeSecretArguments(argc, argv, {"password"}, SCA_SecretValue::WordsToNextOption);
    // A word before any option leaves the options after it unread: the
    // client would start on its defaults.
    if (parsed <= 0 || !SCA_ClnCheckOptions(params.get(), "pelmrc"))
        return 1;
    const char* confName = SCA_ClnParam(params.get(), "conf_name");
    if (confName && std::strlen(confName) > SCA_CLN_MAX_CONF_NAME) {
        SCA_REPORT(SCA_LEVEL_ERROR, "pelmrc: The configuration name is longer than %u bytes.",
                   static_cast<unsigned>(SCA_CLN_MAX_CONF_NAME));
        return 1;
    }
    if (params->IsFieldExists("reports_mode") || params->IsFieldExists("vdr")) {
        SCA_DupReportsGui reports(&app, params.get());
        reports.Run();
        SCA_ClnForgetPassword(params.get());
        return 0;
    }
    SCA_ClnForgetPassword(params.get());
    int result = 0;
    {
        SCA_PelimorCln window;
        app.SetMainWindow(&window);
        result = window.Run(&app, argc, argv);
        app.SetMainWindow(nullptr);
    }
    return result == 1 ? 0 : 1;
}
