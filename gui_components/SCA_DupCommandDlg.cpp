/*
 * Builds a modal options window where a list of names on the left picks a page of the stack on the
 * right. AddTab enters each page both in the stack, for showing, and in m_tabs, for lookup, and
 * the text of its list item is the key between them. FillDialog and UpdateCommand pass a command
 * through all pages. Accept only checks the pages and closes the window, so writing the values
 * back takes a separate call of UpdateCommand.
 */
#include "SCA_DupCommandDlg.h"

#include "SCA_DefaultKeyFilter.h"
#include "SCA_DupCommand.h"
#include "SCA_DupCommandTabA.h"
#include "SCA_DupCommandTabE.h"
#include "SCA_DupCommandTabO.h"
#include "SCA_DupCommandTabP.h"
#include "SCA_DupCommandTabR.h"
#include "SCA_DupControls.h"
#include "SCA_GuiText.h"
#include "SCA_StoredTextEdit.h"
#include "SCA_ThemeIcon.h"
#include "SCA_ToolButton.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QStackedWidget>
#include <QStyle>
#include <QTreeWidget>

SCA_DupCommandDlg::SCA_DupCommandDlg(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* settings,
                                     SCA_DupCommand* command)
    : QDialog(parent), m_user(user)
{
    setModal(true);
    setWindowTitle("Duplicate Files Search Options");
    // The layout is a member, destroyed before the QWidget base, and detaches itself then; it must
    // not be deleted by hand.
    setLayout(&m_layout);

    auto* body = new QHBoxLayout;
    m_layout.addLayout(body, 1);
    m_tree = new QTreeWidget(this);
    m_tree->setFixedWidth(120);
    m_tree->setStyleSheet(
        "QTreeWidget { selection-color: black; selection-background-color: qlineargradient(x1: 0, y1: 0, x2: 0, "
        "y2: 1, stop: 0.0 #b0c8d8, stop: 0.05 #dae8f4, stop: 0.92 #dae8f4, stop: 1.0 #b0c8d8); }");
    SCA_DupControls::SetupListView(m_tree, "Tab Name", 36, 60);
    m_tree->setIconSize(QSize(32, 32));
    m_tree->header()->hide();
    connect(m_tree, &QTreeWidget::itemClicked, this, &SCA_DupCommandDlg::TabSelected);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &SCA_DupCommandDlg::TabSelected);
    body->addWidget(m_tree, 0);
    body->addSpacing(10);
    m_stack = new QStackedWidget(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    body->addWidget(m_stack, 1);

    // The page added first is the one on show when the window opens, since the stack starts with
    // it and AddTab selects its item.
    AddTab(new SCA_DupCommandTabO(m_stack, config, user), ":/images/options_32px.png", "General");
    AddTab(new SCA_DupCommandTabP(m_stack, config, user), ":/images/advanced_options_32px.png", "Advanced");
    AddTab(new SCA_DupCommandTabR(m_stack, config, user, settings, command ? command->GetSearchRules() : nullptr),
           ":/images/select_32px.png", "Rules");
    AddTab(new SCA_DupCommandTabE(m_stack), ":/images/exclude_32px.png", "Exclude");
    AddTab(new SCA_DupCommandTabA(m_stack, config, user, settings), ":/images/action_32px.png", "Actions");
    // 120 pixels, or what the longest page name ("Advanced") takes beside
    // its icon in the desktop's font.
    int names = 0;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        names = qMax(names, m_tree->fontMetrics().horizontalAdvance(m_tree->topLevelItem(i)->text(1)));
    // A longest name of 70 pixels with a focus margin of 3 needs 70 + 6 + 8 = 84. This has to
    // follow the AddTab calls, whose item texts are measured.
    const int column = names + 2 * m_tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_tree) + 8;
    m_tree->setColumnWidth(1, qMax(m_tree->columnWidth(1), column));
    // Adds up the final column widths: 36 and 84 with a frame of 1 make 122, while a smaller sum
    // leaves 120.
    m_tree->setFixedWidth(qMax(120, m_tree->columnWidth(0) + m_tree->columnWidth(1) + 2 * m_tree->frameWidth()));

    m_layout.addWidget(SCA_DupControls::MakeLine(this, 10));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_ok = SCA_DupControls::MakeTextButton(this, "Ok", 60);
    connect(m_ok, &QToolButton::clicked, this, &SCA_DupCommandDlg::Accept);
    buttons->addWidget(m_ok);
    m_cancel = SCA_DupControls::MakeTextButton(this, "Cancel", 60);
    connect(m_cancel, &QToolButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_cancel);
    m_layout.addLayout(buttons);
    new SCA_DefaultKeyFilter(this, m_ok);

    // 560 x 268, or as wide as the pages need in the desktop's font.
    setFixedSize(qMax(560, minimumSizeHint().width()), 268);
    m_tree->setFocus(Qt::OtherFocusReason);
}

SCA_DupCommandDlg::~SCA_DupCommandDlg()
{
    // The entries only: the pages go with the page stack.
    m_tabs.Clear();
}

int SCA_DupCommandDlg::AddTab(SCA_DupCommandTab* page, const char* icon, const char* name)
{
    // The stack becomes the page's parent and deletes it; m_tabs only refers to it.
    m_stack->addWidget(page);
    m_tabs.AddItemToTail(page, name);
    auto* item = new QTreeWidgetItem(m_tree);
    item->setIcon(0, SCA_ThemeIcon(SCA_ToQString(icon)));
    item->setText(1, SCA_ToQString(name));
    if (m_tree->topLevelItemCount() == 1) {
        item->setSelected(true);
        m_tree->setCurrentItem(item);
    }
    return 1;
}

SCA_DupCommandTab* SCA_DupCommandDlg::GetTab(const char* name) const
{
    SCA_DupCommandTab* page = nullptr;
    // Null for a null name and for one that no page was added under.
    return name && m_tabs.GetItem(name, &page) ? page : nullptr;
}

int SCA_DupCommandDlg::FillDialog(SCA_DupCommand* command)
{
    for (SCA_ListItem<SCA_DupCommandTab*>& item : m_tabs)
        item.element->FillTab(command);
    return 1;
}

int SCA_DupCommandDlg::UpdateCommand(SCA_DupCommand* command)
{
    // Pages the user never opened are called too, so FillDialog should have run before, or they
    // have only their initial contents to give.
    for (SCA_ListItem<SCA_DupCommandTab*>& item : m_tabs)
        item.element->UpdateTab(command);
    return 1;
}

void SCA_DupCommandDlg::TabSelected(QTreeWidgetItem*, int)
{
    // The signal's arguments are ignored in favour of the current item. A click that deselects it
    // leaves the page as it was.
    QTreeWidgetItem* current = m_tree->currentItem();
    if (!current || !current->isSelected())
        return;
    // Must stay a named variable, as constData points into it during the lookup.
    QByteArray name = current->text(1).toUtf8();
    if (SCA_DupCommandTab* page = GetTab(name.constData()))
        m_stack->setCurrentWidget(page);
}

void SCA_DupCommandDlg::Accept()
{
    // Comes before the pages' own checks and covers the whole dialog. The callback brings forward
    // the page that holds the given field, which might otherwise be hidden behind another; a true
    // result keeps the window open.
    if (SCA_StoredTextEdit::RefuseTooLong(this, [this](QLineEdit* edit) {
            for (SCA_ListItem<SCA_DupCommandTab*>& item : m_tabs)
                if (item.element->isAncestorOf(edit))
                    m_stack->setCurrentWidget(item.element);
        }))
        return;
    // Stops at the first page that refuses and shows it, so a second faulty page comes up only at
    // the next Ok.
    for (SCA_ListItem<SCA_DupCommandTab*>& item : m_tabs) {
        if (!item.element->ValidateTab()) {
            m_stack->setCurrentWidget(item.element);
            return;
        }
    }
    QDialog::accept();
}
