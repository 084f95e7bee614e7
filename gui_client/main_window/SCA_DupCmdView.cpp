/*
 * Draws the command tree, passing keys and context menu requests to handlers given by its owner
 * and keeping one icon per image name.
 */
#include "SCA_DupCmdView.h"

#include "SCA_ThemeIcon.h"

#include <QKeyEvent>

#include <utility>

SCA_DupCmdView::SCA_DupCmdView(QWidget* parent, ShortcutHandler shortcut, MenuHandler menu)
    : QTreeWidget(parent), m_shortcut(std::move(shortcut)), m_menu(std::move(menu))
{
    setObjectName("CommandView");
}

const QIcon& SCA_DupCmdView::StatusIcon(const char* imageName)
{
    QString name = QString::fromLatin1(imageName);
    auto found = m_statusIcons.find(name);
    if (found == m_statusIcons.end())
        found = m_statusIcons.insert(name, SCA_ThemeIcon(QStringLiteral(":/images/") + name));
    // The reference points into the hash: copy the icon before asking for a new name, as an
    // insertion may move the entries.
    return *found;
}

void SCA_DupCmdView::keyPressEvent(QKeyEvent* event)
{
    if (m_shortcut && m_shortcut(event))
        return;
    if (event->key() == Qt::Key_Escape) {
        clearSelection();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void SCA_DupCmdView::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_menu)
        m_menu(event);
}
