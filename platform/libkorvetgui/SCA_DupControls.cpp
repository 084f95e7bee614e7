/*
 * Helps the command dialogs move stored numbers and paths in and out of their widgets, and gives
 * their buttons, lines and lists a common form. Combo values travel as quint32 item data, and a
 * null combo is treated as one with nothing selected. ChooseDirectory opens at GetStartDirectory,
 * normalizes the pick and passes it to the edit. No state is kept between calls.
 */
#include "SCA_DupControls.h"

#include "SCA_GuiText.h"
#include "SCA_Path.h"
#include "SCA_Prompt.h"
#include "SCA_StoredTextEdit.h"
#include "SCA_ToolButton.h"
#include "SCA_Utf8Validator.h"

#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeWidget>

#include <vector>

const char* SCA_DupControls::ListStyleSheet()
{
    return "QTreeWidget { selection-color: black; selection-background-color: qlineargradient(x1: 0, y1: 0, x2: 0, "
           "y2: 1, stop: 0.0 #b0c8d8, stop: 0.06 #dae8f4, stop: 0.87 #dae8f4, stop: 1.0 #b0c8d8); }";
}

// A result of 0 can also be the data of a selected entry; a caller that must tell the cases apart
// has to look at the combo's index.
SCA_ULONG SCA_DupControls::GetComboValue(QComboBox* combo)
{
    if (!combo || combo->currentIndex() < 0)
        return 0;
    return combo->currentData().value<quint32>();
}

SCA_ULONG SCA_DupControls::GetComboIndex(QComboBox* combo)
{
    if (!combo || combo->currentIndex() < 0)
        return 0;
    return static_cast<SCA_ULONG>(combo->currentIndex());
}

int SCA_DupControls::SelectComboValue(QComboBox* combo, SCA_ULONG value)
{
    if (!combo)
        return -1;
    // The data is a quint32 and so is the key: numbers compare by value.
    int index = combo->findData(QVariant::fromValue<quint32>(value));
    // setCurrentIndex(-1) would clear the selection, so a value that was not found never gets
    // there.
    if (index >= 0)
        combo->setCurrentIndex(index);
    return index;
}

int SCA_DupControls::ToInt(SCA_ULONG value)
{
    // 0x80000000 becomes 0x7FFFFFFF, while 5 stays 5.
    return value > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(value);
}

SCA_ToolButton* SCA_DupControls::MakeTextButton(QWidget* parent, const char* text, int minWidth)
{
    auto* button = new SCA_ToolButton(parent);
    button->setText(SCA_ToQString(text));
    button->setMinimumWidth(minWidth);
    button->setFixedHeight(24);
    return button;
}

QFrame* SCA_DupControls::MakeLine(QWidget* parent, int height)
{
    auto* line = new QFrame(parent);
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    line->setFixedHeight(height);
    return line;
}

void SCA_DupControls::SetupListView(QTreeWidget* view, const char* title, int iconWidth, int textWidth)
{
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setSortingEnabled(false);
    view->setItemsExpandable(false);
    view->setAllColumnsShowFocus(true);
    view->setColumnCount(2);
    view->setHeaderLabels({"", SCA_ToQString(title)});
    view->header()->setSectionsMovable(false);
    view->header()->resizeSection(0, iconWidth);
    view->header()->resizeSection(1, textWidth);
}

QString SCA_DupControls::GetStartDirectory()
{
    std::vector<char> dir(SCA_PATH_SIZE);
    // The second call runs only when the first one gives 0, and both write to the same buffer.
    if (SCA_GetUserDir(dir.data(), SCA_PATH_SIZE) || SCA_GetSystemDisk(dir.data(), SCA_PATH_SIZE))
        return SCA_ToQString(dir.data());
    return "/";
}

int SCA_DupControls::ChooseDirectory(QWidget* parent, const char* caption, QLineEdit* edit)
{
    QString chosen = SCA_Prompt::ExistingDirectory(parent, SCA_ToQString(caption), GetStartDirectory());
    if (chosen.isEmpty())
        return 0;
    // The edit is not touched before the path is normalized, so a failure here leaves the old text
    // standing.
    std::vector<char> normal(SCA_PATH_SIZE);
    if (!SCA_NormalizePath(chosen.toUtf8().constData(), normal.data(), SCA_PATH_SIZE, 1))
        return 0;
    // A field of a stored text shows it in its shown form.
    if (auto* stored = qobject_cast<SCA_StoredTextEdit*>(edit))
        return stored->SetChosen(normal.data());
    // The setter's result is passed on: a path that was normalized can still give 0 when it does
    // not fit the edit.
    return SCA_Utf8Validator::SetWhole(edit, SCA_ToQString(normal.data()));
}
