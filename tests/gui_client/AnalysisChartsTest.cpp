// The analysis windows of the reports dialog: the pie, bar and line
// pictures checked by pixel probes, the values the per-user and per-host
// dialogs compute from a view under every kind of narrowing, the input and
// label selectors, the chart options, printing to a PDF file, the
// clipboard, and the analysis requests against a real pelmrs.
#include "AnalysisFixture.h"
#include "ClientTestSupport.h"
#include "DupReportBuilder.h"
#include "FullIconTheme.h"
#include "ReportsTestSupport.h"
#include "SCA_BarsChartDlg.h"
#include "SCA_CatReport.h"
#include "SCA_ChartDlg.h"
#include "SCA_ChartOptionsDlg.h"
#include "SCA_ClientCall.h"
#include "SCA_CustomChartDlg.h"
#include "SCA_DupAnalysis.h"
#include "SCA_DupAnalysisDlg.h"
#include "SCA_DupChartOptionsDlg.h"
#include "SCA_DupChartPainter.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupHistoryDlg.h"
#include "SCA_DupHistoryPainter.h"
#include "SCA_DupReportInfo.h"
#include "SCA_DupSelectorDlg.h"
#include "SCA_Time.h"
#include "SPP_Config.h"
#include "SPP_ConfigUser.h"
#include "TestSandbox.h"
#include "VectorState.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include <QTreeWidget>

#include <pwd.h>
#include <unistd.h>
#include <utime.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>

using namespace analysis_test;
using namespace client_test;
using pelmr_test::ReportCatcher;

namespace {

// The ground handed to the painters, and the colour the probes expect where nothing is drawn. The
// pictures are filled with magenta beforehand, so a pixel the painter left out is not taken for
// background.
const QColor kBackground("#f4f4f4");

// Compares each channel on its own: #f4f4f4 and #f1f4f7 are near at the default tolerance of 3 and
// differ at 2. The negated checks pass 2 or so, to notice even a pale colour on the ground.
bool Near(QColor a, QColor b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QString Describe(QColor c)
{
    return c.name();
}

// QVERIFY2 returns from the function it stands in, so this belongs directly in a test slot; inside
// a helper it would end only the helper. The arguments are evaluated more than once and should
// have no side effects.
#define PROBE(image, x, y, colour)                                                                                     \
    QVERIFY2(Near(QColor((image).pixel((x), (y))), QColor(colour)),                                                    \
             qPrintable(QString("(%1, %2) is %3, not %4")                                                              \
                            .arg(x)                                                                                    \
                            .arg(y)                                                                                    \
                            .arg(Describe(QColor((image).pixel((x), (y)))))                                            \
                            .arg(QColor(colour).name())))

// A chart data of labelled values, as the dialogs build it.
void Fill(SCA_ChartData* data, const std::vector<std::pair<std::string, SCA_UINT64>>& values, SCA_ULONG mode = 0)
{
    // Clearing first lets a test fill the same data twice, as FrameWithoutData does. The values go
    // in with a share of 0.0, and CalcChartData runs last, when the whole list is there.
    data->ClearAll();
    data->SetTitle("Duplicate Disk Space Per User");
    data->SetFooter("Date: 2026/01/01 | Time: 10:00:00 | Duplicate Disk Space Per User");
    data->SetChartMode(mode);
    for (const auto& v : values)
        data->AddValue(v.first.c_str(), v.second, 0.0);
    data->CalcChartData(0xFFFFFFFFu, 1);
}

QImage Paint(SCA_ChartData* data, int width, int height, bool bars)
{
    // The painters lay out by fixed margins, which the tests below compute with: 350 pixels of the
    // width and 90 of the height lie outside the plot. A picture of 800 x 453 thus has a plot of
    // 450 x 363, starting at x 20, y 50.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    SCA_DupChartPainter chart(data, "SCA_DupUsersDlg");
    if (bars)
        chart.DrawBarsChart(&painter, width, height, kBackground);
    else
        chart.DrawPieChart(&painter, width, height, kBackground);
    // Painting has to be finished before the image is handed out and its pixels are read.
    painter.end();
    return image;
}

QImage PaintHistory(SCA_DupHistoryChart* chart, SCA_ULONG mode, int width, int height)
{
    // chart may be null: the painter then draws the frame alone, which HistoryEmptyFrame checks.
    // The fixed margins leave a plot from x 20 to width - 210 and from y 50 to height - 40.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    SCA_DupHistoryPainter::DrawChart(chart, mode, &painter, width, height, kBackground);
    painter.end();
    return image;
}

// label=value pairs of the chart data's values, in order.
QString Values(SCA_ChartData* data)
{
    QStringList parts;
    for (const tagSCA_CHART_VALUE& v : data->GetValues())
        parts << QString("%1=%2").arg(QString::fromUtf8(v.label)).arg(v.value);
    // Sorted as text, so comparisons do not depend on the chart's own order. Expected strings have
    // to be in the same order: "alice=1100,bob=350", not the other way round. Where the order
    // matters, ChartValuesReadBack uses a lambda of its own.
    parts.sort();
    return parts.join(",");
}

// Two hosts; H1 has /a with two reports (the second counts) and /b with a
// report labelled L2; H2 has /a with one report.
std::unique_ptr<SCA_DupReportView> TwoHosts()
{
    // The numbers behind most expected strings. Bytes: H1 has 400 + 50 = 450, H2 has 1000; alice
    // has 100 + 1000 = 1100, bob 300 + 50 = 350. Files: H1 4 + 1 = 5, H2 10; alice 1 + 10 = 11,
    // bob 3 + 1 = 4. Were the first report counted as well, H1 would show 650.
    ViewBuilder b;
    b.Report("H1", "/a", "L1", 2, 200, {{"alice", 2, 200}});
    b.Report("H1", "/a", "L1", 4, 400, {{"alice", 1, 100}, {"bob", 3, 300}});
    b.Report("H1", "/b", "L2", 1, 50, {{"bob", 1, 50}});
    b.Report("H2", "/a", "L1", 10, 1000, {{"alice", 10, 1000}});
    return b.Take();
}

template <class T>
T* Find(SCA_List<T*>* list, const char* name)
{
    // Starts as null, and the list's answer is not looked at; callers that use the result straight
    // away have to ask for a name the view holds.
    T* found = nullptr;
    list->GetItem(name, &found);
    return found;
}

bool PelmrsReady(Server& server)
{
    return server.Started() && server.Client();
}

// 1 when the server holds no analysis view: a new view takes the next id,
// and no id below it names a view any more.
bool NoViewLeft(SCA_PelimorInterface* client)
{
    // The probe is itself a view. If it gets id 5, the ids 0 to 4 are asked for one by one.
    SCA_ULONG next = SCA_NONE;
    if (!client->AddReportView(0, 0, 0, 0, "", &next))
        return false;
    // The loop goes on after a hit, so each object the server hands out is deleted here.
    bool none = true;
    for (SCA_ULONG id = 0; id < next; ++id) {
        SCA_ConfigObj* obj = nullptr;
        if (client->GetReportViewObj(id, &obj)) {
            delete obj;
            none = false;
        }
    }
    // The probe goes too, otherwise the next call would find it and report a leftover.
    client->DeleteReportView(next);
    return none;
}

// Runs the command and waits for its report; the report's id.
SCA_ULONG RunSearch(SCA_PelimorInterface* client, SCA_ULONG commandId)
{
    // The id of the command's last report before the start, or SCA_NONE without one. A repeated
    // search is recognised by this id changing, so it has to be read before StartCommand.
    SCA_ULONG before = SCA_NONE, status = 0, task = 0, dups = 0, errors = 0;
    client->GetCommandStatusEx(commandId, &status, &task, &before, &dups, &errors);
    SCA_ULONG taskId = 0;
    if (!client->StartCommand(commandId, 0, 0, &taskId))
        return SCA_NONE;
    // Begins equal to before, so a timeout after 60 seconds falls through to SCA_NONE in the last
    // line. qWaitFor keeps processing events while it polls.
    SCA_ULONG report = before;
    (void)QTest::qWaitFor(
        [&] {
            return client->GetCommandStatusEx(commandId, &status, &task, &report, &dups, &errors) && report != before &&
                   report != SCA_NONE;
        },
        60000);
    return report != before ? report : SCA_NONE;
}

// The flag change a ChartValues row names ("input /a", "label L2",
// "labels", "host H2", "user bob"); any other row changes no flag.
void UnselectAsTheRowSays(SCA_DupReportView* view, const QString& change)
{
    // An input flag written directly has to be followed by InputFlagsChanged, as at each such
    // place in these tests. Flags of labels, hosts and users are set without a further call. In
    // the "listed twice" row the added second entry stays ticked.
    if (change == "input /a" || change == "input /a listed twice") {
        Find(view->GetInputs(), "/a")->Selected = 0;
        view->InputFlagsChanged();
    }
    if (change == "label L2")
        Find(view->GetLabels(), "L2")->Selected = 0;
    if (change == "labels")
        for (auto& item : *view->GetLabels())
            item.element->Selected = 0;
    if (change == "host H2")
        Find(view->GetHosts(), "H2")->SetSelected(0);
    if (change == "user bob")
        Find(view->GetUsers(), "bob")->SetSelected(0);
}

// Input /b of the view's reports no longer named by the view's input list:
// it counts.
void UnlistInputB(SCA_DupReportView* view)
{
    // Both places that carry the name are changed, the entry's signature and the key of its list
    // item, which becomes "/X". The key goes last, since both lookups still use "/b".
    tagSCA_DUP_INPUT_INFO* b = Find(view->GetInputs(), "/b");
    SCA_StrnCpy(b->Signature, "/elsewhere", sizeof(b->Signature));
    view->GetInputs()->GetListItem("/b")->name[1] = 'X';
}

// The lists a ChartValues row changes, made before a dialog opens (it
// never changes the view's lists): input /b unlisted; inputs without a
// report in both hosts (H1's between its two, H2's before its only one);
// or a second, ticked view entry of /a after the first.
void ReshapeAsTheRowSays(SCA_DupReportView* view, const QString& change)
{
    if (change == "unlisted /b")
        UnlistInputB(view);
    if (change == "inputs without a report") {
        SCA_ULONG id = 0;
        Find(view->GetHosts(), "H1")
            ->GetInputs()
            ->AddItemByPos(new SCA_DupReportInput("/c", "/c", "Title /c"), SCA_ULONG{1}, &id);
        Find(view->GetHosts(), "H2")
            ->GetInputs()
            ->AddItemByPos(new SCA_DupReportInput("/d", "/d", "Title /d"), SCA_ULONG{0}, &id);
    }
    if (change == "input /a listed twice") {
        // Zeroed memory, so fields not set here are 0. The entry is appended under the same key as
        // the first one, with the opposite flag once the row unticks that one.
        auto* second = static_cast<tagSCA_DUP_INPUT_INFO*>(std::calloc(1, sizeof(tagSCA_DUP_INPUT_INFO)));
        second->Selected = 1;
        SCA_StrnCpy(second->Signature, "/a", sizeof(second->Signature));
        view->GetInputs()->AddItemToTail(second, "/a");
    }
}

// Kind 0 the hosts analysis, 1 the users analysis.
std::unique_ptr<SCA_DupAnalysisDlg> AnalysisDialog(int kind, SCA_DupReportView* view)
{
    // The two kinds share the base class, so a test can loop over them and pick its expected
    // column by kind: hosts for 0, users for 1.
    if (kind == 0)
        return std::make_unique<SCA_DupHostsDlg>(nullptr, nullptr, nullptr, view);
    return std::make_unique<SCA_DupUsersDlg>(nullptr, nullptr, nullptr, view);
}

} // namespace

// Qt Test runs the private slots in the order declared here and takes the rows of X from the slot
// X_data. The class has no fields: each test makes its own view, dialogs and, where needed, its
// own server, so a test can be moved or run alone.
class AnalysisChartsTest : public QObject {
    Q_OBJECT
private slots:
    void FrameWithoutData();
    void PieOfOneEntryIsAFullDisc();
    void BarAtZeroPercentIsThreePixelsTall();
    void BarsRepeatColoursButNotLightness();
    void OtherIsGrey();
    void PieSizeClasses_data();
    void PieSizeClasses();
    void NormalizeFailureIsReportedAndPaintingGoesOn();
    void HistoryLineEnds();
    void HistoryLargestValueZero();
    void HistoryOneReport();
    void HistoryEmptyFrame();

    void ChartValues_data();
    void ChartValues();
    // Forwards to the rows of ChartValues, as ChartValuesReadBack_data does, so a new row there is
    // checked in three ways: on a fresh dialog, on an open one, and over a view read back from its
    // wire form.
    void ChartValuesRefilled_data() { ChartValues_data(); }
    void ChartValuesRefilled();
    void ChartValuesReadBack_data() { ChartValues_data(); }
    void ChartValuesReadBack();
    void RefillsShowTheNamesAsTheyAreNow();
    void UsersOfAViewReadBackThenChanged_data();
    void UsersOfAViewReadBackThenChanged();
    void HostSumsAre64Bit();
    void UserSumsOverManyOwnerListsOfMixedLengths();
    void RefillsFollowTheFlagsOfInputsOfTheirOwn();
    void NamesAlikeAreToldApart_data();
    void NamesAlikeAreToldApart();
    void FillsRunWithTheAvxUpperHalvesClear();
    void UsersDialogTitlesAndEmptyChart();
    void DisplayNamesRefusedWhenTooLong();
    void InputSelectorCountText();

    void SelectorFlips_data();
    void SelectorFlips();
    void SelectorCloseRefusedUntilOneSelected();
    void SelectorEscapePasses();
    void LabelSelectorRefusal();

    void ChartOptionsBoundTheTexts();
    void ChartOptionsRefuseATooLongText_data();
    void ChartOptionsRefuseATooLongText();
    void HistoryFiltersDatesAndHeader();
    void HistoryKeysDrawTheChartTheyMoveTo();
    void RefusedChartOptionsCancelledLeaveTheChart();
    void HistoryWindowAtItsSmallestSize();
    void ThemedDesktopGlyphsInTheAnalysisWindows();

    void PrintedPortraitChartIsSixTenthsAsHighAsWide();
    void ClipboardHoldsTheLabelsPicture();

    void AnalysisRequestsLeaveNoViewOnTheServer();
    void YearChartShowsTheLastSixteenYears();
    void MainPathOverTwoOwners();
    void UsersWindowShowsAnOwnerNewInALaterReport();
};

// The header is probed at its left end and in its middle with two colours, since it shades from
// one to the other. W - 310 is the place of the line beside the legend: background without values,
// grey as soon as there is one entry.
void AnalysisChartsTest::FrameWithoutData()
{
    SCA_ChartData data;
    Fill(&data, {});
    const int W = 800, H = 453;
    QImage image = Paint(&data, W, H, false);
    PROBE(image, 2, 10, "#D4E8F8");
    PROBE(image, W / 2, 10, "#CBE0F0");
    PROBE(image, W - 5, H - 5, "#EEF0F2");
    PROBE(image, 0, H / 2, "#A0A0A0");
    PROBE(image, 5, H - 21, "#A0A0A0");
    // No legend line and nothing painted in the plot.
    PROBE(image, W - 310, H / 2 + 60, kBackground);
    PROBE(image, 200, 200, kBackground);

    Fill(&data, {{"alice", 10}});
    image = Paint(&data, W, H, false);
    PROBE(image, W - 310, H / 2 + 60, "#A0A0A0");
}

// With H = 453 the plot is 363 high, so the disc has diameter 363 and its left edge at 20 + (450 -
// 363) / 2 = 63. Its centre is (244, 231).
void AnalysisChartsTest::PieOfOneEntryIsAFullDisc()
{
    SCA_ChartData data;
    Fill(&data, {{"alice", 10}});
    const int W = 800, H = 453;
    QImage image = Paint(&data, W, H, false);
    // Plot 450 x 363: the disc of diameter 363 centred in it.
    const int D = 363, L = 20 + (450 - D) / 2, T = 50, R = D / 2;
    // The probes sit 10 pixels inside the rim, more of them close to angle 0, where the only slice
    // begins and ends and a gap between slices would show.
    const int cx = L + R, cy = T + R;
    // Every direction, the gap directions at angle 0 included, is painted.
    for (auto [dx, dy] : std::vector<std::pair<int, int>>{
             {R - 10, 0}, {R - 10, -1}, {R - 10, 1}, {-(R - 10), 0}, {0, R - 10}, {0, -(R - 10)}, {R - 30, 2}})
        QVERIFY2(!Near(QColor(image.pixel(cx + dx, cy + dy)), kBackground, 2),
                 qPrintable(QString("(%1, %2) is background").arg(cx + dx).arg(cy + dy)));
    // The legend swatch of the one entry.
    QVERIFY(!Near(QColor(image.pixel(W - 284, 58)), kBackground, 2));
}

void AnalysisChartsTest::BarAtZeroPercentIsThreePixelsTall()
{
    SCA_ChartData data;
    Fill(&data, {{"big", 100}, {"none", 0}});
    const int W = 800, H = 453;
    QImage image = Paint(&data, W, H, true);
    const int CW = W - 350;
    // Two bars share the 450 pixels with a gap of 8: (450 + 4 - 8) / 2 = 223 each. Their middles
    // are at x 131 and x 362.
    const int bw = (CW + 4 - 8) / 2;
    const int first = 20 + bw / 2, second = 20 + bw + 8 + bw / 2;
    // The largest bar fills the plot height, from y 50 down.
    PROBE(image, first, 49, kBackground);
    QVERIFY(!Near(QColor(image.pixel(first, 52)), kBackground, 2));
    // The 0 % bar: three pixels above the plot's bottom, nothing above.
    PROBE(image, second, H - 44, kBackground);
    // The plot ends above y 413, so the small bar takes rows 410 to 412: 410 is its border, 411
    // its filling, and 409 must still be background. A value of 0 thus stays visible.
    PROBE(image, second, H - 43, "#6070C0");
    QVERIFY(!Near(QColor(image.pixel(second, H - 42)), kBackground, 2));
}

void AnalysisChartsTest::BarsRepeatColoursButNotLightness()
{
    SCA_ChartData data;
    std::vector<std::pair<std::string, SCA_UINT64>> values;
    // Values from 1000 down to 987 keep the 14 bars nearly the same height, so one row, y 300,
    // cuts through each of them.
    for (int i = 0; i < 14; ++i)
        values.push_back({"user" + std::to_string(i), static_cast<SCA_UINT64>(1000 - i)});
    Fill(&data, values);
    const int W = 1000, H = 600;
    QImage image = Paint(&data, W, H, true);
    // (650 + 4 - 13 * 8) / 14 = 39 pixels a bar, so bar i has its middle at 20 + i * 47 + 19.
    const int bw = (W - 350 + 4 - 13 * 8) / 14;
    auto middle = [&](int i) { return QColor(image.pixel(20 + i * (bw + 8) + bw / 2, 300)); };
    struct Case {
        int index;
        const char* border;
        int factor;
    };
    // The border colours come round again after eight bars: 0 and 8, 2 and 10, 5 and 13 share one.
    // Their fillings differ by the factor given to QColor::lighter, for example 120 for bar 0 and
    // 130 for bar 8, which is what keeps the pairs apart.
    for (Case c : {Case{0, "#40B020", 120}, Case{2, "#F84830", 124}, Case{5, "#18B7AE", 120}, Case{8, "#40B020", 130},
                   Case{10, "#F84830", 130}, Case{13, "#18B7AE", 130}, Case{1, "#6070C0", 130}})
        QVERIFY2(Near(middle(c.index), QColor(c.border).lighter(c.factor), 4),
                 qPrintable(QString("bar %1 is %2").arg(c.index).arg(middle(c.index).name())));
}

// The second entry would otherwise be drawn in #6070C0, as the second bar is in the tests above.
// Its label, which begins with "Others", gets it a lightened grey instead.
void AnalysisChartsTest::OtherIsGrey()
{
    SCA_ChartData data;
    Fill(&data, {{"alice", 60}, {"Others of the lab", 40}});
    QImage image = Paint(&data, 800, 453, true);
    const int bw = (450 + 4 - 8) / 2;
    PROBE(image, 20 + bw + 8 + bw / 2, 300, QColor("#909090").lighter(130));
}

void AnalysisChartsTest::PieSizeClasses_data()
{
    QTest::addColumn<int>("diameter");
    QTest::addColumn<double>("raisedBy");
    // One slice of 1.2 %: raised to the class's minimum.
    QTest::newRow("299 raises to 2.0") << 299 << 0.8;
    QTest::newRow("300 raises to 1.5") << 300 << 0.3;
    QTest::newRow("500 leaves it") << 500 << 0.0;
}

void AnalysisChartsTest::PieSizeClasses()
{
    QFETCH(int, diameter);
    QFETCH(double, raisedBy);
    SCA_ChartData data;
    Fill(&data, {{"big", 988}, {"small", 12}});
    // Width 350 + 1000 and height diameter + 90 leave a plot of 1000 x diameter, so the height
    // alone decides the size of the pie. The adjustments are made while painting, so the display
    // list is read only after this.
    Paint(&data, 350 + 1000, diameter + 90, false);
    const tagSCA_CHART_VALUE* small = &data.GetDisplay().back();
    const tagSCA_CHART_VALUE* big = &data.GetDisplay().front();
    QVERIFY(std::fabs(small->adjustment - raisedBy) < 1e-9);
    // What the small slice gains the big one loses, so the shares still add up to 100: 98.8 - 0.8
    // = 98.0 beside 2.0.
    QVERIFY(std::fabs(big->adjustment + raisedBy) < 1e-9);
}

void AnalysisChartsTest::NormalizeFailureIsReportedAndPaintingGoesOn()
{
    SCA_ChartData data;
    Fill(&data, {{"a", 34}, {"b", 33}, {"c", 33}});
    // No painting has run here, so the display list the painter works on has to be set up first.
    QVERIFY(data.InitDisplayList(10));
    ReportCatcher catcher;
    SCA_DupChartPainter painter(&data, "SCA_DupHostsDlg");
    // A minimum of 90 % for each of three slices would need 270 %, so there is nothing to take it
    // from. The call returns 0 and reports the error under the name of the dialog given to the
    // painter.
    QCOMPARE(painter.NormalizeValueList(90.0), 0);
    QVERIFY(catcher.Has(SCA_LEVEL_ERROR, "SCA_DupHostsDlg::NormalizeValueList: invalid max value delta"));
}

void AnalysisChartsTest::HistoryLineEnds()
{
    ViewBuilder b;
    b.Report("H1", "/a", "L1", 1, 10, {}, "2026/01/01");
    b.Report("H1", "/a", "L1", 1, 0, {}, "2026/01/02");
    b.Report("H1", "/a", "L1", 1, 20, {}, "2026/01/03");
    // Asked for after the reports were added, so that the chart covers the three of them.
    SCA_DupHistoryChart* chart = b.Chart("H1", "/a", "L1");
    const int W = 800, H = 400;
    QImage image = PaintHistory(chart, 0, W, H);
    const QColor line("#4060A0");
    // First at x 20 (half the largest), the 0 on the base line, the largest
    // at the top right.
    QVERIFY(Near(QColor(image.pixel(20, 50 + 310 / 2)), line, 40));
    QVERIFY(Near(QColor(image.pixel(20 + 285, H - 40)), line, 40));
    QVERIFY(Near(QColor(image.pixel(W - 210, 50)), line, 40));
    PROBE(image, W - 100, H / 2, kBackground);
    PROBE(image, W - 190, H / 2, "#A0A0A0");
    PROBE(image, W - 5, H - 5, "#EEF0F2");
}

void AnalysisChartsTest::HistoryLargestValueZero()
{
    ViewBuilder b;
    // With files and bytes at 0 there is no largest value to scale by; the line is expected to run
    // along the base line, through the first, middle and last point.
    b.Report("H1", "/a", "L1", 0, 0);
    b.Report("H1", "/a", "L1", 0, 0);
    b.Report("H1", "/a", "L1", 0, 0);
    SCA_DupHistoryChart* chart = b.Chart("H1", "/a", "L1");
    const int W = 800, H = 400;
    QImage image = PaintHistory(chart, 1, W, H);
    const QColor line("#4060A0");
    for (int x : {20, 305, W - 210})
        QVERIFY2(Near(QColor(image.pixel(x, H - 40)), line, 40), qPrintable(QString("x %1").arg(x)));
    // Nothing of the line in the plot above the base line.
    for (int y = 52; y < H - 45; y += 10)
        QVERIFY(!Near(QColor(image.pixel(305, y)), line, 40));
}

void AnalysisChartsTest::HistoryOneReport()
{
    ViewBuilder b;
    // One value is its own largest, so its point is at the top of the plot, at the left edge, with
    // no second point to draw a line to.
    b.Report("H1", "/a", "L1", 5, 500);
    SCA_DupHistoryChart* chart = b.Chart("H1", "/a", "L1");
    QImage image = PaintHistory(chart, 0, 800, 400);
    QVERIFY(Near(QColor(image.pixel(20, 50)), QColor("#4060A0"), 40));
}

void AnalysisChartsTest::HistoryEmptyFrame()
{
    const int W = 800, H = 400;
    // No chart at all, as when the list of the history window is empty. The frame is still
    // painted, while the line beside the legend and the plot show plain background.
    QImage image = PaintHistory(nullptr, 0, W, H);
    PROBE(image, 2, 10, "#D4E8F8");
    PROBE(image, W - 5, H - 5, "#EEF0F2");
    PROBE(image, W - 190, H / 2 + 60, kBackground);
    PROBE(image, 100, 100, kBackground);
}

void AnalysisChartsTest::ChartValues_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("hosts");
    QTest::addColumn<QString>("users");
    // Only the last report of each input counts; hosts with 0 stay, users
    // with 0 go.
    // clang-format off
    QTest::newRow("everything") << "" << 0 << "H1=450,H2=1000" << "alice=1100,bob=350";
    // H1 keeps only /b with 50, and H2, whose one input is /a, drops to 0 but stays in the chart.
    // Alice owns nothing in /b and goes from the users' chart.
    QTest::newRow("input /a unselected") << "input /a" << 0 << "H1=50,H2=0" << "bob=50";
    QTest::newRow("label L2 unselected") << "label L2" << 0 << "H1=400,H2=1000" << "alice=1100,bob=300";
    QTest::newRow("every label unselected") << "labels" << 0 << "H1=0,H2=0" << "";
    // An unticked host disappears from its own chart instead of staying with 0, and its 1000 bytes
    // leave alice's sum: 1100 - 1000 = 100.
    QTest::newRow("host H2 unticked") << "host H2" << 0 << "H1=450" << "alice=100,bob=350";
    // The hosts' sums do not depend on the users' flags, so that chart stays as it was.
    QTest::newRow("user bob unticked") << "user bob" << 0 << "H1=450,H2=1000" << "alice=1100";
    QTest::newRow("file count") << "" << 1 << "H1=5,H2=10" << "alice=11,bob=4";
    QTest::newRow("input the view does not list counts") << "unlisted /b" << 0 << "H1=450,H2=1000"
                                                           << "alice=1100,bob=350";
    QTest::newRow("inputs without a report add nothing") << "inputs without a report" << 0 << "H1=450,H2=1000"
                                                           << "alice=1100,bob=350";
    // /a has an unticked entry first and a ticked one after it. The sums are those of the row with
    // /a unselected, so the later entry does not bring it back.
    QTest::newRow("the first view entry of an input rules") << "input /a listed twice" << 0 << "H1=50,H2=0" << "bob=50";
    // clang-format on
}

void AnalysisChartsTest::ChartValues()
{
    QFETCH(QString, change);
    QFETCH(int, mode);
    QFETCH(QString, hosts);
    QFETCH(QString, users);
    for (int kind = 0; kind < 2; ++kind) {
        std::unique_ptr<SCA_DupReportView> view = TwoHosts();
        // Lists first, flags second, because the "listed twice" row needs its second entry in
        // place before the first one is unticked.
        ReshapeAsTheRowSays(view.get(), change);
        UnselectAsTheRowSays(view.get(), change);
        std::unique_ptr<SCA_DupAnalysisDlg> dialog = AnalysisDialog(kind, view.get());
        dialog->GetChartModeBox()->setCurrentIndex(mode);
        QVERIFY(dialog->FillChartData());
        QCOMPARE(Values(dialog->GetChartData()), kind == 0 ? hosts : users);
    }
}

// The same changes made while the dialog is open, after a first fill: each
// refill follows the flags as a fresh dialog would.
void AnalysisChartsTest::ChartValuesRefilled()
{
    QFETCH(QString, change);
    QFETCH(int, mode);
    QFETCH(QString, hosts);
    QFETCH(QString, users);
    for (int kind = 0; kind < 2; ++kind) {
        std::unique_ptr<SCA_DupReportView> view = TwoHosts();
        // The dialog never changes the view's lists: those changes come first.
        ReshapeAsTheRowSays(view.get(), change);
        std::unique_ptr<SCA_DupAnalysisDlg> dialog = AnalysisDialog(kind, view.get());
        QVERIFY(dialog->FillChartData());
        // The untouched totals are checked before the flags change, so the second comparison
        // proves that the refill dropped what the first fill had gathered.
        QCOMPARE(Values(dialog->GetChartData()), kind == 0 ? QString("H1=450,H2=1000") : QString("alice=1100,bob=350"));
        UnselectAsTheRowSays(view.get(), change);
        dialog->GetChartModeBox()->setCurrentIndex(mode);
        QVERIFY(dialog->FillChartData());
        QCOMPARE(Values(dialog->GetChartData()), kind == 0 ? hosts : users);
    }
}

// The same rows over the view as the client holds it: read back from its
// wire form into a view that held another one of as many hosts before.
// Each row is checked on a fresh dialog, on one filled before the flags
// change, and on a fresh dialog over a view whose flags changed before it
// was written (they travel with it), and its chart lists the entries in the
// order the view as built gives (equal values in the hosts' order).
void AnalysisChartsTest::ChartValuesReadBack()
{
    QFETCH(QString, change);
    QFETCH(int, mode);
    QFETCH(QString, hosts);
    QFETCH(QString, users);
    // Unlike Values this keeps the chart's order and adds the shares, so two charts are equal here
    // only if their entries also stand in the same sequence.
    auto inOrder = [](SCA_ChartData* data) {
        QStringList parts;
        for (const tagSCA_CHART_VALUE& v : data->GetValues())
            parts << QString("%1=%2 %3").arg(v.label).arg(v.value).arg(v.percentage);
        return parts.join(",");
    };
    // One view is written twice: before its flags change and after. The first tree is used for
    // changes made on the client, the second for changes that arrive with the view.
    SCA_ConfigObj tree("View"), changedTree("View");
    {
        std::unique_ptr<SCA_DupReportView> built = TwoHosts();
        ReshapeAsTheRowSays(built.get(), change);
        QVERIFY(built->Serialize(&tree));
        UnselectAsTheRowSays(built.get(), change);
        QVERIFY(built->Serialize(&changedTree));
    }
    // Two hosts as well, but with other inputs, labels and the owner carol. It is read into the
    // view first, so anything the second Deserialize failed to replace would show up in the sums.
    ViewBuilder before;
    before.Report("H1", "/z", "L1", 7, 700, {{"carol", 7, 700}});
    before.Report("H2", "/a", "L2", 9, 900, {{"carol", 9, 900}});
    SCA_ConfigObj beforeTree("View");
    QVERIFY(before.View()->Serialize(&beforeTree));
    for (int kind = 0; kind < 2; ++kind)
        for (int way = 0; way < 3; ++way) {
            // Way 0 changes the flags before the first fill, way 1 fills once before changing
            // them, and way 2 reads a tree in which they were already changed.
            const bool refill = way == 1, changedOnTheWire = way == 2;
            SCA_DupReportView view(nullptr, 0);
            QVERIFY(view.Deserialize(&beforeTree) && view.Deserialize(changedOnTheWire ? &changedTree : &tree));
            std::unique_ptr<SCA_DupAnalysisDlg> dialog = AnalysisDialog(kind, &view);
            if (refill) {
                QVERIFY(dialog->FillChartData());
                QCOMPARE(Values(dialog->GetChartData()),
                         kind == 0 ? QString("H1=450,H2=1000") : QString("alice=1100,bob=350"));
            }
            if (!changedOnTheWire)
                UnselectAsTheRowSays(&view, change);
            dialog->GetChartModeBox()->setCurrentIndex(mode);
            QVERIFY(dialog->FillChartData());
            QCOMPARE(Values(dialog->GetChartData()), kind == 0 ? hosts : users);
            // Built anew for each way, to serve as the reference for the order of entries; the
            // checks above ignore order.
            std::unique_ptr<SCA_DupReportView> built = TwoHosts();
            ReshapeAsTheRowSays(built.get(), change);
            UnselectAsTheRowSays(built.get(), change);
            std::unique_ptr<SCA_DupAnalysisDlg> overBuilt = AnalysisDialog(kind, built.get());
            overBuilt->GetChartModeBox()->setCurrentIndex(mode);
            QVERIFY(overBuilt->FillChartData());
            QCOMPARE(inOrder(dialog->GetChartData()), inOrder(overBuilt->GetChartData()));
        }
}

// Display names are read at every refill: a host or user renamed while the
// dialog is open shows its new name (of the longest length a name takes,
// then a short one) at the next refill, with its value unchanged.
void AnalysisChartsTest::RefillsShowTheNamesAsTheyAreNow()
{
    const std::string longest(SCA_NAME_SIZE - 1, 'n');
    for (int kind = 0; kind < 2; ++kind) {
        std::unique_ptr<SCA_DupReportView> view = TwoHosts();
        std::unique_ptr<SCA_DupAnalysisDlg> dialog = AnalysisDialog(kind, view.get());
        QVERIFY(dialog->FillChartData());
        const QString before = kind == 0 ? QString("H1=450,H2=1000") : QString("alice=1100,bob=350");
        QCOMPARE(Values(dialog->GetChartData()), before);
        SCA_DupReportHost* host = Find(view->GetHosts(), "H1");
        SCA_DupReportUser* user = Find(view->GetUsers(), "alice");
        QVERIFY(host && user);
        // The longest name comes first and the one-letter name after it, so characters left over
        // from the long one would be noticed. A name of SCA_NAME_SIZE - 1 characters fills its
        // field up to the closing zero.
        for (const std::string& name : {longest, std::string("x")}) {
            // Host and user are both renamed in either round; a hosts dialog shows only the first
            // change and a users dialog only the second.
            host->SetDisplayName(name.c_str());
            user->SetDisplayName(name.c_str());
            QVERIFY(dialog->FillChartData());
            const QString renamed = QString::fromStdString(name);
            QStringList expected =
                kind == 0 ? QStringList{renamed + "=450", "H2=1000"} : QStringList{renamed + "=1100", "bob=350"};
            // Sorted again because the new name may change places: "x" comes after "bob", a name
            // of n comes after "H2".
            expected.sort();
            QCOMPARE(Values(dialog->GetChartData()), expected.join(","));
        }
    }
}

void AnalysisChartsTest::UsersOfAViewReadBackThenChanged_data()
{
    QTest::addColumn<bool>("bobOnTheWire");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("users");
    // clang-format off
    QTest::newRow("as read") << true << "" << "alice=1100,bob=350";
    // Bob still appears as an owner inside the reports, but without an entry in the users list his
    // 350 bytes are not charted. The next row adds the entry by hand and the 350 are back.
    QTest::newRow("an owner the users list does not name") << false << "" << "alice=1100";
    QTest::newRow("that owner's user added") << false << "add bob" << "alice=1100,bob=350";
    QTest::newRow("the first user removed") << true << "remove alice" << "bob=350";
    // The new entry for alice stands behind bob, so places in the list no longer match those the
    // view was read with; the sums must follow the names.
    QTest::newRow("the first user replaced at the end") << true << "remove alice, add alice" << "alice=1100,bob=350";
    // clang-format on
}

// The users dialog over a view read back from its wire form (with or
// without bob among the users it lists) whose users list then changes by
// hand before the dialog opens: the chart follows the users list as it
// stands, as over a view never read back.
void AnalysisChartsTest::UsersOfAViewReadBackThenChanged()
{
    QFETCH(bool, bobOnTheWire);
    QFETCH(QString, change);
    QFETCH(QString, users);
    SCA_ConfigObj tree("View");
    QVERIFY(TwoHosts()->Serialize(&tree));
    if (!bobOnTheWire) {
        SCA_ConfigObj* wireUsers = nullptr;
        QVERIFY(tree.GetField("Users", &wireUsers));
        SCA_Field* bob = nullptr;
        // The users are nested objects whose own field "UserName" holds the name, so the object is
        // found by that field and then deleted by its field name. The type check comes before the
        // cast, and the loop ends at the first match.
        for (SCA_Field* f = wireUsers->GetHead(); f && !bob; f = f->GetNext()) {
            char name[SCA_NAME_SIZE] = {};
            if (f->IsConfigObj() && static_cast<SCA_ConfigObj*>(f)->GetField("UserName", name, sizeof(name)) &&
                QString(name) == "bob")
                bob = f;
        }
        QVERIFY(bob && wireUsers->DeleteField(bob->GetName()));
    }
    SCA_DupReportView view(nullptr, 0);
    QVERIFY(view.Deserialize(&tree));
    // Makes sure the view carries the note about owners that comes with reading it back; without
    // it the rows below would test the same path as a view built by hand.
    QVERIFY(view.GetOwnersNote());
    if (change.startsWith("remove alice")) {
        SCA_DupReportUser* alice = Find(view.GetUsers(), "alice");
        // Taking the entry out of the list leaves the object alone; the test deletes it
        // afterwards.
        QVERIFY(alice && view.GetUsers()->DeleteItem("alice"));
        delete alice;
    }
    for (const char* name : {"alice", "bob"})
        if (change.endsWith(QString("add ") + name)) {
            auto* user = new SCA_DupReportUser(name);
            QVERIFY(view.GetUsers()->AddItemToTail(user, name));
        }
    SCA_DupUsersDlg dialog(nullptr, nullptr, nullptr, &view);
    QVERIFY(dialog.FillChartData());
    QCOMPARE(Values(dialog.GetChartData()), users);
}

void AnalysisChartsTest::HostSumsAre64Bit()
{
    ViewBuilder b;
    // Each value fits into 32 bits but the sum of 6000000000 does not: cut to 32 bits it would
    // read 1705032704.
    b.Report("H1", "/a", "L1", 1, 3000000000ull, {{"alice", 1, 3000000000ull}});
    b.Report("H1", "/b", "L1", 1, 3000000000ull, {{"alice", 1, 3000000000ull}});
    SCA_DupHostsDlg hosts(nullptr, nullptr, nullptr, b.View());
    hosts.FillChartData();
    QCOMPARE(Values(hosts.GetChartData()), QString("H1=6000000000"));
    SCA_DupUsersDlg users(nullptr, nullptr, nullptr, b.View());
    users.FillChartData();
    QCOMPARE(Values(users.GetChartData()), QString("alice=6000000000"));
}

// More owner lists than the dialog reads side by side, of lengths 1 to 5,
// with users spread over them: each user's sum is the sum of its entries.
void AnalysisChartsTest::UserSumsOverManyOwnerListsOfMixedLengths()
{
    ViewBuilder b;
    std::map<std::string, SCA_UINT64> expected;
    for (int h = 0; h < 21; ++h) {
        std::vector<Owner> owners;
        // Host h gets h % 5 + 1 owners. The steps of 2 modulo 7 give different users within one
        // host, even with five of them: for h = 4 they are u4, u6, u1, u3 and u5.
        for (int k = 0; k <= h % 5; ++k) {
            const std::string user = "u" + std::to_string((h + 2 * k) % 7);
            const SCA_UINT64 space = 1000u * static_cast<SCA_UINT64>(h + 1) + static_cast<SCA_UINT64>(k);
            owners.push_back({user, 1, space});
            expected[user] += space;
        }
        // The report's own totals are 1 file and 1 byte, unlike the sums of its owners, so a chart
        // that took them in place of the owners' entries would be wrong at once.
        b.Report("H" + std::to_string(h), "/a", "L1", 1, 1, owners);
    }
    SCA_DupUsersDlg users(nullptr, nullptr, nullptr, b.View());
    QVERIFY(users.FillChartData());
    QStringList parts;
    // The map is ordered by name, which for u0 to u6 is also the order Values sorts into.
    for (const auto& [user, space] : expected)
        parts << QString("%1=%2").arg(QString::fromStdString(user)).arg(space);
    QCOMPARE(Values(users.GetChartData()), parts.join(","));
}

// Every host with inputs of its own, more than a few dozen in all, each
// input's one report with a space of its own, labelled L0 or L1 in turn and
// owned by one of seven users. While each dialog stays open, the input and
// label flags change on the view between refills (some off, one back on,
// then all back on): every refill gives the sums of the reports whose input
// and label are ticked at that moment.
void AnalysisChartsTest::RefillsFollowTheFlagsOfInputsOfTheirOwn()
{
    constexpr int kHosts = 6, kInputs = 12;
    struct Row {
        std::string host, input, label, owner;
        SCA_UINT64 space;
    };
    std::vector<Row> rows;
    ViewBuilder b;
    for (int h = 0; h < kHosts; ++h)
        for (int i = 0; i < kInputs; ++i) {
            // Odd inputs get label L1, even ones L0. The space tells host and input apart: /h3/in7
            // has 4007 bytes, label L1 and owner u1, since (3 * 12 + 7) % 7 is 1.
            Row row{"H" + std::to_string(h), "/h" + std::to_string(h) + "/in" + std::to_string(i), i % 2 ? "L1" : "L0",
                    "u" + std::to_string((h * kInputs + i) % 7),
                    1000u * static_cast<SCA_UINT64>(h + 1) + static_cast<SCA_UINT64>(i)};
            b.Report(row.host, row.input, row.label, 1, row.space, {{row.owner, 1, row.space}});
            rows.push_back(row);
        }
    // The view as built, then its copy read back from the wire form, as the
    // client holds it (its input entries lie side by side in one block).
    SCA_ConfigObj tree("View");
    QVERIFY(b.View()->Serialize(&tree));
    SCA_DupReportView readBack(nullptr, 0);
    QVERIFY(readBack.Deserialize(&tree));
    for (SCA_DupReportView* view : {b.View(), &readBack}) {
        // Works out the sums from the rows and from the flags as they stand in the view at the
        // time of the call, so it has to be called after the step's change, as the comparison
        // below does.
        auto expected = [&](int kind) {
            std::map<std::string, SCA_UINT64> sums;
            for (const Row& row : rows) {
                // Taking the reference creates the entry even when the row does not count. A host
                // without ticked inputs is thus expected with 0, while users with 0 are left out
                // below.
                SCA_UINT64& sum = sums[kind == 0 ? row.host : row.owner];
                if (Find(view->GetInputs(), row.input.c_str())->Selected &&
                    Find(view->GetLabels(), row.label.c_str())->Selected)
                    sum += row.space;
            }
            QStringList parts;
            for (const auto& [name, sum] : sums)
                if (kind == 0 || sum != 0)
                    parts << QString("%1=%2").arg(QString::fromStdString(name)).arg(sum);
            parts.sort();
            return parts.join(",");
        };
        auto setInput = [&](const char* input, SCA_ULONG on) {
            Find(view->GetInputs(), input)->Selected = on;
            view->InputFlagsChanged();
        };
        auto setLabel = [&](const char* label, SCA_ULONG on) { Find(view->GetLabels(), label)->Selected = on; };
        // The steps build on one another; their order is part of the test. When /h3/in7 is ticked
        // again its label L1 is still off, so the sums must stay the same there. The last step
        // brings a whole host to 0.
        const std::vector<std::pair<const char*, std::function<void()>>> steps = {
            {"every flag on", [] {}},
            {"one input off in a middle host", [&] { setInput("/h3/in7", 0); }},
            {"the first and the last input off too",
             [&] {
                 setInput("/h0/in0", 0);
                 setInput("/h5/in11", 0);
             }},
            {"label L1 off", [&] { setLabel("L1", 0); }},
            {"the middle input on again", [&] { setInput("/h3/in7", 1); }},
            {"every flag on again",
             [&] {
                 for (auto& item : *view->GetInputs())
                     item.element->Selected = 1;
                 view->InputFlagsChanged();
                 setLabel("L1", 1);
             }},
            {"every input of one host off",
             [&] {
                 for (int i = 0; i < kInputs; ++i)
                     setInput(("/h2/in" + std::to_string(i)).c_str(), 0);
             }},
        };
        for (int kind = 0; kind < 2; ++kind) {
            // The last step leaves the inputs of /h2 off, so the flags are put back before the
            // second dialog kind starts.
            for (auto& item : *view->GetInputs())
                item.element->Selected = 1;
            view->InputFlagsChanged();
            for (auto& item : *view->GetLabels())
                item.element->Selected = 1;
            std::unique_ptr<SCA_DupAnalysisDlg> dialog = AnalysisDialog(kind, view);
            for (const auto& [step, change] : steps) {
                change();
                QVERIFY2(dialog->FillChartData(), step);
                // Not QCOMPARE, so that a failure can name the view, the kind of dialog and the
                // step along with both strings.
                QVERIFY2(Values(dialog->GetChartData()) == expected(kind),
                         qPrintable(QString("%1, %2, %3: %4 against %5")
                                        .arg(view == &readBack ? "read back" : "built", kind == 0 ? "hosts" : "users",
                                             step, Values(dialog->GetChartData()), expected(kind))));
            }
        }
    }
}

// Inputs and labels whose names share their first bytes, are one
// another's beginnings or run past 20 bytes: the flag of the entry a report
// names, and only that one, decides whether it counts (long names each
// with an owner of their own, so every sum tells which entries counted).
void AnalysisChartsTest::NamesAlikeAreToldApart_data()
{
    QTest::addColumn<QString>("unselect"); // "input NAME" or "label NAME"
    QTest::addColumn<QString>("hosts");
    QTest::addColumn<QString>("users");
    // clang-format off
    QTest::newRow("nothing") << "" << "H1=1111,H2=10000" << "ua=1,ub=10010,uc=100,ud=1000";
    QTest::newRow("a long name, not its twin") << "input 0123456789ABCDEFGHIJ-a" << "H1=1110,H2=10000"
                                               << "ub=10010,uc=100,ud=1000";
    QTest::newRow("its twin, on both hosts") << "input 0123456789ABCDEFGHIJ-b" << "H1=1101,H2=0"
                                             << "ua=1,uc=100,ud=1000";
    QTest::newRow("the twins' beginning") << "input 0123456789ABCDEFGHIJ" << "H1=1011,H2=10000"
                                          << "ua=1,ub=10010,ud=1000";
    // This name has 10 characters and is the beginning of the other three. Only the report with
    // 1000 bytes names it, so H1 falls to 111 and ud, its owner, disappears.
    QTest::newRow("a shorter beginning") << "input 0123456789" << "H1=111,H2=10000" << "ua=1,ub=10010,uc=100";
    // Two labels of 30 characters that differ in the last one. Only the report of H2 carries the
    // one unticked here, so ub keeps the 10 from H1.
    QTest::newRow("a long label, not its twin") << "label nightly-0123456789ABCDEFGHIJ-x" << "H1=1111,H2=0"
                                                << "ua=1,ub=10,uc=100,ud=1000";
    // clang-format on
}

void AnalysisChartsTest::NamesAlikeAreToldApart()
{
    QFETCH(QString, unselect);
    QFETCH(QString, hosts);
    QFETCH(QString, users);
    const std::string a = "0123456789ABCDEFGHIJ-a", b = "0123456789ABCDEFGHIJ-b", c = "0123456789ABCDEFGHIJ";
    const std::string x = "nightly-0123456789ABCDEFGHIJ-x", y = "nightly-0123456789ABCDEFGHIJ-y";
    for (int kind = 0; kind < 2; ++kind) {
        ViewBuilder v;
        v.Report("H1", a, y, 1, 1, {{"ua", 1, 1}});
        v.Report("H1", b, y, 1, 10, {{"ub", 1, 10}});
        v.Report("H1", c, y, 1, 100, {{"uc", 1, 100}});
        v.Report("H1", "0123456789", y, 1, 1000, {{"ud", 1, 1000}});
        v.Report("H2", b, x, 1, 10000, {{"ub", 1, 10000}});
        std::unique_ptr<SCA_DupAnalysisDlg> dialog = AnalysisDialog(kind, v.View());
        // Filled once before the change, so the second fill runs on a dialog that has already
        // matched names to entries.
        QVERIFY(dialog->FillChartData());
        // The part after the first blank. In the first row it is empty and neither branch below
        // applies.
        const std::string name = unselect.section(' ', 1).toStdString();
        if (unselect.startsWith("input ")) {
            Find(v.View()->GetInputs(), name.c_str())->Selected = 0;
            v.View()->InputFlagsChanged();
        }
        if (unselect.startsWith("label "))
            Find(v.View()->GetLabels(), name.c_str())->Selected = 0;
        QVERIFY(dialog->FillChartData());
        QCOMPARE(Values(dialog->GetChartData()), kind == 0 ? hosts : users);
    }
}

void AnalysisChartsTest::UsersDialogTitlesAndEmptyChart()
{
    std::unique_ptr<SCA_DupReportView> view = TwoHosts();
    SCA_DupUsersDlg dialog(nullptr, nullptr, nullptr, view.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.FillDialog();
    QCOMPARE(dialog.windowTitle(), QString("Duplicate Disk Space Per User"));
    QCOMPARE(dialog.GetUsersList()->topLevelItemCount(), 2);
    QCOMPARE(dialog.GetHostsList()->topLevelItemCount(), 2);
    QVERIFY(!dialog.GetChartLabel()->pixmap().isNull());
    // Switching the box alone renames the window and the chart; from here to the end of the test
    // the values are file counts, so bob shows 4.
    dialog.GetChartModeBox()->setCurrentIndex(1);
    QCOMPARE(dialog.windowTitle(), QString("Number of Duplicate Files Per User"));
    QCOMPARE(QString::fromUtf8(dialog.GetChartData()->GetTitle()), QString("Number of Duplicate Files Per User"));

    // A click on a name does not flip; a click on the box of a row flips
    // it, highlighted or not, and the chart is rebuilt. The box shows the
    // flag. The lists are built again after each flip: rows are found anew.
    QTreeWidget* users = dialog.GetUsersList();
    // Finds a row by the name in column 1. Called anew for each use, because an item pointer kept
    // across a flip would point at a row that no longer exists.
    auto row = [](QTreeWidget* list, const QString& name) {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(1) == name)
                return list->topLevelItem(i);
        return static_cast<QTreeWidgetItem*>(nullptr);
    };
    // The centre of the row is outside its box: the click moves the highlight to bob and must
    // leave both flags alone.
    QTest::mouseClick(users->viewport(), Qt::LeftButton, Qt::NoModifier,
                      users->visualItemRect(row(users, "bob")).center());
    QVERIFY(row(users, "bob")->isSelected() && !row(users, "alice")->isSelected());
    QVERIFY(Find(view->GetUsers(), "alice")->IsSelected());
    QVERIFY(Find(view->GetUsers(), "bob")->IsSelected());
    gui_test::ClickCheckBox(users, row(users, "alice"));
    QVERIFY(!Find(view->GetUsers(), "alice")->IsSelected());
    // Waits for the value to appear, since the chart may be rebuilt after the click has returned.
    // The flags in the view are already right at that point and are checked directly.
    QTRY_COMPARE(Values(dialog.GetChartData()), QString("bob=4"));
    QCOMPARE(row(users, "alice")->checkState(0), Qt::Unchecked);
    // The same box once more ticks it again.
    gui_test::ClickCheckBox(users, row(users, "alice"));
    QVERIFY(Find(view->GetUsers(), "alice")->IsSelected());
    QTRY_VERIFY(Values(dialog.GetChartData()).contains("alice="));
    QCOMPARE(row(users, "alice")->checkState(0), Qt::Checked);
    // With Ctrl, which takes the highlight off a highlighted row.
    QTest::mouseClick(users->viewport(), Qt::LeftButton, Qt::NoModifier,
                      users->visualItemRect(row(users, "alice")).center());
    // The plain click before has highlighted alice's row, so Ctrl on the box would remove the
    // highlight; the flag must flip nonetheless.
    gui_test::ClickCheckBox(users, row(users, "alice"), Qt::ControlModifier);
    QVERIFY(!Find(view->GetUsers(), "alice")->IsSelected());
    QTRY_COMPARE(Values(dialog.GetChartData()), QString("bob=4"));
    QCOMPARE(row(users, "alice")->checkState(0), Qt::Unchecked);

    // A host unticked by its box leaves the chart of users with what the
    // other host holds: bob has files on H1 only.
    QTreeWidget* hosts = dialog.GetHostsList();
    gui_test::ClickCheckBox(hosts, row(hosts, "H1"));
    QVERIFY(!Find(view->GetHosts(), "H1")->IsSelected());
    QTRY_VERIFY(!Values(dialog.GetChartData()).contains("bob=4"));
    QCOMPARE(row(hosts, "H1")->checkState(0), Qt::Unchecked);

    // Every user unticked: the picture says so.
    dialog.UnselectAllUsers();
    // An empty chart is recognised in the picture as in FrameWithoutData: the line beside the
    // legend is missing.
    QCOMPARE(dialog.GetChartData()->GetValueCount(), 0u);
    QImage picture = dialog.GetChartLabel()->pixmap().toImage();
    PROBE(picture, picture.width() - 310, picture.height() / 2 + 60, kBackground);
}

void AnalysisChartsTest::DisplayNamesRefusedWhenTooLong()
{
    std::unique_ptr<SCA_DupReportView> view = TwoHosts();
    SCA_DupHostsDlg dialog(nullptr, nullptr, nullptr, view.get());
    dialog.FillDialog();
    QTreeWidget* hosts = dialog.GetHostsList();
    hosts->setCurrentItem(hosts->topLevelItem(0));
    // 130 two-byte characters: 260 bytes, one more than the name holds.
    const QString tooLong = QString(130, QChar(0x00E9));
    struct Case {
        QString typed;
        QString message;
        QString name;
    };
    // The cases run on one dialog and depend on their order: the two refusals must leave "H1",
    // then 129 characters, 258 bytes, are accepted and replace it.
    for (const Case& c : {Case{tooLong, "Please, specify a valid host display name.", "H1"},
                          Case{QString(), "Please, specify a valid host display name.", "H1"},
                          Case{QString(129, QChar(0x00E9)), QString(), QString(129, QChar(0x00E9))}}) {
        // Both answers are set up before SetHostDisplayName, which blocks in its windows until
        // they are dealt with. The first handles the entry window, the second the message that may
        // follow.
        gui_test::ModalAnswer entry([&](QWidget* w) {
            if (auto* edit = w->findChild<QLineEdit*>()) {
                // Past the edit's own limit, as a paste would bring it.
                edit->setValidator(nullptr);
                edit->setText(c.typed);
            }
            static_cast<QDialog*>(w)->accept();
        });
        gui_test::ModalAnswer message(gui_test::ModalAnswer::Press(QMessageBox::Ok), 2000);
        dialog.SetHostDisplayName();
        // In the accepted case no message box comes, so the recorded text is empty, as the case
        // expects.
        QCOMPARE(message.Text(), c.message);
        QCOMPARE(QString::fromUtf8(Find(view->GetHosts(), "H1")->GetDisplayName()), c.name);
    }
}

void AnalysisChartsTest::InputSelectorCountText()
{
    ViewBuilder b;
    // 10, 20 and 40 give a different sum for each choice of inputs: 50 can only be the first and
    // the third.
    b.Report("H1", "/a", "L1", 1, 10, {{"alice", 1, 10}});
    b.Report("H1", "/b", "L1", 1, 20, {{"alice", 1, 20}});
    b.Report("H1", "/c", "L1", 1, 40, {{"alice", 1, 40}});
    struct Case {
        int kind; // as AnalysisDialog takes it
        std::vector<int> selected;
        const char* text;
        const char* values;
    };
    // Both dialogs stay open over the same view, so they share its flags. Each case therefore
    // starts by clearing the whole selection and does not build on the case before.
    std::unique_ptr<SCA_DupAnalysisDlg> dialogs[2] = {AnalysisDialog(0, b.View()), AnalysisDialog(1, b.View())};
    for (auto& dialog : dialogs)
        dialog->FillDialog();
    for (const Case& c :
         {Case{1, {0}, "1 Directory Selected", "alice=10"}, Case{1, {0, 2}, "2 Directories Selected", "alice=50"},
          Case{1, {0, 1, 2}, "All Disks and Directories", "alice=70"}, Case{0, {1}, "1 Directory Selected", "H1=20"},
          Case{0, {1, 2}, "2 Directories Selected", "H1=60"},
          Case{0, {0, 1, 2}, "All Disks and Directories", "H1=70"}}) {
        SCA_DupAnalysisDlg& dialog = *dialogs[c.kind];
        // Runs inside the modal selector that dialog.SelectInputs opens below; marking rows alone
        // changes no flag, it is the selector's own SelectInputs that ticks the marked ones.
        gui_test::ModalAnswer answer([&](QWidget* w) {
            auto* selector = qobject_cast<SCA_DupInputsDlg*>(w);
            if (!selector)
                return;
            selector->UnselectAllInputs();
            for (int row : c.selected)
                selector->GetList()->topLevelItem(row)->setSelected(true);
            selector->SelectInputs();
            selector->CloseDialog();
        });
        dialog.SelectInputs();
        QVERIFY(answer.Answered());
        QCOMPARE(dialog.GetInputsEdit()->text(), QString(c.text));
        QCOMPARE(Values(dialog.GetChartData()), QString(c.values));
    }
}

void AnalysisChartsTest::SelectorFlips_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("expected");
    // clang-format off
    QTest::newRow("double click flips the current selected row") << "double" << "101";
    QTest::newRow("click on the box of the selected row flips it") << "box" << "101";
    QTest::newRow("click on the box of a row not selected flips it") << "boxUnselected" << "101";
    QTest::newRow("ctrl click on the box of the selected row flips it") << "ctrlBox" << "101";
    QTest::newRow("click on the name flips nothing") << "name" << "111";
    QTest::newRow("Select Item sets the selected rows only") << "select" << "101";
    // Only the first and third rows are marked, so they lose their flags and the middle one keeps
    // its own.
    QTest::newRow("Unselect Item clears the selected rows only") << "unselect" << "010";
    QTest::newRow("Unselect All clears every row") << "unselectAll" << "000";
    QTest::newRow("Select All sets every row") << "selectAll" << "111";
    // clang-format on
}

void AnalysisChartsTest::SelectorFlips()
{
    QFETCH(QString, action);
    QFETCH(QString, expected);
    ViewBuilder b;
    for (const char* input : {"/a", "/b", "/c"})
        b.Input(input);
    SCA_DupInputsDlg selector(nullptr, b.View()->GetInputs());
    selector.FillDialog();
    selector.show();
    QVERIFY(QTest::qWaitForWindowExposed(&selector));
    QTreeWidget* list = selector.GetList();
    QCOMPARE(list->topLevelItemCount(), 3);
    QTreeWidgetItem* middle = list->topLevelItem(1);
    auto clickName = [&](QTreeWidgetItem* row) {
        QRect name = list->visualItemRect(row);
        // The rectangle is cut to begin at column 2, so its centre falls on the name and not on
        // the box.
        name.setLeft(list->header()->sectionViewportPosition(2));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, name.center());
    };
    if (action == "double") {
        QRect name = list->visualItemRect(middle);
        name.setLeft(list->header()->sectionViewportPosition(2));
        // The first click makes the middle row the selected one; the double click after it must
        // flip the flag exactly once.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, name.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, name.center());
    } else if (action == "box" || action == "ctrlBox") {
        clickName(middle);
        QVERIFY(middle->isSelected());
        gui_test::ClickCheckBox(list, middle, action == "ctrlBox" ? Qt::ControlModifier : Qt::NoModifier);
    } else if (action == "boxUnselected") {
        // The highlight goes to the first row, so the box clicked next belongs to a row that is
        // not selected. If the click went by the selection, the result would be 011.
        clickName(list->topLevelItem(0));
        QVERIFY(!middle->isSelected());
        gui_test::ClickCheckBox(list, middle, Qt::ControlModifier);
    } else if (action == "name") {
        clickName(middle);
    } else if (action == "select" || action == "unselect") {
        // The flags start ticked, so they are cleared first; otherwise the result would be 111
        // whether or not the two rows were set. The same goes for "selectAll" below.
        if (action == "select")
            selector.UnselectAllInputs();
        list->topLevelItem(0)->setSelected(true);
        list->topLevelItem(2)->setSelected(true);
        if (action == "select")
            selector.SelectInputs();
        else
            selector.UnselectInputs();
    } else if (action == "unselectAll") {
        selector.UnselectAllInputs();
    } else if (action == "selectAll") {
        selector.UnselectAllInputs();
        selector.SelectAllInputs();
    }
    // Read separately from the view and from the boxes on screen, because the two have to agree
    // after each action. Row n of the list is taken to be input n of the view.
    QString flags, checks;
    int row = 0;
    for (auto& item : *b.View()->GetInputs()) {
        flags += item.element->Selected ? '1' : '0';
        checks += list->topLevelItem(row)->checkState(0) == Qt::Checked ? '1' : '0';
        ++row;
    }
    QCOMPARE(flags, expected);
    QCOMPARE(checks, expected);
}

void AnalysisChartsTest::SelectorCloseRefusedUntilOneSelected()
{
    ViewBuilder b;
    b.Input("/a");
    b.Input("/b");
    SCA_DupInputsDlg selector(nullptr, b.View()->GetInputs());
    selector.FillDialog();
    selector.show();
    selector.UnselectAllInputs();
    {
        gui_test::ModalAnswer message(gui_test::ModalAnswer::Press(QMessageBox::Ok));
        selector.CloseDialog();
        QCOMPARE(message.Text(), QString("At least one disk or directory should be selected."));
        QVERIFY(selector.isVisible());
    }
    {
        // Closing the window itself has to be refused just like the dialog's own close command.
        gui_test::ModalAnswer message(gui_test::ModalAnswer::Press(QMessageBox::Ok));
        QVERIFY(!selector.close());
        QCOMPARE(message.Text(), QString("At least one disk or directory should be selected."));
    }
    selector.GetList()->setCurrentItem(selector.GetList()->topLevelItem(1));
    // Called without an item, so the row it ticks is the current one, set in the line before. With
    // one input ticked again the dialog closes.
    selector.InputClicked(nullptr, 0);
    selector.CloseDialog();
    QCOMPARE(selector.result(), int(QDialog::Accepted));
    QVERIFY(!selector.isVisible());

    // An empty list closes without a word.
    ViewBuilder empty;
    // With no inputs there is nothing that could be selected, so the rule does not apply and the
    // dialog can be left.
    SCA_DupInputsDlg none(nullptr, empty.View()->GetInputs());
    none.FillDialog();
    none.show();
    none.CloseDialog();
    QCOMPARE(none.result(), int(QDialog::Accepted));
}

void AnalysisChartsTest::SelectorEscapePasses()
{
    ViewBuilder b;
    b.Input("/a");
    SCA_DupInputsDlg selector(nullptr, b.View()->GetInputs());
    selector.FillDialog();
    selector.show();
    QVERIFY(QTest::qWaitForWindowExposed(&selector));
    selector.UnselectAllInputs();
    // If Escape did bring up the refusal, this would answer it, and the test would fail at
    // Answered instead of hanging in the box.
    gui_test::ModalAnswer message(gui_test::ModalAnswer::Press(QMessageBox::Ok), 500);
    QTest::keyClick(&selector, Qt::Key_Escape);
    QVERIFY(!selector.isVisible());
    QCOMPARE(selector.result(), int(QDialog::Rejected));
    // Outlasts the 500 given above, so a message that came late would be noticed as well.
    QTest::qWait(600);
    QVERIFY(!message.Answered());
    // Escape does not bring the flags back: the view is left with no input selected.
    QCOMPARE(b.View()->GetSelectedInputCount(), 0u);
}

void AnalysisChartsTest::LabelSelectorRefusal()
{
    ViewBuilder b;
    b.Label("L1")->Reports = 3;
    SCA_DupLabelsDlg selector(nullptr, b.View()->GetLabels());
    selector.FillDialog();
    QCOMPARE(selector.windowTitle(), QString("Select Report Labels to Analyze"));
    QCOMPARE(selector.GetList()->topLevelItem(0)->text(2), QString("L1"));
    QCOMPARE(selector.GetList()->topLevelItem(0)->text(3), QString("3"));
    selector.UnselectAllLabels();
    gui_test::ModalAnswer message(gui_test::ModalAnswer::Press(QMessageBox::Ok));
    // Called directly, without showing the dialog: 0 is the refusal, and the message comes with
    // it.
    QCOMPARE(selector.CheckSelection(), 0);
    QCOMPARE(message.Text(), QString("At least one report label should be selected."));
}

void AnalysisChartsTest::ChartOptionsBoundTheTexts()
{
    // History chart: a text that does not fit its record is never written.
    ViewBuilder b;
    b.Report("H1", "/a", "L1", 1, 10);
    b.Report("H1", "/a", "L1", 1, 20);
    SCA_DupHistoryChart* chart = b.Chart("H1", "/a", "L1");
    chart->SetFooter("old footer");
    SCA_DupChartOptionsDlg options(nullptr);
    QCOMPARE(options.windowTitle(), QString("Chart Options"));
    options.FillDialog(chart);
    QCOMPARE(options.GetHeaderEdit()->text(), QString("Title /a - History Chart"));
    const QString twoByte(200, QChar(0x00E9)); // 400 bytes
    // Pasted into the edit, a header over 259 bytes is taken whole.
    options.GetHeaderEdit()->clear();
    options.GetHeaderEdit()->insert(twoByte);
    QCOMPARE(options.GetHeaderEdit()->text(), twoByte);
    // Written past its room: refused whole, the chart keeps its texts.
    options.GetFooterEdit()->setText(QString(260, QChar(0x00E9)));
    QCOMPARE(options.UpdateChartData(chart), 0);
    QCOMPARE(QString::fromUtf8(chart->GetTitle()), QString("Title /a - History Chart"));
    QCOMPARE(QString::fromUtf8(chart->GetFooter()), QString("old footer"));
    // A footer of 260 two-byte characters fits its 4096 bytes.
    options.GetHeaderEdit()->setText("New header");
    QCOMPARE(options.UpdateChartData(chart), 1);
    QCOMPARE(QString::fromUtf8(chart->GetFooter()), QString(260, QChar(0x00E9)));

    // The chart data's options: both fields of 260 bytes.
    SCA_ChartData data;
    data.SetTitle("Title");
    data.SetFooter("Footer");
    SCA_ChartOptionsDlg dataOptions(nullptr);
    dataOptions.FillDialog(&data);
    // 130 characters make 260 bytes, one over the bound. The footer of this chart type is as short
    // as its header, unlike the one of the history chart above.
    dataOptions.GetFooterEdit()->setText(QString(130, QChar(0x00E9)));
    QCOMPARE(dataOptions.UpdateChartData(&data), 0);
    QCOMPARE(QString::fromUtf8(data.GetFooter()), QString("Footer"));
    dataOptions.GetFooterEdit()->setText("New footer");
    QCOMPARE(dataOptions.UpdateChartData(&data), 1);
    QCOMPARE(QString::fromUtf8(data.GetFooter()), QString("New footer"));
}

void AnalysisChartsTest::ChartOptionsRefuseATooLongText_data()
{
    QTest::addColumn<bool>("history");
    QTest::addColumn<bool>("footer");
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fits");
    // Each field holds 259 bytes: at the bound, then one byte over, in
    // characters of two, three and four bytes.
    const QString e2(129, QChar(0x00E9));
    const QString euro(86, QChar(0x20AC));
    QString smiles;
    for (int i = 0; i < 64; ++i)
        smiles += QString::fromUcs4(U"\U0001F600");
    const QString e = QString(QChar(0x00E9));
    QTest::newRow("chart header typed at the bound") << false << false << false << e2 + "a" << true;
    QTest::newRow("chart header typed one byte over") << false << false << false << e2 + e << false;
    QTest::newRow("chart footer pasted at the bound") << false << true << true << euro + "a" << true;
    QTest::newRow("chart footer pasted one byte over") << false << true << true << euro + e << false;
    QTest::newRow("history header pasted at the bound") << true << false << true << smiles + "abc" << true;
    // The texts that are too long end in a character of two bytes that is one QChar, so one
    // Backspace, or chop(1) on the expected text, brings them from 260 to 258 bytes.
    QTest::newRow("history header typed one byte over") << true << false << false << smiles + "ab" + e << false;
}

// A header or footer longer than the chart holds is taken whole, typed or
// pasted; Ok refuses it with a message naming the field, its bound and the
// text's bytes, the dialog staying open with the text. Shortened by one
// character, it is accepted and written to the chart as typed.
void AnalysisChartsTest::ChartOptionsRefuseATooLongText()
{
    QFETCH(bool, history);
    QFETCH(bool, footer);
    QFETCH(bool, pasted);
    QFETCH(QString, text);
    QFETCH(bool, fits);
    ViewBuilder b;
    b.Report("H1", "/a", "L1", 1, 10);
    SCA_DupHistoryChart* chart = b.Chart("H1", "/a", "L1");
    chart->SetFooter("old footer");
    SCA_ChartData data;
    data.SetTitle("Title");
    data.SetFooter("Footer");
    std::unique_ptr<QDialog> dialog;
    if (history) {
        auto* options = new SCA_DupChartOptionsDlg(nullptr);
        options->FillDialog(chart);
        dialog.reset(options);
    } else {
        auto* options = new SCA_ChartOptionsDlg(nullptr);
        options->FillDialog(&data);
        dialog.reset(options);
    }
    QList<SCA_StoredTextEdit*> edits = dialog->findChildren<SCA_StoredTextEdit*>();
    // The header is the first of the two edits and the footer the second; the index below relies
    // on that order.
    QCOMPARE(edits.size(), 2);
    SCA_StoredTextEdit* edit = edits.at(footer ? 1 : 0);
    QToolButton* ok = nullptr;
    for (QToolButton* button : dialog->findChildren<QToolButton*>())
        if (button->text() == "Ok")
            ok = button;
    QVERIFY(ok);

    QString taken, told, heldWhenTold, heldAfter;
    bool openAfterRefusal = false;
    // Runs while dialog->exec() is open and only gathers what it sees. The comparisons come after
    // exec has returned, because a failed check in here would leave only the lambda.
    gui_test::ModalAnswer answer([&](QWidget* w) {
        edit->setFocus();
        edit->selectAll();
        if (pasted) {
            QGuiApplication::clipboard()->setText(text);
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClick(edit, Qt::Key_Delete);
            // Goes by code points, not by QChar: an emoji is a pair of two QChars, and a key press
            // has to bring both halves at once.
            for (char32_t c : text.toUcs4()) {
                const QString one = QString::fromUcs4(&c, 1);
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, one);
                QApplication::sendEvent(edit, &press);
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, one);
                QApplication::sendEvent(edit, &release);
            }
        }
        taken = edit->text();
        if (fits) {
            QTest::mouseClick(ok, Qt::LeftButton);
            return;
        }
        // Set up before the click on Ok, which does not return until the message box has been
        // closed.
        gui_test::ModalAnswer refusal([&](QWidget* box) {
            heldWhenTold = edit->text();
            // The refusal over its dialog, for a person to look at.
            const char* shots = std::getenv("PELMR_CLIENT_SHOTS");
            // The picture goes to the directory named by PELMR_CLIENT_SHOTS or, without it, to the
            // temporary directory. Its name tells chart type and field, so the rows do not
            // overwrite one another.
            const QString dir = shots ? QString(shots) : QDir::tempPath();
            box->grab().save(dir + "/chart_options_too_long_" + QString(history ? "history_" : "") +
                             (footer ? "footer" : "header") + ".png");
            QTest::mouseClick(qobject_cast<QMessageBox*>(box)->button(QMessageBox::Ok), Qt::LeftButton);
        });
        QTest::mouseClick(ok, Qt::LeftButton);
        told = refusal.Text();
        openAfterRefusal = w->isVisible();
        heldAfter = edit->text();
        edit->setFocus();
        // The cursor goes to the end without marking anything, so that Backspace removes only the
        // last character.
        edit->end(false);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    QCOMPARE(dialog->exec(), int(QDialog::Accepted));
    QVERIFY(answer.Answered());
    QCOMPARE(taken, text);
    QString written = text;
    if (!fits) {
        const QString name = footer ? "Chart Footer" : "Chart Header";
        QVERIFY2(told.contains("\"" + name + "\" is longer than the chart holds: at most 259 bytes") &&
                     told.contains(QString("this one has %1 bytes").arg(text.toUtf8().size())),
                 qPrintable(told));
        QCOMPARE(text.toUtf8().size(), 260);
        QVERIFY(openAfterRefusal);
        QCOMPARE(heldWhenTold, text);
        QCOMPARE(heldAfter, text);
        written.chop(1);
    }
    if (history) {
        auto* options = static_cast<SCA_DupChartOptionsDlg*>(dialog.get());
        // The dialog has been accepted but the chart is written only here, by the same call the
        // windows make with their options dialog.
        QCOMPARE(options->UpdateChartData(chart), 1);
        QCOMPARE(QString::fromUtf8(footer ? chart->GetFooter() : chart->GetTitle()), written);
    } else {
        auto* options = static_cast<SCA_ChartOptionsDlg*>(dialog.get());
        QCOMPARE(options->UpdateChartData(&data), 1);
        QCOMPARE(QString::fromUtf8(footer ? data.GetFooter() : data.GetTitle()), written);
    }
}

void AnalysisChartsTest::HistoryFiltersDatesAndHeader()
{
    ViewBuilder b;
    b.Report("H1", "/a", "L1", 1, 10, {}, "2026/01/01", "10:00:00");
    b.Report("H1", "/a", "L1", 1, 20, {}, "2026/01/01", "12:00:00");
    b.Report("H1", "/b", "L2", 1, 10, {}, "2026/01/01");
    b.Report("H1", "/b", "L2", 1, 30, {}, "2026/02/01");
    b.Report("H2", "/a", "L1", 1, 10, {}, "2026/03/01");
    b.Report("H2", "/a", "L1", 1, 10, {}, "2026/03/05");
    // Three charts from six reports, one per host, input and label. The rows of the list below
    // follow the order in which they are asked for here.
    b.Chart("H1", "/a", "L1");
    b.Chart("H1", "/b", "L2");
    b.Chart("H2", "/a", "L1");
    SCA_DupHistoryDlg dialog(nullptr, nullptr, nullptr, b.View());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.FillDialog();
    QTreeWidget* charts = dialog.GetChartsList();
    QCOMPARE(charts->topLevelItemCount(), 3);
    // When the first and the last report fall on one day, the day is shown once with both times;
    // otherwise only the two days are shown.
    QCOMPARE(charts->topLevelItem(0)->text(4), QString("2026/01/01 10:00:00 - 12:00:00"));
    QCOMPARE(charts->topLevelItem(1)->text(4), QString("2026/01/01 - 2026/02/01"));
    // The dates are shown whole, and every column's text is in its tooltip.
    QVERIFY2(static_cast<QAbstractItemView*>(charts)->sizeHintForColumn(4) <= charts->columnWidth(4),
             qPrintable(QString("%1 of %2")
                            .arg(charts->columnWidth(4))
                            .arg(static_cast<QAbstractItemView*>(charts)->sizeHintForColumn(4))));
    for (int column = 1; column <= 5; ++column)
        QCOMPARE(charts->topLevelItem(0)->toolTip(column), charts->topLevelItem(0)->text(column));
    QCOMPARE(charts->topLevelItem(0)->text(3), QString("2"));
    QVERIFY(charts->topLevelItem(0)->isSelected());

    // A header set in the options stays until the list is refreshed.
    SCA_DupHistoryChart* current = dialog.CurrentChart();
    QVERIFY(current);
    {
        gui_test::ModalAnswer answer([](QWidget* w) {
            auto* options = static_cast<SCA_DupChartOptionsDlg*>(w);
            options->GetHeaderEdit()->setText("My header");
            options->accept();
        });
        dialog.ChartOptions();
    }
    QCOMPARE(QString::fromUtf8(current->GetTitle()), QString("My header"));
    // Switching the mode redraws the picture without filling the list again, so the header typed
    // by the user survives.
    dialog.GetModeBox()->setCurrentIndex(1);
    QCOMPARE(QString::fromUtf8(current->GetTitle()), QString("My header"));
    QCOMPARE(charts->topLevelItemCount(), 3);

    // Filters: by input, by label, by host.
    dialog.GetInputBox()->setCurrentIndex(2); // /b
    QCOMPARE(charts->topLevelItemCount(), 1);
    QCOMPARE(charts->topLevelItem(0)->text(5), QString("/b"));
    // A change of filter does rebuild the list, and with it the header returns to its default
    // text. The chart object itself stays, so current may still be read.
    dialog.GetInputBox()->setCurrentIndex(0);
    QCOMPARE(QString::fromUtf8(current->GetTitle()), QString("Title /a - History Chart"));
    dialog.GetLabelBox()->setCurrentIndex(1); // L1
    // H1 and H2 each have one chart of /a with label L1.
    QCOMPARE(charts->topLevelItemCount(), 2);
    dialog.GetLabelBox()->setCurrentIndex(0);
    dialog.UnselectAllHosts();
    QCOMPARE(charts->topLevelItemCount(), 0);
    QVERIFY(!dialog.CurrentChart());
    QImage empty = dialog.GetChartLabel()->pixmap().toImage();
    // With no chart left the window has to show the empty frame, not the last picture.
    PROBE(empty, empty.width() - 190, empty.height() / 2 + 60, "#f4f4f4");
    QTreeWidget* hosts = dialog.GetHostsList();
    // The second row is H2. Selecting it brings back its only chart, which shows that the filter
    // boxes are at their first entries again.
    hosts->topLevelItem(1)->setSelected(true);
    dialog.SelectHosts();
    QCOMPARE(charts->topLevelItemCount(), 1);
    QCOMPARE(charts->topLevelItem(0)->text(2), QString("H2"));
}

// The arrow keys move the chart list's highlight and the picture with it:
// what is drawn is the chart a click on that row draws, and the one whose
// header "Edit Chart Options ..." edits.
void AnalysisChartsTest::HistoryKeysDrawTheChartTheyMoveTo()
{
    ViewBuilder b;
    // One line rises from 10 to 20, the other falls from 40 to 5, so their pictures differ in more
    // than the text.
    b.Report("H1", "/a", "L1", 1, 10, {}, "2026/01/01");
    b.Report("H1", "/a", "L1", 1, 20, {}, "2026/02/01");
    b.Report("H1", "/b", "L2", 1, 40, {}, "2026/01/01");
    b.Report("H1", "/b", "L2", 1, 5, {}, "2026/02/01");
    b.Chart("H1", "/a", "L1");
    b.Chart("H1", "/b", "L2");
    SCA_DupHistoryDlg dialog(nullptr, nullptr, nullptr, b.View());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.FillDialog();
    QTreeWidget* charts = dialog.GetChartsList();
    QCOMPARE(charts->topLevelItemCount(), 2);
    auto picture = [&] { return dialog.GetChartLabel()->pixmap().toImage(); };
    const QImage first = picture();

    QTest::keyClick(charts, Qt::Key_Down);
    QCOMPARE(charts->currentItem(), charts->topLevelItem(1));
    const QImage byKey = picture();
    QVERIFY(byKey != first);
    // The row is already current, so the click changes nothing in the list; the picture must match
    // the one the key brought.
    QTest::mouseClick(charts->viewport(), Qt::LeftButton, {}, charts->visualItemRect(charts->topLevelItem(1)).center());
    QCOMPARE(picture(), byKey);
    QToolButton* options = nullptr;
    for (QToolButton* button : dialog.findChildren<QToolButton*>())
        if (button->text() == "Edit Chart Options ...")
            options = button;
    QVERIFY(options);
    QString header;
    {
        gui_test::ModalAnswer answer([&header](QWidget* w) {
            if (auto* edit = static_cast<SCA_DupChartOptionsDlg*>(w)->GetHeaderEdit())
                header = edit->text();
            static_cast<QDialog*>(w)->reject();
        });
        QTest::mouseClick(options, Qt::LeftButton);
        QVERIFY(answer.Answered());
    }
    // The options were opened after moving by key and click, so the header has to be that of the
    // second chart.
    QCOMPARE(header, QString("Title /b - History Chart"));

    QTest::keyClick(charts, Qt::Key_Up);
    QCOMPARE(charts->currentItem(), charts->topLevelItem(0));
    QCOMPARE(picture(), first);
}

// A header refused for its length, then Cancel: the chart keeps its header
// and its picture, and the options opened again show the header it had.
void AnalysisChartsTest::RefusedChartOptionsCancelledLeaveTheChart()
{
    ViewBuilder b;
    b.Report("H1", "/a", "L1", 1, 10, {}, "2026/01/01");
    b.Report("H1", "/a", "L1", 1, 20, {}, "2026/02/01");
    SCA_DupHistoryChart* chart = b.Chart("H1", "/a", "L1");
    const std::string title = chart->GetTitle();
    SCA_DupHistoryDlg dialog(nullptr, nullptr, nullptr, b.View());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.FillDialog();
    // Kept from before the dialog is opened: the picture must match it pixel by pixel after the
    // refusal and the Cancel.
    const QImage before = dialog.GetChartLabel()->pixmap().toImage();
    QToolButton* options = nullptr;
    for (QToolButton* button : dialog.findChildren<QToolButton*>())
        if (button->text() == "Edit Chart Options ...")
            options = button;
    QVERIFY(options);
    const QString tooLong(130, QChar(0x00E9));
    QString told;
    {
        gui_test::ModalAnswer answer([&](QWidget* w) {
            auto* opened = static_cast<SCA_DupChartOptionsDlg*>(w);
            SCA_StoredTextEdit* edit = opened->GetHeaderEdit();
            edit->setFocus();
            edit->selectAll();
            QGuiApplication::clipboard()->setText(tooLong);
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
            QToolButton* ok = nullptr;
            QToolButton* cancel = nullptr;
            for (QToolButton* button : opened->findChildren<QToolButton*>()) {
                if (button->text() == "Ok")
                    ok = button;
                if (button->text() == "Cancel")
                    cancel = button;
            }
            // Without both buttons there is nothing to press; told then stays empty and the check
            // on the message fails.
            if (!ok || !cancel)
                return;
            gui_test::ModalAnswer refusal(gui_test::ModalAnswer::Press(QMessageBox::Ok));
            QTest::mouseClick(ok, Qt::LeftButton);
            told = refusal.Text();
            // Cancel after a refused Ok: the edit still holds the long text, which must not reach
            // the chart.
            QTest::mouseClick(cancel, Qt::LeftButton);
        });
        QTest::mouseClick(options, Qt::LeftButton);
        QVERIFY(answer.Answered());
    }
    QVERIFY2(told.contains("\"Chart Header\" is longer than the chart holds"), qPrintable(told));
    QCOMPARE(std::string(chart->GetTitle()), title);
    QCOMPARE(dialog.GetChartLabel()->pixmap().toImage(), before);
    QString shown;
    {
        // Opened a second time, since the refused text could also have been kept somewhere other
        // than in the chart.
        gui_test::ModalAnswer answer([&shown](QWidget* w) {
            shown = static_cast<SCA_DupChartOptionsDlg*>(w)->GetHeaderEdit()->text();
            static_cast<QDialog*>(w)->reject();
        });
        QTest::mouseClick(options, Qt::LeftButton);
        QVERIFY(answer.Answered());
    }
    QCOMPARE(shown, QString::fromStdString(title));
}

// At its smallest size the window shows the filter boxes' first entries
// whole, and its chart list, taller than its room, needs no horizontal
// scroll bar.
// A themed desktop's glyphs on the buttons of the per-host and per-user
// windows, and no shipped image left there that the theme replaces.
void AnalysisChartsTest::ThemedDesktopGlyphsInTheAnalysisWindows()
{
    // Installed before the dialogs are made, because they ask for their icons while they are being
    // built.
    FullIconTheme theme;
    for (int kind = 0; kind < 2; ++kind) {
        std::unique_ptr<SCA_DupReportView> view = TwoHosts();
        std::unique_ptr<SCA_DupAnalysisDlg> dialog = AnalysisDialog(kind, view.get());
        QToolButton* print = nullptr;
        for (QToolButton* b : dialog->findChildren<QToolButton*>())
            if (b->text() == "Print Chart Image ...")
                print = b;
        QVERIFY(print);
        // One button is checked by its picture; CheckWindow then goes over the whole window, and
        // what it finds is gathered for the single check after the loop.
        QCOMPARE(FullIconTheme::Picture(print->icon()), theme.Glyph());
        theme.CheckWindow(dialog.get());
    }
    QVERIFY2(theme.Bypasses().isEmpty(), qPrintable(theme.Bypasses().join("\n")));
}

void AnalysisChartsTest::HistoryWindowAtItsSmallestSize()
{
    ViewBuilder b;
    // Eight charts are more rows than the smallest window has room for, so the vertical scroll bar
    // takes its share of the width. That is the tightest case for the columns.
    for (int h = 0; h < 8; ++h) {
        const std::string host = "H" + std::to_string(h);
        b.Report(host, "/a", "L1", 1, 10, {}, "2026/01/01");
        b.Report(host, "/a", "L1", 1, 20, {}, "2026/02/01");
        b.Chart(host, "/a", "L1");
    }
    SCA_DupHistoryDlg dialog(nullptr, nullptr, nullptr, b.View());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.FillDialog();
    QCoreApplication::processEvents(); // the list lays its rows out later
    // The window opens at its smallest size, so the measurements below need no resizing.
    QCOMPARE(dialog.size(), dialog.minimumSize());
    for (QComboBox* box : {dialog.GetInputBox(), dialog.GetLabelBox()}) {
        QStyleOptionComboBox option;
        option.initFrom(box);
        // The style says how much of a combo box is left for the text beside its arrow and frame;
        // the width of the box itself would be too generous a measure.
        const QRect field =
            box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        QVERIFY2(field.width() >= box->fontMetrics().horizontalAdvance(box->itemText(0)), qPrintable(box->itemText(0)));
    }
    QTreeWidget* charts = dialog.GetChartsList();
    QCOMPARE(charts->topLevelItemCount(), 8);
    QVERIFY(charts->verticalScrollBar()->isVisible());
    QVERIFY(!charts->horizontalScrollBar()->isVisible());
    // Every header of the list shows whole, the last one beside the scroll
    // bar too.
    QStringList cut;
    for (int c = 1; c < charts->columnCount(); ++c) {
        const bool last = c == charts->columnCount() - 1;
        // The last column may reach under the scroll bar, so what counts for it is the part of the
        // viewport to the right of its start. Column 0 is left out.
        const int shown =
            last ? charts->viewport()->width() - charts->header()->sectionPosition(c) : charts->columnWidth(c);
        if (shown < charts->header()->sectionSizeHint(c))
            cut << charts->headerItem()->text(c);
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(", ")));
}

void AnalysisChartsTest::PrintedPortraitChartIsSixTenthsAsHighAsWide()
{
    std::unique_ptr<SCA_DupReportView> view = TwoHosts();
    SCA_DupUsersDlg dialog(nullptr, nullptr, nullptr, view.get());
    dialog.FillDialog();
    QTemporaryDir dir;
    const QString pdf = dir.filePath("chart.pdf");
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageOrientation(QPageLayout::Portrait);
    dialog.PrintOn(&printer);
    QVERIFY(QFile::exists(pdf));
    QProcess render;
    // Renders the page at 72 dots per inch; with -singlefile the output is page.png without a page
    // number.
    render.start("pdftoppm", {"-r", "72", "-png", "-singlefile", pdf, dir.filePath("page")});
    QVERIFY(render.waitForFinished(60000));
    QImage page(dir.filePath("page.png"));
    QVERIFY(!page.isNull());
    // The header band's top row and the footer band's bottom row, scanned
    // down the page's middle column; the band's width along its row.
    const int x = page.width() / 2;
    // The header's middle colour is the one FrameWithoutData probes at W / 2. The first match from
    // above gives the top, the last match of the footer's colour the bottom.
    int top = -1, bottom = -1;
    for (int y = 0; y < page.height(); ++y) {
        QColor c(page.pixel(x, y));
        if (top < 0 && Near(c, QColor("#CBE0F0"), 6))
            top = y;
        if (Near(c, QColor("#EEF0F2"), 4))
            bottom = y;
    }
    QVERIFY(top >= 0 && bottom > top);
    int left = x, right = x;
    // Walks outwards from the middle, three rows into the header, until the neighbouring pixel is
    // the white of the paper.
    while (left > 0 && !Near(QColor(page.pixel(left - 1, top + 3)), Qt::white, 2))
        --left;
    while (right + 1 < page.width() && !Near(QColor(page.pixel(right + 1, top + 3)), Qt::white, 2))
        ++right;
    // Height over width, both widened by a few pixels beyond the scanned ends. The tolerance
    // accepts 0.57 to 0.63.
    const double ratio = double(bottom - top + 4) / double(right - left + 3);
    QVERIFY2(std::fabs(ratio - 0.6) < 0.03, qPrintable(QString("height / width %1").arg(ratio)));
    // The paper is white where the screen's picture is grey.
    PROBE(page, left + 8, top + 40, Qt::white);
}

void AnalysisChartsTest::ClipboardHoldsTheLabelsPicture()
{
    std::unique_ptr<SCA_DupReportView> view = TwoHosts();
    SCA_DupHostsDlg dialog(nullptr, nullptr, nullptr, view.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.FillDialog();
    QVERIFY(!dialog.GetChartLabel()->pixmap().isNull());
    gui_test::ModalAnswer answer(gui_test::ModalAnswer::Press(QMessageBox::Ok));
    dialog.CopyToClipboard();
    QCOMPARE(answer.Text(), QString("Chart image copied to the clipboard."));
    QImage copied = QApplication::clipboard()->image();
    QImage shown = dialog.GetChartLabel()->pixmap().toImage();
    QCOMPARE(copied.size(), shown.size());
    // Both are converted because QImage also compares the format, and the clipboard may hand the
    // same pixels back in another one.
    QCOMPARE(copied.convertToFormat(QImage::Format_RGB32), shown.convertToFormat(QImage::Format_RGB32));
}

void AnalysisChartsTest::AnalysisRequestsLeaveNoViewOnTheServer()
{
    Server server("analysis");
    QVERIFY2(PelmrsReady(server), server.Output().c_str());
    SCA_PelimorInterface* client = server.Client();
    SPP_Config config;
    SCA_ClientCall call;
    SCA_DupAnalysis analysis(&call, client, &config, nullptr);

    // Three searches of one tree: three reports of one input.
    const std::string tree = SmallTree("analysed");
    SCA_ULONG command = server.AddCommand("Analysis Search", {tree});
    QVERIFY(command != SCA_NONE);
    {
        // The reports name the owners of their files.
        SCA_DupConfigUser user(&config, nullptr);
        SCA_DupCommand edited(&user);
        QVERIFY(client->GetCommand(command, &edited));
        // The command is fetched, changed and stored again, so its other settings stay. Without
        // this the reports would name no owners, and the users analysis would have nothing to
        // show.
        edited.SetShowUsers(1);
        QVERIFY(client->SetCommand(command, &edited));
    }
    for (int i = 0; i < 3; ++i)
        QVERIFY(RunSearch(client, command) != SCA_NONE);
    QString expectedUsers;

    {
        SCA_DupReportView view(nullptr, 0);
        // The first argument is the kind of analysis: 0 per host, 1 per user, 2 history.
        // NoViewLeft directly after each request checks that its view on the server is gone, while
        // the local copy stays usable.
        QVERIFY(analysis.Request(1, {}, &view));
        QVERIFY(NoViewLeft(client));
        SCA_DupUsersDlg users(nullptr, &config, nullptr, &view);
        QVERIFY(users.FillChartData());
        // Each owner holds the bytes of its files in the pair, as the tree
        // on disk says.
        std::map<std::string, SCA_UINT64> expected;
        for (const char* name : {"a.txt", "b/a-copy.txt"}) {
            struct stat st {};
            QCOMPARE(::stat((tree + "/" + name).c_str(), &st), 0);
            // If one user owns both files, the two sizes land in one sum; with two owners there
            // are two entries. The expected text is kept for the run through the menu below.
            expected[getpwuid(st.st_uid)->pw_name] += static_cast<SCA_UINT64>(st.st_size);
        }
        QStringList parts;
        for (const auto& [name, bytes] : expected)
            parts << QString("%1=%2").arg(QString::fromStdString(name)).arg(bytes);
        expectedUsers = parts.join(",");
        QCOMPARE(Values(users.GetChartData()), expectedUsers);
    }
    {
        SCA_DupReportView view(nullptr, 0);
        QVERIFY(analysis.Request(0, {}, &view));
        QVERIFY(NoViewLeft(client));
        QCOMPARE(view.GetHosts()->Count(), 1u);
    }
    {
        SCA_DupReportView view(nullptr, 0);
        QVERIFY(analysis.Request(2, {}, &view));
        QVERIFY(NoViewLeft(client));
        QCOMPARE(view.GetHistoryCharts()->Count(), 1u);
        // The three searches belong to one chart, as they share host, input and label.
        QCOMPARE(view.GetHistoryCharts()->GetHead()->element->GetReports()->Count(), 3u);
    }
    // A filter that names no report: the analysis fails, nothing remains.
    {
        SCA_DupAnalysisFilter filter;
        filter.field = 1;
        filter.op = 3;
        filter.value = "no such label";
        SCA_DupReportView view(nullptr, 0);
        // The return value is left unread on purpose of this check: what counts is that no view
        // stays behind.
        analysis.Request(1, filter, &view);
        QVERIFY(NoViewLeft(client));
    }
    // The whole command: the users dialog opens on the fetched view.
    QString title;
    // Waits for the users window that AnalyzeUsers opens and closes it, so that the call can
    // return.
    gui_test::ModalAnswer answer(
        [&](QWidget* w) {
            title = w->windowTitle();
            static_cast<QDialog*>(w)->accept();
        },
        30000);
    QVERIFY(analysis.AnalyzeUsers(nullptr, {}));
    QCOMPARE(title, QString("Duplicate Disk Space Per User"));
    QVERIFY(NoViewLeft(client));

    // The user's path: the reports dialog's Analyze menu opens the users
    // analysis over the stored reports, with the same totals, and leaves no
    // view on the server.
    reports_test::DialogSet set(client);
    SCA_DupReportsDlg* reports = set.dialog.get();
    QVERIFY(reports->FillDialog());
    QAction* usersEntry = nullptr;
    for (QAction* a : reports->GetButton("Analyze")->menu()->actions())
        if (a->text() == "Duplicate Files Per User ...")
            usersEntry = a;
    QVERIFY(usersEntry);
    QString shown;
    {
        gui_test::ModalAnswer menuAnswer(
            [&](QWidget* w) {
                if (auto* users = dynamic_cast<SCA_DupUsersDlg*>(w))
                    shown = Values(users->GetChartData());
                static_cast<QDialog*>(w)->accept();
            },
            30000);
        usersEntry->trigger();
    }
    QCOMPARE(shown, expectedUsers);
    QVERIFY(NoViewLeft(client));

    // The per-host filter entries build their kind's rules: files modified
    // this week are the pair, files last accessed 5 years ago are none.
    std::unique_ptr<QMenu> context(reports->BuildContextMenu());
    QMenu* perHost = nullptr;
    for (QAction* a : context->actions())
        if (a->menu() && a->text() == "View Disk Space Per Host")
            perHost = a->menu();
    QVERIFY(perHost);
    // Finds an entry by the kind stored in its data, so the test does not depend on its place in
    // the menu. Separators carry no kind and are skipped.
    auto entry = [&](SCA_ULONG kind) -> QAction* {
        for (QAction* a : perHost->actions())
            if (!a->isSeparator() && a->data().toUInt() == kind)
                return a;
        return nullptr;
    };
    QAction* thisWeek = entry(10);
    QAction* fiveYears = entry(15);
    QVERIFY(thisWeek && fiveYears);
    QCOMPARE(thisWeek->text(), QString("Analyze Duplicate Files Modified During This Week ..."));
    reports_test::Answers answers;
    // No row chosen: nothing is classified.
    reports->GetReportsView()->clearSelection();
    auto seen = answers.Run([&] { thisWeek->trigger(); }, {reports_test::Answers::Ok()});
    QCOMPARE(seen.size(), size_t{1});
    QCOMPARE(seen[0].text, QString("Select one or more disk space analysis reports."));
    reports->GetReportsView()->setCurrentItem(reports->GetReportsView()->topLevelItem(0));
    QString chartTitle;
    SCA_UINT64 counted = 0;
    seen = answers.Run([&] { thisWeek->trigger(); }, {[&](QWidget* w) {
                           auto* chart = qobject_cast<SCA_ChartDlg*>(w);
                           if (chart) {
                               chartTitle = chart->windowTitle();
                               // The first chart in the list measures space and the last one
                               // counts files; the pair in the tree makes 2.
                               counted = chart->GetChartList()->GetTail()->element->GetTotalValue();
                           }
                           static_cast<QDialog*>(w)->accept();
                       }});
    QCOMPARE(seen.size(), size_t{1});
    QCOMPARE(chartTitle, QString("Disk Space Usage Per Host"));
    QCOMPARE(counted, SCA_UINT64{2});
    seen = answers.Run([&] { fiveYears->trigger(); }, {reports_test::Answers::Ok()});
    QCOMPARE(seen.size(), size_t{1});
    QCOMPARE(seen[0].text, QString("There are no files matching the selected condition."));

    // The custom chart: the chosen mode, with the chosen filter kind's rules
    // or, for all duplicate files, the list's own.
    auto custom = [](SCA_ULONG mode, SCA_ULONG kind) {
        return [mode, kind](QWidget* w) {
            if (auto* c = dynamic_cast<SCA_CustomChartDlg*>(w)) {
                c->GetModeBox()->setCurrentIndex(c->GetModeBox()->findData(QVariant::fromValue<unsigned long>(mode)));
                c->GetFilterBox()->setCurrentIndex(
                    c->GetFilterBox()->findData(QVariant::fromValue<unsigned long>(kind)));
            }
            static_cast<QDialog*>(w)->accept();
        };
    };
    chartTitle.clear();
    counted = 0;
    // Two windows come one after the other, the options and then the chart, so there are two
    // handlers and two entries in seen.
    seen = answers.Run([&] { reports->ViewCustomChart(); },
                       {custom(103, 0), [&](QWidget* w) {
                            if (auto* chart = qobject_cast<SCA_ChartDlg*>(w)) {
                                chartTitle = chart->windowTitle();
                                counted = chart->GetChartList()->GetTail()->element->GetTotalValue();
                            }
                            static_cast<QDialog*>(w)->accept();
                        }});
    QCOMPARE(seen.size(), size_t{2});
    QCOMPARE(chartTitle, QString("Disk Space Usage Per ") + SPP_GetClsModeDescription(103));
    QCOMPARE(counted, SCA_UINT64{2});
    seen = answers.Run([&] { reports->ViewCustomChart(); }, {custom(103, 15), reports_test::Answers::Ok()});
    QCOMPARE(seen.size(), size_t{2});
    QCOMPARE(seen[1].text, QString("There are no files matching the selected condition."));

    // A report file gone from the server: the users analysis fails there,
    // and the view made for it is deleted all the same.
    int removed = 0;
    // Takes away exactly one report file: once removed is 1, the condition lets the remaining
    // files alone. The server still lists the report but can no longer read it.
    for (const auto& entry : fs::recursive_directory_iterator(server.Home()))
        if (!removed && entry.path().extension() == ".bkr")
            removed += fs::remove(entry.path()) ? 1 : 0;
    QCOMPARE(removed, 1);
    ReportCatcher catcher;
    SCA_DupReportView view(nullptr, 0);
    // The request must fail and yet clean up; the error text names the operation that broke off.
    QVERIFY(!analysis.Request(1, {}, &view));
    QVERIFY(catcher.Has(SCA_LEVEL_ERROR, "SCA_DupReportsDlg::AnalyzeUsers: Cannot perform users analysis operation."));
    QVERIFY(NoViewLeft(client));
}

void AnalysisChartsTest::YearChartShowsTheLastSixteenYears()
{
    Server server("years");
    QVERIFY2(PelmrsReady(server), server.Output().c_str());
    SCA_PelimorInterface* client = server.Client();
    // A pair modified 20 years ago and a pair modified now.
    const std::string tree = SmallTree("years");
    WriteFile(fs::path(tree) / "old/one.bin", std::string(3000, 'o'));
    WriteFile(fs::path(tree) / "old/two.bin", std::string(3000, 'o'));
    // 20 * 366 days are a little over 20 years, which puts the pair before the oldest of the 16
    // years in the chart, whatever the date of the run.
    const time_t twentyYearsAgo = ::time(nullptr) - static_cast<time_t>(20 * 366) * 24 * 3600;
    for (const char* name : {"old/one.bin", "old/two.bin"}) {
        struct utimbuf times {
            twentyYearsAgo, twentyYearsAgo
        };
        QCOMPARE(::utime((tree + "/" + name).c_str(), &times), 0);
    }
    SCA_ULONG command = server.AddCommand("Years", {tree});
    QVERIFY(command != SCA_NONE);
    SCA_ULONG reportId = RunSearch(client, command);
    QVERIFY(reportId != SCA_NONE);
    SCA_DupReportInfo info;
    QVERIFY(client->GetReportInfoObj(reportId, &info));
    SCA_List<SCA_DupReportInfo*> reports;
    // The list keeps a pointer to info, a local that lives until the end of the test.
    reports.AddItemToTail(&info, info.GetReportId());

    SPP_Config config;
    SCA_DupConfigUser user(&config, nullptr);
    SCA_DupAnalysis analysis(nullptr, client, &config, &user);
    QStringList years;
    QString title;
    SCA_UINT64 files = 0;
    // ViewDiskUsageChart blocks in its window, so a timer looks for that window every 20 ms from
    // inside the window's own event loop. It stops at the first chart it finds; other windows are
    // passed over.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* chart = qobject_cast<SCA_BarsChartDlg*>(QApplication::activeModalWidget());
        if (!chart)
            return;
        answer.stop();
        SCA_ChartData* space = chart->GetChartList()->GetHead()->element;
        SCA_ChartData* count = chart->GetChartList()->GetTail()->element;
        title = QString::fromUtf8(space->GetTitle());
        // The bars as they are drawn, in their order.
        chart->grab();
        for (const tagSCA_CHART_VALUE& v : count->GetDisplay()) {
            years << QString::fromUtf8(v.label);
            files += v.value;
        }
        chart->accept();
    });
    answer.start(20);
    QVERIFY(analysis.ViewDiskUsageChart(nullptr, &reports, 118, nullptr, nullptr));
    tagSCA_DATE today{};
    SCA_GetCurrentDate(&today);
    QStringList expected;
    // 16 years with the current one: in 2025, for example, 2010 to 2025. Years without files must
    // be there too, since only the current one has any.
    for (int year = today.Year - 15; year <= today.Year; ++year)
        expected << QString::number(year);
    QCOMPARE(years, expected);
    // Only the recent pair lies within those years.
    QCOMPARE(files, SCA_UINT64{2});
    QVERIFY2(title.startsWith("Disk Space Usage Per "), qPrintable(title));
}

// The whole path in one run: two trees given to two system users, searched
// three times as one command that records owners; the analyses opened from
// the reports dialog's menu over those reports.
void AnalysisChartsTest::MainPathOverTwoOwners()
{
    // Only root may give files to other users, so without it the test is skipped and not failed.
    if (::geteuid() != 0)
        QSKIP("Needs root: the trees' files are given to the system users daemon and nobody.");
    uid_t uids[2] = {};
    QStringList names;
    {
        int i = 0;
        for (const char* login : {"daemon", "nobody"}) {
            struct passwd* entry = ::getpwnam(login);
            QVERIFY2(entry, login);
            uids[i++] = entry->pw_uid;
        }
        // From the login to the number and back to a name: the owner shown in a report comes from
        // the number, and another login could share it.
        for (uid_t uid : uids) {
            struct passwd* entry = ::getpwuid(uid);
            QVERIFY(entry);
            names << QString::fromUtf8(entry->pw_name);
        }
    }
    Server server("main-path");
    QVERIFY2(PelmrsReady(server), server.Output().c_str());
    SCA_PelimorInterface* client = server.Client();

    // Every file but notes.txt is a duplicate: a pair in each tree, a pair
    // across them, and a pair last modified 20 years ago.
    const fs::path trees[2] = {TestDirs().sandbox() / "owners/first", TestDirs().sandbox() / "owners/second"};
    // Two neighbours form a pair, with contents[i / 2] written to both. By tree, the first owner
    // gets 5000 * 2 + 3000 = 13000 bytes in 3 files, the second 7000 * 2 + 3000 + 2000 * 2 = 21000
    // bytes in 5 files.
    const std::vector<fs::path> duplicates = {trees[0] / "report.doc",      trees[0] / "sub/report copy.doc",
                                              trees[1] / "photo.jpg",       trees[1] / "old/photo.jpg",
                                              trees[0] / "shared.bin",      trees[1] / "shared.bin",
                                              trees[1] / "archive/one.dat", trees[1] / "archive/two.dat"};
    const std::string contents[4] = {std::string(5000, 'a'), std::string(7000, 'b'), std::string(3000, 'c'),
                                     std::string(2000, 'd')};
    for (size_t i = 0; i < duplicates.size(); ++i)
        WriteFile(duplicates[i], contents[i / 2]);
    // Its 4000 bytes match no other file, so they must not appear in the owner's total.
    WriteFile(trees[0] / "notes.txt", std::string(4000, 'n'));
    const time_t twentyYearsAgo = ::time(nullptr) - static_cast<time_t>(20 * 366) * 24 * 3600;
    // Entries 6 and 7 are the two files under archive.
    for (size_t i = 6; i < 8; ++i) {
        struct utimbuf times {
            twentyYearsAgo, twentyYearsAgo
        };
        QCOMPARE(::utime(duplicates[i].c_str(), &times), 0);
    }
    for (int t = 0; t < 2; ++t) {
        // The iterator yields what is inside a tree but not its top directory, so that one is
        // given away separately.
        QCOMPARE(::chown(trees[t].c_str(), uids[t], static_cast<gid_t>(-1)), 0);
        for (const auto& entry : fs::recursive_directory_iterator(trees[t]))
            QCOMPARE(::lchown(entry.path().c_str(), uids[t], static_cast<gid_t>(-1)), 0);
    }

    // The owners' totals as find(1) gives them over the duplicates.
    QStringList findArgs;
    for (const fs::path& path : duplicates)
        findArgs << QString::fromStdString(path.string());
    findArgs << "-printf"
             << "%u %s\n";
    QProcess find;
    find.start("find", findArgs);
    QVERIFY(find.waitForFinished(30000));
    // Ordered by name, which gives the expected texts the order that Values sorts into.
    std::map<QString, std::pair<SCA_UINT64, SCA_UINT64>> owned; // name: files, bytes
    for (const QString& line : QString::fromUtf8(find.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(' ');
        QCOMPARE(fields.size(), 2);
        owned[fields[0]].first += 1;
        owned[fields[0]].second += fields[1].toULongLong();
    }
    QCOMPARE(owned.size(), size_t{2});
    QStringList bytesExpected, filesExpected;
    for (const auto& [name, totals] : owned) {
        QVERIFY2(names.contains(name), qPrintable(name));
        filesExpected << QString("%1=%2").arg(name).arg(totals.first);
        bytesExpected << QString("%1=%2").arg(name).arg(totals.second);
    }

    // One command over both trees that records owners, searched three times.
    SCA_ULONG command = server.AddCommand("Two Owners", {trees[0].string(), trees[1].string()});
    QVERIFY(command != SCA_NONE);
    {
        SPP_Config config;
        SCA_DupConfigUser user(&config, nullptr);
        SCA_DupCommand edited(&user);
        QVERIFY(client->GetCommand(command, &edited));
        edited.SetShowUsers(1);
        QVERIFY(client->SetCommand(command, &edited));
    }
    for (int i = 0; i < 3; ++i)
        QVERIFY(RunSearch(client, command) != SCA_NONE);

    reports_test::DialogSet set(client);
    SCA_DupReportsDlg* reports = set.dialog.get();
    QVERIFY(reports->FillDialog());
    auto analyzeEntry = [&](const QString& text) -> QAction* {
        for (QAction* a : reports->GetButton("Analyze")->menu()->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    };
    QAction* usersEntry = analyzeEntry("Duplicate Files Per User ...");
    QAction* historyEntry = analyzeEntry("Duplicate Files History ...");
    QVERIFY(usersEntry && historyEntry);

    // The users analysis: its totals in both modes, then its PDF report.
    const QString pdf = QString::fromStdString((TestDirs().sandbox() / "owners").string());
    QString bytesShown, filesShown;
    reports_test::Answers answers;
    // Three windows are answered in this order: the users window, the choice of the file and the
    // message that it was saved.
    auto seen = answers.Run([&] { usersEntry->trigger(); },
                            {[&](QWidget* w) {
                                 auto* users = dynamic_cast<SCA_DupUsersDlg*>(w);
                                 if (!users)
                                     return;
                                 bytesShown = Values(users->GetChartData());
                                 users->GetChartModeBox()->setCurrentIndex(1);
                                 filesShown = Values(users->GetChartData());
                                 users->GetChartModeBox()->setCurrentIndex(0);
                                 // SaveReport opens the next two windows itself. It is put off to
                                 // the event loop, so that this handler has returned before their
                                 // handlers are needed.
                                 QTimer::singleShot(0, users, [users] {
                                     users->SaveReport();
                                     users->accept();
                                 });
                             },
                             reports_test::Answers::Choose(pdf, "users.pdf"), reports_test::Answers::Ok()});
    QCOMPARE(seen.size(), size_t{3});
    QCOMPARE(seen[0].className, QString("SCA_DupUsersDlg"));
    QCOMPARE(bytesShown, bytesExpected.join(","));
    QCOMPARE(filesShown, filesExpected.join(","));
    QCOMPARE(seen[2].text, QString("Pelimor users report saved."));
    QProcess text;
    text.start("pdftotext", {pdf + "/users.pdf", "-"});
    QVERIFY(text.waitForFinished(30000));
    const QString pdfText = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(pdfText.contains("Users Analysis Report"), qPrintable(pdfText));
    for (const QString& name : names)
        QVERIFY2(pdfText.contains(name), qPrintable(name + " not in: " + pdfText));
    QVERIFY(NoViewLeft(client));

    // The history: the three reports of the one input make one chart of 3.
    int charts = -1;
    QString reportsColumn;
    seen = answers.Run([&] { historyEntry->trigger(); }, {[&](QWidget* w) {
                           if (auto* history = dynamic_cast<SCA_DupHistoryDlg*>(w)) {
                               charts = history->GetChartsList()->topLevelItemCount();
                               if (charts > 0)
                                   reportsColumn = history->GetChartsList()->topLevelItem(0)->text(3);
                           }
                           static_cast<QDialog*>(w)->accept();
                       }});
    QCOMPARE(seen.size(), size_t{1});
    // The command searched two directories, yet they count as one input, so there is one row with
    // three reports.
    QCOMPARE(charts, 1);
    QCOMPARE(reportsColumn, QString("3"));
    QVERIFY(NoViewLeft(client));

    // The modification years of the latest report: the last 16 years, which
    // leave out the pair of 20 years ago.
    reports->GetReportsView()->setCurrentItem(reports->GetReportsView()->topLevelItem(0));
    QStringList years;
    SCA_UINT64 counted = 0;
    seen = answers.Run([&] { reports->ViewChartModificationYear(); }, {[&](QWidget* w) {
                           if (auto* chart = qobject_cast<SCA_BarsChartDlg*>(w)) {
                               SCA_ChartData* count = chart->GetChartList()->GetTail()->element;
                               chart->grab();
                               for (const tagSCA_CHART_VALUE& v : count->GetDisplay()) {
                                   years << QString::fromUtf8(v.label);
                                   counted += v.value;
                               }
                           }
                           static_cast<QDialog*>(w)->accept();
                       }});
    QCOMPARE(seen.size(), size_t{1});
    tagSCA_DATE today{};
    SCA_GetCurrentDate(&today);
    QStringList sixteen;
    for (int year = today.Year - 15; year <= today.Year; ++year)
        sixteen << QString::number(year);
    QCOMPARE(years, sixteen);
    // Eight duplicates less the two from 20 years ago.
    QCOMPARE(counted, SCA_UINT64{6});
}

// An owner first seen in a later report of an input is one of the users the
// window shows when opened from the reports dialog's menu: the users are
// those of the newest report of each input.
void AnalysisChartsTest::UsersWindowShowsAnOwnerNewInALaterReport()
{
    Server server("new-owner");
    QVERIFY2(PelmrsReady(server), server.Output().c_str());
    SCA_PelimorInterface* client = server.Client();
    SPP_Config config;
    SCA_DupConfigUser user(&config, nullptr);
    struct Owner {
        const char* name;
        SCA_ULONG files;
        SCA_UINT64 space;
    };
    // Stores a report of the given day in March 2025 on the server, with the owners' totals set
    // directly instead of being counted from the files. Host and input signature are the same for
    // each call, which makes the reports successive ones of one input.
    auto add = [&](SCA_ULONG day, const char* label, const std::vector<Owner>& owners) {
        SCA_DupReport report(&config, &user, nullptr);
        // Two files of 2000 bytes, so the owners' totals in each call add up to 2 files and 4000
        // bytes.
        pelmr_test::AddTestSet(report, 2000, {{"/data/owned", "a"}, {"/data/owned", "b"}});
        report.SetHostName("owners-host");
        report.SetInputSignature("0123456789ABCDEF");
        report.SetInputDescription("/data/owned");
        report.SetDate(QString("2025/03/%1").arg(day, 2, 10, QChar('0')).toUtf8().constData());
        report.SetTime("12:00:00");
        // The same day as the date text, so that both forms of the time put the reports in the
        // same order.
        report.SetAbsTime(pelmr_test::LocalTime(2025, 3, day));
        report.SetLabel(label);
        for (const Owner& o : owners) {
            SCA_UserInfo* info = nullptr;
            if (!report.GetUserList()->AddUser(o.name, &info))
                return false;
            info->SetTotalFiles(o.files);
            info->SetTotalSpace(o.space);
        }
        SCA_ULONG status = 0, id = SCA_NONE;
        return client->AddReport(0, &report, &status, &id) && id != SCA_NONE;
    };
    QVERIFY(add(4, "earlier", {{"keeper", 2, 4000}}));
    QVERIFY(add(5, "later", {{"keeper", 1, 2000}, {"newcomer", 1, 2000}}));

    reports_test::DialogSet set(client);
    SCA_DupReportsDlg* reports = set.dialog.get();
    QVERIFY(reports->FillDialog());
    QAction* usersEntry = nullptr;
    for (QAction* a : reports->GetButton("Analyze")->menu()->actions())
        if (a->text() == "Duplicate Files Per User ...")
            usersEntry = a;
    QVERIFY(usersEntry);
    QString shown;
    reports_test::Answers answers;
    auto seen = answers.Run([&] { usersEntry->trigger(); }, {[&](QWidget* w) {
                                if (auto* users = dynamic_cast<SCA_DupUsersDlg*>(w))
                                    shown = Values(users->GetChartData());
                                static_cast<QDialog*>(w)->accept();
                            }});
    QCOMPARE(seen.size(), size_t{1});
    QCOMPARE(seen[0].className, QString("SCA_DupUsersDlg"));
    // From the later report alone: a keeper of 4000 would come from the earlier one, and 6000 from
    // adding both.
    QCOMPARE(shown, QString("keeper=2000,newcomer=2000"));
    QVERIFY(NoViewLeft(client));
}

PELMR_CLIENT_TEST_MAIN(AnalysisChartsTest)
// A fill after drawing leaves the AVX upper halves clear: with them in use
// every SSE instruction of the fill is slow (3x for a refill of the hosts).
void AnalysisChartsTest::FillsRunWithTheAvxUpperHalvesClear()
{
#if defined(__x86_64__)
    if (!__builtin_cpu_supports("avx"))
        QSKIP("no AVX on this processor");
    pelmr_test::LeaveUpperHalvesInUse();
    // Puts the upper halves in use and asks whether the processor says so. If it does not, a
    // reading of 0 below would prove nothing, so the test is skipped.
    if (!(pelmr_test::ComponentsInUse() & pelmr_test::kUpperHalves))
        QSKIP("this processor does not report the state in use");
    std::unique_ptr<SCA_DupReportView> view = TwoHosts();
    for (int kind = 0; kind < 2; ++kind) {
        std::unique_ptr<SCA_DupAnalysisDlg> dialog = AnalysisDialog(kind, view.get());
        // Dirtied again right before each of the two fills, the first and the refill, because each
        // check only counts if the state was in use when the fill began.
        pelmr_test::LeaveUpperHalvesInUse();
        QVERIFY(dialog->FillChartData());
        QCOMPARE(pelmr_test::ComponentsInUse() & pelmr_test::kUpperHalves, 0ull);
        pelmr_test::LeaveUpperHalvesInUse();
        QVERIFY(dialog->FillChartData());
        QCOMPARE(pelmr_test::ComponentsInUse() & pelmr_test::kUpperHalves, 0ull);
    }
#else
    QSKIP("x86-64 only");
#endif
}

#include "AnalysisChartsTest.moc"
