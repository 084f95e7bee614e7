// "Exclude" page of the search options: the directories a search skips,
// one row each, added, edited and deleted by the user; a path is listed
// once (compared byte for byte, as the scanner compares them).
//
// Each row shows its path in column 1 and keeps the path's own bytes beside
// it, so a name that is not UTF-8 shows with replacement characters but is
// compared and stored as it was.
#pragma once

#include "SCA_DupCommandTab.h"

#include <QHBoxLayout>

class QContextMenuEvent;
class QToolButton;
class QTreeWidgetItem;
class SCA_DupExcludeView;

class SCA_DupCommandTabE : public SCA_DupCommandTab {
    Q_OBJECT
public:
    explicit SCA_DupCommandTabE(QWidget* parent);
    ~SCA_DupCommandTabE() override;

    int FillTab(SCA_DupCommand* command) override;
    int UpdateTab(SCA_DupCommand* command) override;

    // Appends a row and scrolls to it; 0 for a missing or empty path.
    int AddExcludeItem(const char* path);
    // Whether some row holds exactly this path.
    bool ExcludeDirExists(const char* path);
    void ShowContextMenu(QContextMenuEvent* event);

    SCA_DupExcludeView* GetListView() const { return m_view; }
    QToolButton* GetAddButton() const { return m_add; }
    QToolButton* GetDeleteButton() const { return m_delete; }
    // The path a row stands for.
    static QByteArray GetItemPath(QTreeWidgetItem* item);

public slots:
    void ExcludeDirClicked(QTreeWidgetItem* item, int column);
    void AddExcludeDir();
    void EditExcludeDir();
    void DeleteExcludeDir();

private:
    static QTreeWidgetItem* MakeItem(const QByteArray& path, const char* icon);
    static const char* PathIcon(const QByteArray& path);
    // Asks for a path; 1 with the value when the user confirmed one.
    int AskPath(const char* title, const QByteArray& current, QByteArray* value);

    QHBoxLayout m_layout;
    SCA_DupExcludeView* m_view;
    QToolButton* m_add;
    QToolButton* m_delete;
};
