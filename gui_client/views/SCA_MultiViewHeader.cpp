/*
 * Shows which kind a panel displays and lets the user change it. A menu choice goes through
 * ViewSelected to the view's SetViewMode, which replaces the body and calls back SetViewType for
 * the icon and title. The header never changes its own texts on a click, so it follows changes
 * made from code in the same way.
 */
#include "SCA_MultiViewHeader.h"

#include "SCA_MultiView.h"
#include "SCA_ThemeIcon.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QToolButton>

SCA_MultiViewHeader::SCA_MultiViewHeader(SCA_MultiView* view) : QFrame(view), m_view(view)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // One line high; a title wider than a narrow side bar wraps onto a
    // second line rather than losing its end.
    setMinimumHeight(26);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* inner = new QFrame(this);
    inner->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    outer->addWidget(inner, 0);
    auto* layout = new QHBoxLayout(inner);
    layout->setContentsMargins(0, 0, 3, 0);
    layout->setSpacing(1);
    m_icon = new QLabel(inner);
    m_icon->setFixedWidth(20);
    m_icon->setAlignment(Qt::AlignCenter);
    m_title = new QLabel(inner);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_button = new QToolButton(inner);
    m_button->setFixedSize(20, 15);
    m_button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_button->setIcon(SCA_ThemeIcon(":/images/menu_down_12px.png"));
    m_button->setIconSize(QSize(16, 12));
    m_button->setToolTip("Select View Type");
    // InstantPopup opens the menu on a plain press; the button has no action of its own.
    m_button->setPopupMode(QToolButton::InstantPopup);
    m_button->setStyleSheet(
        "QToolButton { border: 1px solid #88A4B8; border-radius: 2px; background-color: qlineargradient(x1: 0, y1: "
        "0, x2: 0, y2: 1, stop: 0.0 #f8fdff, stop: 0.3 #d8dddf, stop: 0.7 #d8dddf, stop: 1.0 #f8fdff); } "
        "QToolButton:hover { background-color: #f4f8fd; } QToolButton::menu-indicator { background: none; }");
    // The button is made the parent because setMenu does not take ownership of the menu.
    auto* menu = new QMenu(m_button);
    // Kind 2, Tasks, is left out of the menu, though SetViewMode can build it.
    for (SCA_ULONG kind : {0u, 1u, 3u, 4u, 5u, 6u, 7u}) {
        QAction* action =
            menu->addAction(SCA_ThemeIcon(SCA_MultiView::GetViewIcon(kind)), SCA_MultiView::GetViewTitle(kind));
        // The kind travels in the action's data because menu position and kind differ: the third
        // entry carries 3, not 2.
        action->setData(static_cast<int>(kind));
    }
    connect(menu, &QMenu::triggered, this, &SCA_MultiViewHeader::ViewSelected);
    m_button->setMenu(menu);
    layout->addWidget(m_icon);
    // The stretch gives the title all spare width, which keeps the button at the right edge.
    layout->addWidget(m_title, 1);
    layout->addWidget(m_button);
}

// Changes only the header; the caller is responsible for the body.
int SCA_MultiViewHeader::SetViewType(SCA_ULONG kind)
{
    m_icon->setPixmap(SCA_ThemeIcon(SCA_MultiView::GetViewIcon(kind)).pixmap(16, 16));
    m_title->setText(SCA_MultiView::GetViewTitle(kind));
    return 1;
}

void SCA_MultiViewHeader::ViewSelected(QAction* action)
{
    // A null config means the new body starts without saved settings. Choosing the kind already
    // shown rebuilds the body as well.
    if (action)
        m_view->SetViewMode(static_cast<SCA_ULONG>(action->data().toInt()), nullptr);
}
