// Compares two files byte by byte on the comparator's own thread and shows
// how far it got, then the result: changed bytes, similarity and the runs
// of changes. Closing the dialog stops a comparison still under way.
#pragma once

#include "SCA_FileComparator.h"
#include "SCA_List.h"

#include <QDialog>
#include <QTimer>

class QLabel;
class QProgressBar;
class QTreeWidget;
class SCA_StatusLabel;

class SCA_FileCompareDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int POLL_MS = 150;

    explicit SCA_FileCompareDlg(QWidget* parent);
    ~SCA_FileCompareDlg() override;

    // Starts comparing the first two files named in the list (item names);
    // 0 (after telling the user) when fewer than two are given or the
    // comparison cannot start.
    int CompareFiles(SCA_List<SCA_ULONG>* files);

    // The similarity as shown: two decimals, rounded down, and never
    // "100.00 %" while any byte differs.
    static QString SimilarityText(double similarity, SCA_UINT64 changes);

    SCA_FileComparator* GetComparator() { return &m_comparator; }
    // 1 once the result is shown.
    int IsResultShown() const { return m_shown; }
    QTreeWidget* GetChangeTree() const { return m_changes; }
    SCA_StatusLabel* GetStatusLabel() const { return m_status; }
    QLabel* GetSummaryLabel() const { return m_summary; }

private slots:
    void Poll();

private:
    void ShowResult();

    SCA_FileComparator m_comparator;
    QTimer m_timer;
    SCA_StatusLabel* m_status;
    QLabel* m_files;
    QLabel* m_summary;
    QProgressBar* m_bar;
    QTreeWidget* m_changes;
    int m_shown = 0;
};
