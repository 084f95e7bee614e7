/*
 * Compares two files with a comparator that works while the window stays usable, and shows its
 * progress and result. CompareFiles checks the names, locks the comparator and starts a timer, and
 * each tick has Poll read the counters. Once the ready event is set, Poll stops the timer and
 * calls ShowResult, the one place that reads the change list. m_shown is 0 from the start of a
 * comparison until its rows are listed.
 */
#include "SCA_FileCompareDlg.h"

#include "SCA_DialogButtons.h"
#include "SCA_Format.h"
#include "SCA_GuiText.h"
#include "SCA_Prompt.h"
#include "SCA_StatusLabel.h"

#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <cstring>

namespace {

// Rows listed at most; the summary counts every change.
constexpr int kMaxRows = 10000;

const char* ChangeText(SCA_ULONG type)
{
    switch (type) {
    case SCA_FILE_CHANGE_ONLY_FIRST: return "Only in First File";
    case SCA_FILE_CHANGE_ONLY_SECOND: return "Only in Second File";
    default: return "Changed";
    }
}

QString Grouped(SCA_UINT64 value)
{
    char text[64];
    SCA_FormatCount(value, text, sizeof(text));
    return SCA_ToQString(text);
}

} // namespace

// Takes a percentage from 0 to 100 and works in whole hundredths: 99.996 becomes 9999 and shows as
// 99.99. The added 1e-6 makes up for binary fractions: 0.29 times 100 comes out just under 29, and
// floor alone would give 28.
QString SCA_FileCompareDlg::SimilarityText(double similarity, SCA_UINT64 changes)
{
    // Rounded down to the hundredth: rounding up would show "100.00 %" for
    // files a few bytes apart, and files that differ never show 100.
    double hundredths = std::floor(similarity * 100.0 + 1e-6);
    // The test is negated so that a NaN, for which every comparison is false, also becomes 0.
    if (!(hundredths >= 0))
        hundredths = 0;
    if (hundredths > 10000)
        hundredths = 10000;
    // A similarity of 100 with three changed bytes is lowered to 99.99 here; without changes it
    // stays 100.
    if (changes && hundredths >= 10000)
        hundredths = 9999;
    char percent[32];
    SCA_FormatPercent(hundredths / 100.0, percent, sizeof(percent));
    return SCA_ToQString(percent);
}

SCA_FileCompareDlg::SCA_FileCompareDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Compare Files");
    setModal(true);
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    m_status = new SCA_StatusLabel(this);
    m_status->setFixedHeight(48);
    m_status->SetStatusString(7, "No Files to Compare");
    layout->addWidget(m_status);
    m_files = new QLabel(this);
    m_files->setTextFormat(Qt::PlainText);
    m_files->setWordWrap(true);
    layout->addWidget(m_files);
    m_bar = new QProgressBar(this);
    m_bar->setFormat("%p %"); // a blank before the sign, as every share is written
    m_bar->setRange(0, 100);
    m_bar->setFixedHeight(18);
    layout->addWidget(m_bar);
    m_summary = new QLabel(this);
    m_summary->setTextFormat(Qt::PlainText);
    layout->addWidget(m_summary);
    m_changes = new QTreeWidget(this);
    m_changes->setHeaderLabels({"Offset", "Length", "Change"});
    m_changes->setRootIsDecorated(false);
    m_changes->setUniformRowHeights(true);
    m_changes->header()->setSectionsMovable(false);
    m_changes->headerItem()->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
    m_changes->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(m_changes, 1);
    SCA_DialogButtons::Add(this, layout, nullptr, "Close");
    m_timer.setInterval(POLL_MS);
    connect(&m_timer, &QTimer::timeout, this, &SCA_FileCompareDlg::Poll);
    resize(560, 420);
}

SCA_FileCompareDlg::~SCA_FileCompareDlg()
{
    // With the timer stopped first, no tick can reach Poll after the comparator is unlocked.
    m_timer.stop();
    m_comparator.Unlock("SCA_FileCompareDlg");
}

int SCA_FileCompareDlg::CompareFiles(SCA_List<SCA_ULONG>* files)
{
    const char* names[2] = {nullptr, nullptr};
    int n = 0;
    // Takes the first two items that have a name, passes over nameless ones and ignores the rest.
    // A null list counts as empty.
    for (SCA_ListItem<SCA_ULONG>* it = files ? files->GetHead() : nullptr; it && n < 2; it = it->next)
        if (it->name && *it->name)
            names[n++] = it->name;
    if (n < 2) {
        SCA_Prompt::Information(this, "Message", "Select two files to compare.");
        return 0;
    }
    if (!m_comparator.SetFileNames(names[0], names[1])) {
        SCA_Prompt::Information(this, "Message", "The file names are too long to compare.");
        return 0;
    }
    SCA_ULONG error = 0;
    if (!m_comparator.Lock(&error)) {
        SCA_Prompt::Information(this, "Message",
                                QString("Cannot compare the files: %1")
                                    .arg(QString::fromLocal8Bit(std::strerror(static_cast<int>(error)))));
        return 0;
    }
    // The old result is cleared only after the comparator has taken the new files, so the refusals
    // above leave the window as it was. The rows must go because ShowResult adds to those already
    // there.
    m_shown = 0;
    m_changes->clear();
    m_files->setText(QString("First File: %1\nSecond File: %2").arg(SCA_ToQString(names[0]), SCA_ToQString(names[1])));
    m_status->SetStatusString(2, "Comparing Files, Please Wait ...");
    // The timer starts before the first Poll, which may find the comparison already ended and stop
    // it. In the other order the first tick would show the result again and list its rows twice.
    m_timer.start();
    Poll();
    return 1;
}

void SCA_FileCompareDlg::Poll()
{
    // The limit is applied to the unsigned value, before the cast could turn a large one negative.
    m_bar->setValue(static_cast<int>(qMin<SCA_ULONG>(m_comparator.GetProgress(), 100)));
    char changed[64];
    SCA_FormatCount(m_comparator.GetTotalChanges(), changed, sizeof(changed));
    m_summary->setText(QString("Changed Bytes: %1").arg(SCA_ToQString(changed)));
    // The ready event (manual reset) is set once the comparison has ended,
    // after its last result is written.
    if (m_comparator.GetReady()->Wait(0) != SCA_WAIT_OK)
        return;
    // The event stays set, so a timer left running would add the rows again at the next tick.
    m_timer.stop();
    ShowResult();
}

void SCA_FileCompareDlg::ShowResult()
{
    // The comparison has ended: the change list is complete and no longer
    // written.
    SCA_ULONG status = m_comparator.GetProcessStatus();
    char size1[64], size2[64], changed[64];
    SCA_FormatSize(m_comparator.GetFileSize1(), size1, sizeof(size1));
    SCA_FormatSize(m_comparator.GetFileSize2(), size2, sizeof(size2));
    SCA_FormatCount(m_comparator.GetTotalChanges(), changed, sizeof(changed));
    if (status == SCA_STATUS_COMPLETED) {
        // The last progress read may have been below 100.
        m_bar->setValue(100);
        // The verdict rests on the change count, which SimilarityText also gets, so the text never
        // says 100 % beside files reported as different.
        bool same = m_comparator.GetTotalChanges() == 0;
        m_status->SetStatusString(same ? 1 : 4, same ? "The Files Are Identical" : "The Files Are Different");
        m_summary->setText(QString("Sizes: %1 and %2 | Changed Bytes: %3 | Similarity: %4")
                               .arg(SCA_ToQString(size1), SCA_ToQString(size2), SCA_ToQString(changed),
                                    SimilarityText(m_comparator.GetSimilarity(), m_comparator.GetTotalChanges())));
    } else if (status == SCA_STATUS_CANCELED) {
        m_status->SetStatusString(6, "Comparison Stopped");
    } else {
        m_status->SetStatusStringEx(5, "Cannot Compare Files: %s",
                                    std::strerror(static_cast<int>(m_comparator.GetStatusCode())));
    }
    // The rows are listed whatever the outcome, so a stopped or failed comparison shows the
    // changes recorded up to then. They are gathered first and added in one call, which spares the
    // view an update for each row.
    QList<QTreeWidgetItem*> rows;
    for (SCA_ListItem<tagSCA_FILE_CHANGES*>* it = m_comparator.GetChangeList()->GetHead(); it && rows.size() < kMaxRows;
         it = it->next) {
        auto* item = new QTreeWidgetItem;
        item->setText(0, Grouped(it->element->Offset));
        item->setText(1, Grouped(it->element->Length));
        item->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(2, ChangeText(it->element->ChangeType));
        rows.append(item);
    }
    // The tree takes ownership of the items; the clear in CompareFiles deletes them.
    m_changes->addTopLevelItems(rows);
    m_shown = 1;
}
