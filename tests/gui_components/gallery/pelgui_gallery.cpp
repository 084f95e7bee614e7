// Saves one picture of every command dialog and option page, filled from a
// saved command, so their look can be checked without a display.
//
// Usage: pelgui_gallery --out DIR
#include "SCA_CommandSelectDlg.h"
#include "SCA_DupAction.h"
#include "SCA_DupActionDlg.h"
#include "SCA_DupCommandDlg.h"
#include "SCA_DupCommandTab.h"
#include "SCA_DupDlg.h"
#include "SCA_InputsWidget.h"
#include "SCA_Report.h"

#include "DupDialogFixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cstdio>
#include <cstring>

namespace {

QString g_out;
int g_failures = 0;

void Save(QWidget* widget, const char* name)
{
    widget->show();
    QApplication::processEvents();
    QPixmap picture = widget->grab();
    QString path = QDir(g_out).filePath(QString("%1.png").arg(name));
    if (picture.isNull() || !picture.save(path, "PNG")) {
        std::fprintf(stderr, "pelgui_gallery: cannot save %s\n", qPrintable(path));
        ++g_failures;
    }
    widget->hide();
}

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--out") == 0)
            g_out = QString::fromLocal8Bit(argv[i + 1]);
    if (g_out.isEmpty()) {
        std::fprintf(stderr, "usage: %s --out DIR\n", argv[0]);
        return 2;
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("PELMR_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    QFont font("DejaVu Sans");
    font.setPointSize(9);
    QApplication::setFont(font);
    if (!SCA_InitSystem(SCA_NONE) || !QDir().mkpath(g_out))
        return 1;

    gui_test::DupDialogFixture fixture;
    if (!fixture.Init()) {
        std::fprintf(stderr, "pelgui_gallery: cannot make the fixture configuration\n");
        return 1;
    }
    SCA_DupCommand* photos = fixture.Command("Photos");
    // The inputs are sorted by a fixed mount table, not this machine's.
    QString mounts = home.filePath("mountinfo");
    {
        QFile f(mounts);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n30 22 8:17 / /mnt/data rw - ext4 /dev/sdb1 rw\n");
    }
    {
        SCA_DupDlg dialog(nullptr, fixture.Product(), fixture.User(), fixture.Gui(), photos, 1);
        dialog.GetInputsWidget()->SetMountTableFile(mounts.toUtf8().constData());
        dialog.FillDialog(photos);
        Save(&dialog, "SCA_DupDlg_Save");
    }
    {
        SCA_DupCommand fresh(fixture.User());
        SCA_DupDlg dialog(nullptr, fixture.Product(), fixture.User(), fixture.Gui(), &fresh, 0);
        dialog.GetInputsWidget()->SetMountTableFile(mounts.toUtf8().constData());
        dialog.FillDialog(&fresh);
        Save(&dialog, "SCA_DupDlg_Search");
    }
    {
        SCA_DupCommandDlg dialog(nullptr, fixture.Product(), fixture.User(), fixture.Gui(), photos);
        dialog.FillDialog(photos);
        const char* pages[] = {"General", "Advanced", "Rules", "Exclude", "Actions"};
        for (int i = 0; i < 5; ++i) {
            QTreeWidgetItem* row = dialog.GetTabTree()->topLevelItem(i);
            dialog.GetTabTree()->setCurrentItem(row);
            row->setSelected(true);
            dialog.TabSelected(row, 1);
            Save(&dialog, QString("SCA_DupCommandDlg_%1").arg(pages[i]).toUtf8().constData());
        }
    }
    {
        SCA_DupAction* move = nullptr;
        photos->GetAction(0, &move);
        SCA_DupActionDlg compact(nullptr, fixture.Product(), fixture.User(), fixture.Gui(), move);
        compact.FillDialog();
        Save(&compact, "SCA_DupActionDlg_Compact");
        SCA_DupAction* remove = nullptr;
        photos->GetAction(1, &remove);
        SCA_DupActionDlg rules(nullptr, fixture.Product(), fixture.User(), fixture.Gui(), remove);
        rules.FillDialog();
        Save(&rules, "SCA_DupActionDlg_Rules");
    }
    {
        SCA_CommandSelectDlg dialog(nullptr, fixture.User());
        dialog.UpdateDialog();
        dialog.SelectCommand(photos->GetId());
        Save(&dialog, "SCA_CommandSelectDlg");
    }
    return g_failures ? 1 : 0;
}
