// Saves one picture of every widget and dialog of the GUI platform, filled
// with fixture data, so their look can be checked without a display.
//
// Usage: korvetgui_gallery --out DIR
#include "SCA_BarsChartDlg.h"
#include "SCA_CatReport.h"
#include "SCA_ChartDlg.h"
#include "SCA_ChartList.h"
#include "SCA_CheckBox.h"
#include "SCA_DataLabelEx.h"
#include "SCA_DataLabelStats.h"
#include "SCA_DirEntryDlg.h"
#include "SCA_EmailOptions.h"
#include "SCA_EmailOptionsDlg.h"
#include "SCA_EntryDlg.h"
#include "SCA_FieldDlg.h"
#include "SCA_FileCompareDlg.h"
#include "SCA_FilePropDlg.h"
#include "SCA_FilterProgressDlg.h"
#include "SCA_FindDialog.h"
#include "SCA_HashDlg.h"
#include "SCA_HashReport.h"
#include "SCA_HashResultsDlg.h"
#include "SCA_InputDlg.h"
#include "SCA_InputsWidget.h"
#include "SCA_LoaderProgressDlg.h"
#include "SCA_ProcessDlg.h"
#include "SCA_ProgressDlgEx.h"
#include "SCA_ProgressObjEx.h"
#include "SCA_Report.h"
#include "SCA_SaveReportBatchDlg.h"
#include "SCA_SearchCommand.h"
#include "SCA_SearchReport.h"
#include "SCA_SearchResult.h"
#include "SCA_SearchResultsDlg.h"
#include "SCA_SearchRuleDate.h"
#include "SCA_SearchRuleDlg.h"
#include "SCA_SearchRuleExt.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_SearchRuleList.h"
#include "SCA_SearchRuleSet.h"
#include "SCA_SearchRuleSize.h"
#include "SCA_SearchRules.h"
#include "SCA_SearchRulesSetDlg.h"
#include "SCA_SlidesSelectDlg.h"
#include "SCA_SlidesView.h"
#include "SCA_StatusLabel.h"
#include "SCA_ToolButton.h"
#include "SCA_ViewClassifier.h"
#include "SPP_ProcManager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>
#include <cstring>

namespace {

// Set once in main from --out and read by Save, by the "Add Rule" menu picture and by the image
// sheet. main creates the directory before the first picture, because saving a pixmap does not
// create missing directories.
QString g_out;
// Counts pictures that could not be written. A failure does not end the run, so one bad file still
// leaves the rest of the gallery to look at, and main turns the count into the exit status at the
// end.
int g_failures = 0;

// Draws the widget into a pixmap and writes it as <name>.png, so two calls with the same name
// would leave only the later picture. The widget stays the caller's: it is shown and hidden here,
// never deleted, so it can live on the stack.
void Save(QWidget* widget, const char* name)
{
    // Showing the widget and running the event loop once lets its show handlers and posted layout
    // events take effect before grab() reads it. Without this pass, the picture could miss changes
    // that are still queued.
    widget->show();
    QApplication::processEvents();
    QPixmap picture = widget->grab();
    QString path = QDir(g_out).filePath(QString("%1.png").arg(name));
    if (picture.isNull() || !picture.save(path, "PNG")) {
        std::fprintf(stderr, "korvetgui_gallery: cannot save %s\n", qPrintable(path));
        ++g_failures;
    }
    widget->hide();
}

// A process manager that stands still mid-run, for the process dialog's
// picture.
class StillManager : public SPP_ProcManager {
public:
    // The control calls answer 1 and change nothing. With the fixed 42 and SCA_STATUS_RUNNING
    // below, a dialog that polls this object sees the same moment however often it asks, so the
    // picture does not depend on timing.
    int StartProcess() override { return 1; }
    int Pause() override { return 1; }
    int Continue() override { return 1; }
    int StopProcess(int) override { return 1; }
    int IsProgressReported() override { return 1; }
    SCA_ULONG GetProgress() override { return 42; }
    SCA_ULONG GetProcessStatus() override { return SCA_STATUS_RUNNING; }
    const char* GetStatusString() override { return "Total: 1.20 GB, Files: 1520"; }
    int UpdateStatusString() override { return 1; }
    SCA_ProcessLog* GetProcessLog() override { return nullptr; }
    SPP_Command* GetCommand() override { return nullptr; }
    SCA_ConfigObj* GetResults() override { return nullptr; }
    SCA_ULONG GetTotalFiles() override { return 1520; }
    // 1.2 * 1024 * 1024 * 1024 rounded down, to agree with the "1.20 GB" in GetStatusString and
    // GetStatusValue. The texts are not computed from this number, so change them together, as
    // with the 1520 files.
    SCA_UINT64 GetTotalSpace() override { return 1288490188; }
    // The six items of GetDefaultStatusList or'ed together: 2 + 4 + 8 + 0x400 + 0x800 + 0x20000 =
    // 0x20C0E. An item added to one must be added to the other, and to the name, icon and value
    // lookups.
    SCA_ULONG GetSupportedStatuses() override { return 0x20C0E; }
    // Writes at most size entries and returns how many were written, not how many exist. With size
    // 4 the list gets 2, 4, 8 and 0x400 and the result is 4; with size 0 the list is not touched.
    SCA_ULONG GetDefaultStatusList(SCA_ULONG* list, SCA_ULONG size) override
    {
        const SCA_ULONG items[] = {2, 4, 8, 0x400, 0x800, 0x20000};
        SCA_ULONG n = 0;
        for (; n < 6 && n < size; ++n)
            list[n] = items[n];
        return n;
    }
    // The default branch serves 0x20000 and also any value outside the list, so a new item without
    // its own case would appear as "Errors". GetStatusIcon and GetStatusValue fall back in the
    // same way.
    const char* GetStatusName(SCA_ULONG item) override
    {
        switch (item) {
        case 2: return "Directories";
        case 4: return "Files";
        case 8: return "Disk Space";
        case 0x400: return "Process Time";
        case 0x800: return "Performance";
        default: return "Errors";
        }
    }
    const char* GetStatusIcon(SCA_ULONG item) override
    {
        switch (item) {
        case 2: return "folder_16px.png";
        case 4: return "file_16px.png";
        case 8: return "disk_space_16px.png";
        case 0x400: return "time_16px.png";
        case 0x800: return "performance_16px.png";
        default: return "errors_16px.png";
        }
    }
    // The text is cut to fit size, terminator included, and the result is 1 even when it was cut.
    // An item without a branch of its own, 0x20000 among them, yields "0".
    int GetStatusValue(SCA_ULONG item, char* buffer, SCA_ULONG size) override
    {
        const char* v = item == 2       ? "84"
                        : item == 4     ? "1,520"
                        : item == 8     ? "1.20 GB"
                        : item == 0x400 ? "00:00:12"
                        : item == 0x800 ? "98.40 MB/Sec"
                                        : "0";
        std::snprintf(buffer, size, "%s", v);
        return 1;
    }
};

// Overrides just the status and the progress, which gives the filter progress dialog a
// classification that stays at 64 and never finishes. Everything else is inherited.
class StillClassifier : public SCA_ViewClassifier {
public:
    SCA_ULONG GetProcessStatus() override { return SCA_STATUS_RUNNING; }
    SCA_ULONG GetProgress() override { return 64; }
};

void FillCategories(SCA_CatReport* report)
{
    report->Init();
    const struct {
        const char* name;
        SCA_UINT64 space;
        SCA_ULONG files;
    } cats[] = {{"Images", 4200000000ull, 3100},   {"Music", 2100000000ull, 620},  {"Video", 9800000000ull, 41},
                {"Documents", 310000000ull, 1800}, {"Archives", 820000000ull, 95}, {"Other", 120000000ull, 410}};
    for (const auto& c : cats) {
        tagSCA_CLS_CATEGORY* cat = nullptr;
        // A name for which no entry comes back is skipped silently and does not count as a
        // failure; its slice would just be absent from the charts.
        if (report->GetCategory(c.name, &cat, nullptr) && cat) {
            cat->diskSpace = c.space;
            cat->fileCount = c.files;
        }
    }
}

} // namespace

// Sets up the environment, reads the options, then builds each picture in its own block, so a
// block's widgets are destroyed before the next block starts. Returns 2 for a missing --out, 1 if
// the setup or a picture failed, and 0 otherwise.
int main(int argc, char** argv)
{
    // Must come before the QApplication is constructed, since that is when Qt picks its platform
    // plugin. A value already in the environment wins, so the gallery can also be run on a real
    // display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A throwaway data root, so that the run does not depend on the user's own one. It is declared
    // before app and is therefore removed only after app has been destroyed.
    QTemporaryDir home;
    qputenv("PELMR_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    // A fixed family and size keep text widths, and so the layouts, from following the default
    // font of the machine.
    QFont font("DejaVu Sans");
    font.setPointSize(9);
    QApplication::setFont(font);
    // Stopping at i + 1 < argc guarantees that argv[i + 1] exists. A trailing "--out" without a
    // directory is thus ignored and ends in the usage message, and if the option is repeated the
    // last one wins.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--out") == 0)
            g_out = QString::fromLocal8Bit(argv[i + 1]);
    if (g_out.isEmpty()) {
        std::fprintf(stderr, "usage: %s --out DIR\n", argv[0]);
        return 2;
    }
    // mkpath creates missing parents and also succeeds if the directory is already there. The
    // library is initialised before the first widget is built.
    if (!QDir().mkpath(g_out) || !SCA_InitSystem(SCA_NONE))
        return 1;
    // Holds the input files written by the blocks below, the mount table and the two compared
    // files, and deletes them when main returns.
    QTemporaryDir files;

    {
        QWidget panel;
        auto* layout = new QVBoxLayout(&panel);
        const char* texts[] = {"File Categories",
                               "Search Completed",
                               "Searching, Please Wait ...",
                               "Select Actions and Press 'Execute'",
                               "1,284 Duplicate Files, 4.20 GB Disk Space",
                               "Cannot Connect to Server",
                               "Operation Stopped",
                               "Report Info"};
        // The code is both the status passed to the label and the index into texts, so the bound
        // has to match the eight strings.
        for (SCA_ULONG code = 0; code < 8; ++code) {
            // Created with new but owned by the panel, which deletes its children when the block
            // ends. The panels of the next two blocks work the same way.
            auto* label = new SCA_StatusLabel(&panel);
            label->setFixedHeight(48);
            // The cast is needed because a variadic call does not convert its arguments, and %lu
            // reads an unsigned long whatever the width of SCA_ULONG.
            label->SetStatusStringEx(code, "%lu: %s", static_cast<unsigned long>(code), texts[code]);
            layout->addWidget(label);
        }
        // Each label is fixed at 48 pixels, 384 for all eight, which leaves 48 of the 432 for
        // spacing and margins.
        panel.resize(420, 8 * 54);
        Save(&panel, "SCA_StatusLabel");
    }
    {
        QWidget panel;
        auto* layout = new QHBoxLayout(&panel);
        const char* titles[] = {"Total Files", "Duplicate Space", "Disk C:"};
        const char* values[] = {"128,400", "42.16 GB", "87.5% Used"};
        SCA_ULONG codes[] = {0, 4, 5};
        // titles, values and codes are parallel arrays read with the same index. The third label
        // is the only one built with 3 instead of 1 and the only one whose stats label is filled;
        // both choices hang on i == 2 and should change together.
        for (int i = 0; i < 3; ++i) {
            auto* label = new SCA_DataLabelEx(&panel, titles[i], 0, i == 2 ? 3 : 1, 64);
            label->SetValueString(codes[i], "%s", values[i]);
            if (i == 2)
                label->GetStatsLabel()->SetStatsString("Free: %s of %s", "112.4 GB", "900.0 GB");
            layout->addWidget(label);
        }
        panel.resize(480, 110);
        Save(&panel, "SCA_DataLabelEx");
    }
    {
        QWidget panel;
        auto* layout = new QHBoxLayout(&panel);
        auto* check = new SCA_CheckBox("Compression", &panel);
        check->setChecked(true);
        auto* button = new SCA_ToolButton(&panel);
        button->setText("Search");
        button->setIcon(QIcon(":/images/pelmr_16px.png"));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setFixedHeight(24);
        layout->addWidget(check);
        layout->addWidget(button);
        panel.resize(260, 50);
        Save(&panel, "SCA_CheckBox_SCA_ToolButton");
    }
    {
        // A made-up mount table in the format of Linux mountinfo takes the place of the machine's
        // own, so the picture does not vary with the disks of the host. It has two ext4 disks, at
        // / and /mnt/data, and one cifs share at /mnt/nas.
        QString mounts = files.filePath("mountinfo");
        QFile f(mounts);
        f.open(QIODevice::WriteOnly);
        f.write("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n30 22 8:17 / /mnt/data rw - ext4 /dev/sdb1 rw\n"
                "31 22 0:40 / /mnt/nas rw - cifs //nas/docs rw\n");
        // QFile buffers its writes, so the file must be closed before the widget is given its
        // path; otherwise it could be read while still empty.
        f.close();
        SCA_InputsWidget widget(nullptr, nullptr, nullptr, nullptr, "Search Disks, Directories and Network Shares", 0);
        // Set before FillWidget, so that the table is in place when the inputs are added. The
        // inputs cover different cases against it: a mount point itself, a directory under /, one
        // under the cifs mount, a network path that is not mounted, and a single file.
        widget.SetMountTableFile(mounts.toUtf8().constData());
        SCA_List<SCA_ULONG> inputs;
        inputs.AddItemToTail(SCA_ULONG(0), "/mnt/data");
        inputs.AddItemToTail(SCA_ULONG(0), "/home/user/Pictures");
        inputs.AddItemToTail(SCA_ULONG(0), "/mnt/nas/Music");
        inputs.AddItemToTail(SCA_ULONG(0), "//backup/archive");
        inputs.AddItemToTail(SCA_ULONG(1), "/home/user/notes.txt");
        widget.FillWidget(&inputs);
        widget.resize(460, 240);
        Save(&widget, "SCA_InputsWidget");
    }
    // The factory and the rules live outside the blocks because several of them share these
    // objects: the rules widget, the rule set and the find dialog all show the same rules, and the
    // rule dialogs use the factory.
    SCA_SearchRuleFactory factory(nullptr, 1);
    SCA_SearchRuleList rules;
    {
        // Receives the rule that each AddRule call has just created. It is overwritten by the next
        // call, so a rule must be completely filled in before another one is added. The casts hold
        // only because they match the type constant passed to AddRule.
        SCA_SearchRule* made = nullptr;
        rules.AddRule(&factory, SCA_RULE_EXTENSIONS, &made, SCA_NONE, SCA_NONE);
        static_cast<SCA_SearchRuleExt*>(made)->SetExtData("jpg;png;gif");
        rules.AddRule(&factory, SCA_RULE_SIZE, &made, SCA_NONE, SCA_NONE);
        made->SetOperator(SCA_RULE_OP_GT);
        static_cast<SCA_SearchRuleSize*>(made)->SetLowBound(10);
        static_cast<SCA_SearchRuleSize*>(made)->SetUnits(2);
        // A nested rule is itself a rule list, hence the cast to SCA_SearchRuleList. It needs its
        // own pointer because made is reused for the rules put inside it, which go into nested and
        // not into the outer list.
        SCA_SearchRule* nested = nullptr;
        rules.AddRule(&factory, SCA_RULE_NESTED, &nested, SCA_NONE, SCA_NONE);
        static_cast<SCA_SearchRuleList*>(nested)->SetRuleLogic(0);
        static_cast<SCA_SearchRuleList*>(nested)->AddRule(&factory, SCA_RULE_MODIFICATION_DATE, &made, SCA_NONE,
                                                          SCA_NONE);
        made->SetOperator(SCA_RULE_OP_LT);
        static_cast<SCA_SearchRuleDate*>(made)->SetDate1("2024/01/01");
        static_cast<SCA_SearchRuleList*>(nested)->AddRule(&factory, SCA_RULE_USER_NAME, &made, SCA_NONE, SCA_NONE);
    }
    {
        SCA_SearchRules widget(nullptr, nullptr, nullptr, nullptr, &rules, "Process Files Matching Criteria", 1);
        widget.resize(520, 300);
        Save(&widget, "SCA_SearchRules");
        // The types "Add Rule" offers, each once; drawn whole at its own
        // size, which is taller than the offscreen screen.
        for (QToolButton* button : widget.findChildren<QToolButton*>())
            if (button->text() == "Add Rule" && button->menu()) {
                QMenu* menu = button->menu();
                // The menu is never shown, so its style has to be applied by hand before
                // sizeHint() is asked; otherwise the size could be worked out without the style's
                // fonts and margins.
                menu->ensurePolished();
                menu->resize(menu->sizeHint());
                QPixmap picture(menu->size());
                menu->render(&picture);
                if (!picture.save(QDir(g_out).filePath("SCA_SearchRules_MenuAdd.png"), "PNG"))
                    ++g_failures;
            }
    }
    {
        // A range from 1 to 4, so that the dialog has both bounds to show, unlike the single-bound
        // size rule in the shared list.
        SCA_SearchRuleSize size;
        size.SetOperator(SCA_RULE_OP_IN);
        size.SetLowBound(1);
        size.SetHighBound(4);
        size.SetUnits(3);
        SCA_SearchRuleDlg dialog(nullptr, &factory, &size);
        Save(&dialog, "SCA_SearchRuleDlg_Size");
        SCA_SearchRule* date = nullptr;
        // Unlike the rules made through AddRule, this one belongs to no list, so the block itself
        // releases it with Destroy once its picture is taken. The attribute and directory rules
        // follow the same pattern.
        factory.CreateRule(SCA_RULE_CREATION_DATE, &date);
        SCA_SearchRuleDlg dateDialog(nullptr, &factory, date);
        Save(&dateDialog, "SCA_SearchRuleDlg_Date");
        date->Destroy();
        SCA_SearchRule* attr = nullptr;
        factory.CreateRule(SCA_RULE_ATTRIBUTES, &attr);
        SCA_SearchRuleDlg attrDialog(nullptr, &factory, attr);
        Save(&attrDialog, "SCA_SearchRuleDlg_Attributes");
        attr->Destroy();
        SCA_SearchRule* dir = nullptr;
        factory.CreateRule(SCA_RULE_DIRECTORY, &dir);
        SCA_SearchRuleDlg dirDialog(nullptr, &factory, dir);
        Save(&dirDialog, "SCA_SearchRuleDlg_Directory");
        dir->Destroy();
    }
    {
        SCA_SearchRuleSet set;
        set.AddRuleList("Images", &rules);
        // A list without rules, so the set holds one filled and one empty entry.
        SCA_SearchRuleList empty;
        set.AddRuleList("Large Videos", &empty);
        SCA_SearchRulesSetDlg dialog(nullptr, nullptr, nullptr, nullptr, "Custom File Filters", "Custom Filter");
        dialog.FillDialog(&set);
        Save(&dialog, "SCA_SearchRulesSetDlg");
    }
    {
        SCA_SearchCommand command(nullptr);
        // The command gets its rules before the dialog is built on it and filled, so the criteria
        // are there when FillDialog reads the command.
        command.GetSearchRules()->SetContent(&rules);
        SCA_FindDialog dialog(nullptr, nullptr, nullptr, nullptr, &command, "Search Files");
        dialog.FillDialog();
        Save(&dialog, "SCA_FindDialog");
    }
    {
        SCA_SearchReport report;
        const char* names[] = {"IMG_2041.jpg", "IMG_2042.jpg", "holiday.png", "scan-0001.png"};
        // Results refer to their directory by an id from the report's path hash, not by its text.
        // The id must come from this same report; the four files share one.
        SCA_ULONG dir = report.GetPathHash()->GetPathId("/home/user/Pictures/2023");
        for (int i = 0; i < 4; ++i) {
            auto* r = new tagSCA_FILE_FIND_RESULT;
            r->PathId = dir;
            r->FileName = strdup(names[i]);
            // Grows with i + 1, giving 1.8, 3.6, 5.4 and 7.2 million bytes, so the rows differ and
            // none is zero.
            r->FileSize = 1800000ull * (i + 1);
            r->FileDate.ModificationTime = 133400000000000000ull + 8640000000000ull * i;
            report.GetResultList()->AddItemToTail(r);
        }
        SCA_SearchResultsDlg dialog(nullptr, nullptr, nullptr, nullptr, nullptr, &report, nullptr);
        dialog.UpdateDialog();
        Save(&dialog, "SCA_SearchResultsDlg");
    }
    {
        SCA_InputDlg dialog(nullptr, "Add Exclude Directory", 1, 1);
        dialog.FillDialog("/home/user/.cache");
        Save(&dialog, "SCA_InputDlg");
    }
    {
        SCA_EntryDlg dialog(nullptr, "Enter SQL Database Table Name", 1);
        dialog.AddEntry("Database Table Name:", "duplicate_files", 130);
        Save(&dialog, "SCA_EntryDlg");
    }
    {
        SCA_DirEntryDlg dialog(nullptr, "Move Compressed Duplicates To Directory", "/srv/archive/duplicates", 1);
        Save(&dialog, "SCA_DirEntryDlg");
    }
    {
        SCA_FieldDlg dialog(nullptr, "Input Description", "Input Description",
                            "/home/user/Pictures, /mnt/data, //backup/archive (3 inputs, 1 share)");
        Save(&dialog, "SCA_FieldDlg");
    }
    {
        SCA_SaveReportBatchDlg dialog(nullptr, nullptr, nullptr, "Export Reports", 1);
        Save(&dialog, "SCA_SaveReportBatchDlg");
    }
    {
        SCA_HashDlg dialog(nullptr);
        Save(&dialog, "SCA_HashDlg");
    }
    {
        SCA_List<SCA_ULONG> modes;
        for (SCA_ULONG m : {100u, 101u, 115u, 102u, 104u, 105u, 106u, 107u, 108u, 109u, 117u, 118u, 119u, 103u})
            modes.AddItemToTail(m);
        SCA_SlidesSelectDlg dialog(nullptr);
        dialog.FillDialog(&modes, 0);
        Save(&dialog, "SCA_SlidesSelectDlg");
    }
    {
        SCA_EmailOptions options(9, 615, 0x47);
        options.SetSubject("Duplicate Files Report");
        options.SetFlags(0x41);
        SCA_EmailOptionsDlg dialog(nullptr, "Send Report Options", &options);
        dialog.FillDialog();
        Save(&dialog, "SCA_EmailOptionsDlg");
    }
    {
        // No work runs behind these dialogs; the state is set by hand and stays put. Each object
        // is declared before the dialog that gets its address, so the dialog is destroyed first
        // and never holds a pointer to a dead object.
        SCA_ProgressObjEx progress;
        progress.SetProcessStatus(SCA_STATUS_RUNNING);
        progress.SetProgress(37);
        progress.SetStatusString("Scanning Duplicate Files User Names ...");
        SCA_ProgressDlgEx dialog(nullptr, &progress, 1, 1);
        dialog.StartProcess();
        Save(&dialog, "SCA_ProgressDlgEx");
        SCA_LoaderProgressDlg loader(nullptr, &progress);
        // The same progress object now feeds the loader dialog, so only the text is replaced. This
        // has to follow the first Save, or that picture could show the loader's text.
        progress.SetStatusString("Processing Duplicate Files Report ...");
        loader.StartProcess();
        Save(&loader, "SCA_LoaderProgressDlg");
        StillClassifier classifier;
        SCA_FilterProgressDlg filter(nullptr, &classifier);
        filter.StartProcess();
        Save(&filter, "SCA_FilterProgressDlg");
        StillManager manager;
        SCA_ProcessDlg process(nullptr, Qt::WindowTitleHint | Qt::WindowSystemMenuHint, nullptr, nullptr, nullptr,
                               nullptr, &manager, "Hash Signatures", 282);
        process.StartProcess();
        Save(&process, "SCA_ProcessDlg");
    }
    {
        SCA_CatReport categories;
        FillCategories(&categories);
        SCA_ChartDlg pie(nullptr, nullptr, nullptr);
        pie.AddChart("Duplicate Disk Space Per File Type", nullptr, "2026-12-12", "18:30:00", "workstation",
                     "Duplicate Disk Space Per File Type", &categories, "File Type", 100, 0, "Duplicate Disk Space");
        // Same data as the first chart but a different measure: the argument after 100 goes with
        // the titles, 0 for disk space and 1 for the number of files.
        pie.AddChart("Number of Duplicates Per File Type", nullptr, "2026-12-12", "18:30:00", "workstation",
                     "Number of Duplicates Per File Type", &categories, "File Type", 100, 1,
                     "Number Of Duplicate Files");
        pie.FillDialog();
        Save(&pie, "SCA_ChartDlg");
        SCA_BarsChartDlg bars(nullptr, nullptr, nullptr);
        bars.AddChart("Number of Duplicates Per File Type", nullptr, "2026-12-12", "18:30:00", "workstation",
                      "Number of Duplicates Per File Type", &categories, "File Type", 100, 1,
                      "Number Of Duplicate Files", 1);
        bars.FillDialog();
        Save(&bars, "SCA_BarsChartDlg");
        SCA_ChartList slides;
        slides.AddChart(100, "Duplicate Disk Space Per File Type", "2026-12-12", "18:30:00", "workstation",
                        "Duplicate Disk Space Per File Type", &categories, "File Type", 0, "Duplicate Disk Space");
        SCA_SlidesView view(nullptr, nullptr, nullptr, &slides);
        view.Fill();
        Save(&view, "SCA_SlidesView");
        SCA_ChartList none;
        // Initialised but not passed to FillCategories, so no numbers are put in and the slides
        // view can be pictured without data.
        SCA_CatReport emptyCats;
        emptyCats.Init();
        none.AddChart(100, "Empty", "2026-12-12", "18:30:00", "workstation", "Duplicate Disk Space Per File Type",
                      &emptyCats, "File Type", 0, "Duplicate Disk Space");
        SCA_SlidesView emptyView(nullptr, nullptr, nullptr, &none);
        emptyView.Fill();
        Save(&emptyView, "SCA_SlidesView_NoData");
    }
    {
        QString a = files.filePath("report-2025.pdf");
        QFile f(a);
        f.open(QIODevice::WriteOnly);
        // The content is only filler, not a real PDF; 70000 bytes are there to give the properties
        // dialog a size to show.
        f.write(QByteArray(70000, 'p'));
        f.close();
        SCA_FilePropDlg dialog(nullptr, nullptr, nullptr, nullptr);
        dialog.Init(a.toUtf8().constData(), 0);
        Save(&dialog, "SCA_FilePropDlg");
        QString b = files.filePath("report-2025-copy.pdf");
        QFile g(b);
        g.open(QIODevice::WriteOnly);
        // Starts as the same 70000 bytes as the first file, then two of them are changed, one near
        // the start and one past the middle. The files therefore agree in size and differ in
        // content alone.
        QByteArray other(70000, 'p');
        other[100] = 'x';
        other[40000] = 'y';
        g.write(other);
        g.close();
        SCA_List<SCA_ULONG> pair;
        pair.AddItemToTail(SCA_ULONG(SCA_NONE), a.toUtf8().constData());
        pair.AddItemToTail(SCA_ULONG(SCA_NONE), b.toUtf8().constData());
        SCA_FileCompareDlg compare(nullptr);
        compare.CompareFiles(&pair);
        // The result may appear only after CompareFiles has returned, so this loop alternates
        // between handling events, which lets the dialog update, and sleeping. It gives up after
        // 500 rounds of 10 ms, about 5 seconds plus event time, and the dialog is then saved in
        // whatever state it has reached.
        for (int i = 0; i < 500 && !compare.IsResultShown(); ++i) {
            QApplication::processEvents();
            QThread::msleep(10);
        }
        Save(&compare, "SCA_FileCompareDlg");
    }
    {
        SCA_HashReport report;
        report.SetSignatureType(0);
        const char* names[] = {"IMG_2041.jpg", "IMG_2042.jpg", "holiday.png"};
        for (int i = 0; i < 3; ++i) {
            // Made-up bytes that are the same on every run. The i * 31 shift makes the three
            // signatures differ from the first byte on: 0, 31 and 62. The cast keeps the low 8
            // bits, so i = 2, j = 31 gives 279, stored as 23.
            unsigned char sig[32];
            for (int j = 0; j < 32; ++j)
                sig[j] = static_cast<unsigned char>(j * 7 + i * 31);
            report.AddSignature("/home/user/Pictures", names[i], 1800000ull * (i + 1), sig, 32);
        }
        SCA_HashResultsDlg dialog(nullptr, nullptr, nullptr, nullptr, &report);
        dialog.UpdateDialog();
        Save(&dialog, "SCA_HashResultsDlg");
    }
    {
        // Every image of the resource, 16 pixels shown at twice their size.
        QStringList names = QDir(":/images").entryList(QDir::Files, QDir::Name);
        int columns = 12;
        // Division rounded up, so a partly filled last row still gets space: 30 images give (30 +
        // 11) / 12 = 3 rows. With no images there are 0 rows, the sheet is a null image, and the
        // save at the end fails and is counted.
        int rows = (static_cast<int>(names.size()) + columns - 1) / columns;
        QImage sheet(columns * 96, rows * 72, QImage::Format_ARGB32);
        sheet.fill(Qt::white);
        QPainter p(&sheet);
        QFont small("DejaVu Sans");
        // Set in pixels rather than points, so the captions fit their 16 pixel strip whatever the
        // screen resolution.
        small.setPixelSize(8);
        p.setFont(small);
        for (int i = 0; i < names.size(); ++i) {
            QPixmap pixmap(":/images/" + names[i]);
            // Cells are 96 by 72 and filled row by row: image 14 lands in column 2, row 1, at x =
            // 192, y = 72.
            int x = (i % columns) * 96, y = (i / columns) * 72;
            // Twice the width, but at most 48: 16 becomes 32, while 32 is held at 48. The cap
            // keeps the image above the caption, since it ends at y + 52 at the latest and the
            // caption starts at y + 54. Only the width is used, so an image that is not square is
            // stretched into a square.
            int side = qMin(48, pixmap.width() * 2);
            p.drawPixmap(QRect(x + (96 - side) / 2, y + 4, side, side), pixmap);
            p.setPen(Qt::black);
            // The name is copied into a new QString first, because remove() changes the string it
            // is called on and would otherwise edit the list.
            p.drawText(QRect(x, y + 54, 96, 16), Qt::AlignCenter, QString(names[i]).remove(".png"));
        }
        // The painter must let go of the sheet before it is saved, so that all drawing is
        // finished.
        p.end();
        if (!sheet.save(QDir(g_out).filePath("images.png")))
            ++g_failures;
    }
    std::printf("korvetgui_gallery: pictures in %s\n", qPrintable(g_out));
    // Returns 1 rather than the count itself, because an exit status keeps only 8 bits and 256
    // failures would read as success.
    return g_failures ? 1 : 0;
}
