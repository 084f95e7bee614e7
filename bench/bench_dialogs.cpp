// Times the command dialogs on large commands (offscreen): building,
// filling and applying the options dialog; the picker's listing and
// pre-selection; and the search dialog's description line. Each case runs
// at two sizes ten times apart, so a walk that grows with the square of the
// rows shows as a ratio far above ten.
//
// Usage: bench_dialogs [--repeat N]
#include "SCA_CommandSelectDlg.h"
#include "SCA_DupAction.h"
#include "SCA_DupCommand.h"
#include "SCA_DupCommandDlg.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupDlg.h"
#include "SCA_InputsWidget.h"
#include "SCA_Report.h"
#include "SCA_SearchRuleExt.h"
#include "SCA_SearchRuleFactory.h"
#include "SPP_Config.h"
#include "SPP_Product.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs per measurement. main sets it before the first case and keeps it at 1 or more, since Best
// would return its 1e30 start value after zero runs.
int g_repeat = 5;

// The best of several runs, in milliseconds.
double Best(const std::function<void()>& run)
{
    double best = 1e30;
    for (int i = 0; i < g_repeat; ++i) {
        QElapsedTimer clock;
        clock.start();
        run();
        // The minimum is kept because other load on the machine can only add time to a run.
        // Dividing nanoseconds by 1e6 gives milliseconds.
        best = std::min(best, clock.nsecsElapsed() / 1e6);
    }
    return best;
}

// The sizes are ten times apart, so 2 ms against 20 ms prints ratio 10.0 (linear), while 2 ms
// against 200 ms prints 100.0 (quadratic). A small time of zero prints ratio 0 instead of dividing
// by it.
void Report(const char* what, int small, double smallMs, int large, double largeMs)
{
    double ratio = smallMs > 0 ? largeMs / smallMs : 0;
    std::printf("%-44s %6d: %9.2f ms   %6d: %9.2f ms   ratio %5.1f\n", what, small, smallMs, large, largeMs, ratio);
}

// One row stands for an exclude directory, an action and an extension rule together, so all three
// lists grow with the same count. Just the exclude list is emptied first; actions and rules are
// added to what the command already holds.
void FillCommand(SCA_DupCommand* command, SCA_DupConfigUser* user, int rows)
{
    SCA_SearchRuleFactory factory(user, 1);
    command->GetExcludeDirs()->Clear();
    for (int i = 0; i < rows; ++i) {
        std::string dir = "/srv/data/projects/excluded-directory-" + std::to_string(i);
        command->GetExcludeDirs()->AddField(dir.c_str(), "", 0);
        SCA_DupAction* action = nullptr;
        command->AddAction(&action);
        action->SetActionType(SCA_DUP_ACTION_MOVE);
        action->SetActionValue(("/srv/duplicates/" + std::to_string(i)).c_str());
        SCA_SearchRule* rule = nullptr;
        command->GetSearchRules()->AddRule(&factory, SCA_RULE_EXTENSIONS, &rule, SCA_NONE, SCA_NONE);
        // AddRule hands the rule back as the base type and the cast is unchecked, so the type code
        // asked of the factory and the class named here must change together.
        static_cast<SCA_SearchRuleExt*>(rule)->SetExtData("jpg;png");
    }
}

// The command is built once, outside the clock. Each timed run covers the dialog's construction,
// filling, write-back and destruction, and a later run starts from the command as the previous one
// wrote it.
double OptionsDialog(SPP_Config* product, SCA_DupConfigUser* user, SCA_ConfigObj* gui, int rows)
{
    SCA_DupCommand command(user);
    command.SetName("bench");
    FillCommand(&command, user, rows);
    return Best([&] {
        SCA_DupCommandDlg dialog(nullptr, product, user, gui, &command);
        dialog.FillDialog(&command);
        dialog.UpdateCommand(&command);
    });
}

double Picker(SPP_Config* product, int commands)
{
    // A config user of its own keeps the thousands of added commands out of the one main shares
    // between the other cases.
    SCA_DupConfigUser user(product, nullptr);
    user.Init(product, nullptr);
    SCA_ULONG id = 0, last = 0;
    for (int i = 0; i < commands; ++i) {
        std::string name = "Search command number " + std::to_string(i);
        user.GetCommandList()->AddCommand(name.c_str(), &id);
        last = id;
    }
    return Best([&] {
        SCA_CommandSelectDlg dialog(nullptr, &user);
        dialog.UpdateDialog();
        // Asks for the command added last, so that a front-to-back search would have to pass all
        // the others.
        dialog.SelectCommand(last);
    });
}

// The dialog is built and filled once before the clock starts; the timed part is the description
// line alone.
double Description(SPP_Config* product, SCA_DupConfigUser* user, SCA_ConfigObj* gui, int inputs)
{
    SCA_DupCommand command(user);
    // Every fifth input, starting with number 0, is a file and the rest are directories: 100
    // inputs give 20 files and 80 directories.
    for (int i = 0; i < inputs; ++i)
        command.AddInput(i % 5 ? SCA_DUP_INPUT_DIR : SCA_DUP_INPUT_FILE,
                         ("/srv/data/input-" + std::to_string(i)).c_str());
    SCA_DupDlg dialog(nullptr, product, user, gui, &command, 1);
    dialog.FillDialog(&command);
    return Best([&] { dialog.UpdateInputsDescription(); });
}

} // namespace

int main(int argc, char** argv)
{
    // The bound i + 1 < argc keeps argv[i + 1] in range, so a trailing --repeat without a value is
    // ignored. atoi turns text into 0, which max raises to 1.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--repeat") == 0)
            g_repeat = std::max(1, std::atoi(argv[i + 1]));
    // Has to come before QApplication, which chooses its platform plugin while it is constructed.
    // A value already in the environment wins.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Declared ahead of the application and the config objects, so the directory is removed after
    // they are destroyed.
    QTemporaryDir home;
    qputenv("PELMR_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    if (!SCA_InitSystem(SCA_NONE))
        return 1;
    SCA_ULONG err = 0;
    SPP_Config product(SPP_PRODUCT_SERVER);
    if (!product.Init("pelmr", &err))
        return 1;
    SCA_DupConfigUser user(&product, nullptr);
    user.Init(&product, nullptr);
    SCA_ConfigObj gui("GuiConfig");

    std::printf("bench_dialogs: best of %d runs\n", g_repeat);
    // C++ does not fix the order in which the two timings in one Report call run, so neither may
    // depend on what the other leaves behind.
    Report("options dialog build+fill+apply (rows)", 100, OptionsDialog(&product, &user, &gui, 100), 1000,
           OptionsDialog(&product, &user, &gui, 1000));
    Report("picker UpdateDialog+SelectCommand (commands)", 1000, Picker(&product, 1000), 10000,
           Picker(&product, 10000));
    Report("UpdateInputsDescription (inputs)", 100, Description(&product, &user, &gui, 100), 1000,
           Description(&product, &user, &gui, 1000));
    return 0;
}
